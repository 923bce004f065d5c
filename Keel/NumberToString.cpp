#include "Keel/NumberToString.h"

#include "Keel/DecimalPointFacet.h"
#include "Keel/GeneralNumberText.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace RTE {

namespace Private {

namespace {

constexpr int MaxFixedPrecision = 308;

// The longest fixed-point text: sign, 309 integral digits, point and one decimal beyond the
// longest precision.
constexpr std::size_t MaxFixedLength = 1 + 309 + 1 + MaxFixedPrecision + 1;

// Precision 0 rounds to one digit but keeps the plain form for exponents -4 to 15.
void AppendOneDigit(std::string& text, double value, char decimalPoint)
{
    const std::string exponentForm = fmt::format("{:.0e}", value);
    const auto e = exponentForm.find('e');
    if (e == std::string::npos) {
        text += exponentForm; // nan, inf
        return;
    }
    const int exponent = std::stoi(exponentForm.substr(e + 1));
    if (exponent < -4 || exponent >= 16) {
        text += exponentForm;
        return;
    }
    const bool negative = exponentForm.front() == '-';
    const char digit = exponentForm[e - 1];
    if (negative)
        text += '-';
    if (exponent >= 0) {
        text += digit;
        text.append(static_cast<std::size_t>(exponent), '0');
    } else {
        text += '0';
        text += decimalPoint;
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digit;
    }
}

// The number of binary digits after the point of a finite value, which is also the number of
// its exact decimals; 0 for integers.
int FractionBits(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = int(bits >> 52 & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased != 0)
        mantissa |= std::uint64_t(1) << 52;
    if (mantissa == 0)
        return 0;
    const int exponent = (biased != 0 ? biased : 1) - 1075;
    return std::max(0, -(exponent + std::countr_zero(mantissa)));
}

// Adds one unit of the last digit to a text of digits with at most one point.
void RoundUpLastDigit(std::string& text)
{
    for (auto i = text.size(); i-- > 0;) {
        if (text[i] == '.')
            continue;
        if (text[i] != '9') {
            ++text[i];
            return;
        }
        text[i] = '0';
    }
    text.insert(text.begin(), '1');
}

} // namespace

void AppendGeneral(std::string& text, double value, unsigned int precision, const std::locale* locale)
{
    if (precision == 0) {
        AppendOneDigit(text, value, locale ? std::use_facet<std::numpunct<char>>(*locale).decimal_point() : '.');
        return;
    }
    if (locale)
        fmt::format_to(std::back_inserter(text), *locale, "{:.{}L}", value, precision);
    else
        fmt::format_to(std::back_inserter(text), "{:.{}g}", value, precision);
}

} // namespace Private

template <class T>
std::string toString(T value)
{
    return fmt::format("{}", value);
}

template <class T>
std::string& appendDoubleToString(std::string& text, T value)
{
    fmt::format_to(std::back_inserter(text), "{}", value);
    return text;
}

#define RTE_NUMBER_TO_STRING(T)                                                     \
    template std::string toString<T>(T);                                            \
    template std::string& appendDoubleToString<T>(std::string&, T);

RTE_NUMBER_TO_STRING(signed char)
RTE_NUMBER_TO_STRING(unsigned char)
RTE_NUMBER_TO_STRING(short)
RTE_NUMBER_TO_STRING(unsigned short)
RTE_NUMBER_TO_STRING(int)
RTE_NUMBER_TO_STRING(unsigned int)
RTE_NUMBER_TO_STRING(long)
RTE_NUMBER_TO_STRING(unsigned long)
RTE_NUMBER_TO_STRING(long long)
RTE_NUMBER_TO_STRING(unsigned long long)
RTE_NUMBER_TO_STRING(float)
RTE_NUMBER_TO_STRING(double)

#undef RTE_NUMBER_TO_STRING

std::string toString(double value, unsigned int precision)
{
    std::string text;
    Private::AppendGeneral(text, value, precision, nullptr);
    return text;
}

std::string& appendDoubleToString(std::string& text, double value, unsigned int precision)
{
    Private::AppendGeneral(text, value, precision, nullptr);
    return text;
}

std::string toString(double value, unsigned int precision, char decimalPoint)
{
    const std::locale locale = Private::LocaleWithDecimalPoint(decimalPoint);
    std::string text;
    Private::AppendGeneral(text, value, precision, &locale);
    return text;
}

std::string ConvertToStringFix(double value, unsigned int precision, char decimalPoint)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    const int p = precision > static_cast<unsigned int>(Private::MaxFixedPrecision)
                      ? Private::MaxFixedPrecision
                      : static_cast<int>(precision);
    const double magnitude = std::fabs(value);
    // A value with k binary digits after the point has exactly k decimals, the last a 5: with
    // k = p + 1 it lies half-way and rounds away from zero, with more it lies off the half-way
    // point and std::to_chars's nearest text is the rounded one.
    const int fractionBits = Private::FractionBits(magnitude);
    const bool halfWay = fractionBits == p + 1;
    char digits[Private::MaxFixedLength];
    const auto written = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed,
                                       std::min(fractionBits, p + int(halfWay)));
    std::string text(digits, written.ptr);
    if (halfWay) {
        text.pop_back();
        Private::RoundUpLastDigit(text);
    }

    const auto point = text.find('.');
    if (point != std::string::npos) {
        const auto last = text.find_last_not_of('0');
        text.erase(last == point ? point : last + 1);
        if (last != point)
            text[point] = decimalPoint;
    }
    if (std::signbit(value) && text != "0")
        text.insert(text.begin(), '-');
    return text;
}

} // namespace RTE
