#pragma once

#include <QString>

#include <string>

namespace Mv {
class LinearScale;
}

namespace Common {

// ceil(log10(|x|)) - 1, plus 1 when x is a multiple of 10; 1 for 0.
int ExponentOf(double x);

// Decimals needed to tell a and b apart (0 when equal or both whole).
int PrecisionNeeded(double a, double b);

// "^2", "^3" and "^4" as superscript characters.
QString ReplaceSpecialCharsInUnit(const QString& unit);

// "<scaled value> <unit>", the value by the default number formatter.
QString AutoFormatValueWithUnit(double rawValue, const Mv::LinearScale& scale);

// Compact texts from a table of decimal exponents: "234.57", "0.050000", "1.2346e5".
QString Format(double x);
QString Format(long long n);
// As Format(double), without trailing zeros: "5", "0.5", "1e5".
QString FormatWithoutTrailingZeros(double x);

} // namespace Common

namespace RTE {

// printf text of value: fixed with precision decimals (precision >= 1, rounded up by
// half of step's last digit), otherwise "%g" (0) or "%e" (< 0) with a plain exponent
// ("1.23457e6") that is shortened digit by digit to width characters when width > 0.
std::string CreateValueString(double value, int width, int precision, double step);

} // namespace RTE
