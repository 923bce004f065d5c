// libFuzzer target: range strings as a person types them. The first six bytes choose the
// maximum index (four bytes, any value) and the step size (two bytes); the rest is the text.
// The ranges of an Indices object must be what the parser's flags give, and its text form must
// read back to the same object: a difference stops the run.
#include "fuzz_support.h"

#include "Keel/Exception.h"
#include "Keel/Indices.h"
#include "Keel/ParseRangeString.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using FuzzSupport::Require;

// The flags of the parser cost one bit per index: they are compared up to this maximum.
constexpr unsigned int FlagLimit = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6 || size > 4096)
        return 0;
    const unsigned int maxIndex = unsigned(data[0]) | unsigned(data[1]) << 8 | unsigned(data[2]) << 16
                                  | unsigned(data[3]) << 24;
    const unsigned int step = unsigned(data[4]) | unsigned(data[5]) << 8;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6));
    try {
        const RTE::Indices indices(text, maxIndex, step);
        std::size_t visited = 0;
        for (auto index = indices.begin(); index != indices.end() && visited < 10000; ++index, ++visited)
            Require(*index <= maxIndex);
        Require(RTE::Indices(indices.toString(), maxIndex, step) == indices);
        if (maxIndex <= FlagLimit) {
            std::vector<bool> singles;
            const std::vector<bool> marks = RTE::ParseRangeString(text, 0, maxIndex, singles, true);
            QStringList expected;
            for (const auto& range : RTE::ConvertBoolVectorToRangeVector(marks, 0, maxIndex, singles))
                expected << (range.min == range.max ? QString::number(range.min + 1)
                                                    : QStringLiteral("%1-%2").arg(range.min + 1).arg(range.max + 1));
            Require(indices.toString() == expected.join(QLatin1Char(',')));
        }
    } catch (const RTE::Exception&) {
    }
    return 0;
}
