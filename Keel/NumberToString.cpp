#include "Keel/NumberToString.h"

#include "Keel/DecimalPointFacet.h"
#include "Keel/GeneralNumberText.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace RTE {

namespace Private {

namespace {

constexpr int MaxFixedPrecision = 308;

const std::array<double, MaxFixedPrecision + 1> PowersOfTen = [] {
    std::array<double, MaxFixedPrecision + 1> powers{};
    double power = 1.0;
    for (double& p : powers) {
        p = power;
        power *= 10.0;
    }
    return powers;
}();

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

// Exact decimal digits of a non-negative integral double.
std::string IntegralDigits(double value)
{
    if (value < 9223372036854775808.0)
        return fmt::format("{}", static_cast<std::int64_t>(value));
    return fmt::format("{:.0f}", value);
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
    using Private::PowersOfTen;
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    // The table of powers ends at 10^308.
    const int p = precision > static_cast<unsigned int>(Private::MaxFixedPrecision)
                      ? Private::MaxFixedPrecision
                      : static_cast<int>(precision);
    const bool negative = std::signbit(value);
    double integral = 0.0;
    const double fraction = std::modf(std::fabs(value), &integral);

    const double scale = PowersOfTen[p];
    double digits = std::floor(fraction * scale + 0.5);
    if (digits >= scale) {
        digits = std::floor(digits - scale);
        integral += 1.0;
    }
    integral = std::floor(integral);

    int kept = 0;
    if (digits != 0.0) {
        double rest = digits;
        kept = p;
        while (kept > 0 && std::floor(std::fmod(rest, 10.0)) == 0.0) {
            rest = std::floor(rest / 10.0);
            --kept;
        }
        if (kept != p)
            digits = digits / PowersOfTen[p - kept];
    }

    std::string text;
    if (negative && (integral != 0.0 || digits != 0.0))
        text += '-';
    text += Private::IntegralDigits(integral);
    if (digits == 0.0)
        return text;
    text += decimalPoint;
    const std::string fractionDigits = Private::IntegralDigits(digits);
    if (fractionDigits.size() < static_cast<std::size_t>(kept))
        text.append(static_cast<std::size_t>(kept) - fractionDigits.size(), '0');
    text += fractionDigits;
    return text;
}

} // namespace RTE
