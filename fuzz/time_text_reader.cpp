// libFuzzer target: every input is read as a duration text and as a date-time text, the way set
// files and attribute values reach these readers. A duration text is convertible exactly when it
// reads as a number of seconds.
#include "Keel/DefaultStringToTimeConverter.h"
#include "Keel/TimeFormatter.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const double seconds = RTE::DefaultStringToTimeConverter::toSeconds(text);
    if (RTE::DefaultStringToTimeConverter::canConvert(text) == std::isnan(seconds))
        std::abort();
    Common::TimeFormatter::toISOFormat(text);
    Common::TimeFormatter::toSysFormat(text);
    return 0;
}
