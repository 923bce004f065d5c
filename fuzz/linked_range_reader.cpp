// libFuzzer target: the range of a linked ranged set, read from the text of its "SetLinkedRange"
// key, a settings document. Whatever the bytes, the read gives a range or a clear exception;
// a range read is written and read again unchanged. A difference stops the run.
#include "Cohort/LinkedRangedSet.h"

#include "Keel/Exception.h"
#include "Keel/IndexRange.h"
#include "Keel/SettingsDocument.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RTE::IndexRange range;
    try {
        range = SetApi::Private::ReadLinkedRange(text);
    } catch (const RTE::Exception&) {
        return 0;
    }
    Storage::SettingsDocument written(Storage::NoScope, QString(), Storage::NoSync);
    range.SerializeTo(written);
    if (!(SetApi::Private::ReadLinkedRange(written.ToString()) == range))
        std::abort();
    return 0;
}
