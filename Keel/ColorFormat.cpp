/*
 * Turns raw numbers into ColorFormat values by looking them up in one table, and throws for a
 * number the table lacks: 257 is found, 3 is not.
 */
#include "Keel/ColorFormat.h"

#include "Keel/Exception.h"

namespace RTE {

namespace {

[[noreturn]] void invalidColorFormat()
{
    RTE_THROW(InvalidArgumentError, QStringLiteral("Invalid color format"));
}

// A new enumerator has to be added here too, or toColorFormat rejects its number.
constexpr ColorFormat allFormats[] = {ColorFormat::NoColorPattern,
                                      ColorFormat::BayerRedAtEvenColumnEvenRow,
                                      ColorFormat::Format2,
                                      ColorFormat::Format256,
                                      ColorFormat::BayerRedAtOddColumnEvenRow,
                                      ColorFormat::Format512,
                                      ColorFormat::BayerRedAtEvenColumnOddRow,
                                      ColorFormat::BayerRedAtOddColumnOddRow};

} // namespace

ColorFormat toColorFormat(unsigned int value)
{
    for (ColorFormat format : allFormats)
        if (static_cast<unsigned int>(format) == value)
            return format;
    invalidColorFormat();
}

ColorFormat toColorFormat(int value)
{
    // Rejected before the cast, which would turn -1 into 4294967295.
    if (value < 0)
        invalidColorFormat();
    // The cast selects the unsigned overload; without it this function would call itself
    // endlessly.
    return toColorFormat(static_cast<unsigned int>(value));
}

} // namespace RTE
