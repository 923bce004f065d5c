#pragma once

#include <string>

// Number texts that never depend on the user's or the process's locale.
namespace RTE {

// Shortest text that reads back to the same value; integral types as decimal numbers.
// Available for signed/unsigned char, short, int, long, long long and their unsigned
// forms, float and double.
template <class T>
std::string toString(T value);

// Appends the text of toString(value).
template <class T>
std::string& appendDoubleToString(std::string& text, T value);

// The value rounded to precision significant digits, trailing zeros removed; exponent
// form when the decimal exponent is below -4 or not below the precision.
std::string toString(double value, unsigned int precision);
std::string& appendDoubleToString(std::string& text, double value, unsigned int precision);

// As above, with decimalPoint in place of ".".
std::string toString(double value, unsigned int precision, char decimalPoint);

// Fixed-point text of the exact value with at most precision decimals (trailing zeros dropped,
// precisions above 308 act as 308), rounded half away from zero; a value that rounds to zero
// has no sign.
std::string ConvertToStringFix(double value, unsigned int precision, char decimalPoint);

} // namespace RTE
