#pragma once

#include <QString>

namespace RTE {

// Reads duration texts: "[-]H:MM:SS[.f][ h]", "[-]M:SS[.f][ min]" or a number with a time unit
// ("250 ms", "250 us"). The number needs a digit: a bare unit is no duration.
class DefaultStringToTimeConverter
{
public:
    static bool canConvert(const QString& text);
    // The duration in seconds; NaN when the text is none of the forms.
    static double toSeconds(const QString& text);
};

} // namespace RTE
