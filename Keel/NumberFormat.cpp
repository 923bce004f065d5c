/*
 * Turns numbers into short texts in two independent ways. The Common functions take the decimal
 * exponent of a value, look up divisor, decimals and suffix in a constant table and build the text
 * from that entry; values without an entry fall back to Qt's own formatting. The RTE part prints
 * with printf and then edits the text itself, first simplifying the exponent and then shortening
 * the mantissa.
 */
#include "Keel/NumberFormat.h"

#include "Keel/Exception.h"
#include "Keel/NumberFormatter.h"
#include "Keel/NumericFormat.h"

#include "Trellis/LinearScale.h"
#include "Trellis/Unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace Common {

namespace {

struct FormatEntry
{
    double divisor;
    int decimals;
    std::string suffix;
    int width;
    bool trim;
};

using FormatTable = std::map<int, FormatEntry>;

FormatEntry ScaledEntry(int e)
{
    return FormatEntry{std::pow(10.0, e), 4, "e" + std::to_string(e), 0, false};
}

// Keyed by floor(log10(|x|)). The decimals are set so that five significant digits remain in each
// row: 12346, 1234.6, 0.012346 or 1.2346e5.
const FormatTable DoubleFormats = [] {
    FormatTable table;
    for (int e = 5; e <= 18; ++e)
        table[e] = ScaledEntry(e);
    table[4] = FormatEntry{1.0, 0, "", 0, false};
    table[3] = FormatEntry{1.0, 1, "", 6, false};
    table[2] = FormatEntry{1.0, 2, "", 6, false};
    table[1] = FormatEntry{1.0, 3, "", 6, false};
    table[0] = FormatEntry{1.0, 4, "", 6, false};
    table[-1] = FormatEntry{1.0, 5, "", 6, false};
    table[-2] = FormatEntry{1.0, 6, "", 7, false};
    for (int e = -3; e >= -18; --e)
        table[e] = ScaledEntry(e);
    return table;
}();

const FormatTable IntegerFormats = [] {
    FormatTable table;
    for (int e = 5; e <= 19; ++e)
        table[e] = ScaledEntry(e);
    for (int e = 0; e <= 4; ++e)
        table[e] = FormatEntry{1.0, 0, "", 0, false};
    return table;
}();

// The width is a minimum, as leftJustified does not cut longer text. The suffix goes on last, or
// stripping would turn "1.5e10" into "1.5e1".
QString FormatWithEntry(double x, const FormatEntry& entry, bool trim)
{
    QString text = QString::number(x / entry.divisor, 'f', entry.decimals);
    if (trim)
        text = Private::StripTrailingZeros(text);
    else
        text = text.leftJustified(entry.width, QLatin1Char('0'));
    return text + QString::fromLatin1(entry.suffix);
}

QString FormatDouble(double x, bool trim)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (x == 0.0)
        return trim ? QStringLiteral("0") : QStringLiteral("0.0000");
    // The entry is chosen before rounding, so 9.99999 uses the row for exponent 0 and gives
    // "10.0000". Infinities and exponents outside the table take the fallback below.
    const auto entry = std::isfinite(x) ? DoubleFormats.find(static_cast<int>(std::floor(std::log10(std::fabs(x)))))
                                        : DoubleFormats.end();
    if (entry == DoubleFormats.end())
        return QString::number(x, 'e', 6);
    return FormatWithEntry(x, entry->second, trim);
}

} // namespace

int ExponentOf(double x)
{
    // Infinities and NaN have no decimal exponent; they count as 0.
    int exponent = x != 0.0 && std::isfinite(x) ? Private::CeilLog10(x) - 1 : 0;
    // For 1000 the ceiling gives 3 - 1 = 2 and this step makes it 3. Zero ends at 1 because
    // fmod(0, 10) is 0.
    if (std::fmod(x, 10.0) == 0.0)
        ++exponent;
    return exponent;
}

int PrecisionNeeded(double a, double b)
{
    if (a > b)
        std::swap(a, b);
    if (b - a == 0.0)
        return 0;
    if (std::trunc(a) == a && std::trunc(b) == b)
        return 0;
    // The difference gets one digit more than the values: 1.25 and 1.5 differ by 0.25, exponent
    // -1, which asks for 4 decimals where each value asks for 2.
    return std::max({3 - ExponentOf(b - a), 2 - ExponentOf(a), 2 - ExponentOf(b), 0});
}

QString ReplaceSpecialCharsInUnit(const QString& unit)
{
    QString text = unit;
    text.replace(QLatin1String("^2"), Mv::Unicode::square);
    text.replace(QLatin1String("^3"), Mv::Unicode::cube);
    text.replace(QLatin1String("^4"), Mv::Unicode::superscriptFour);
    return text;
}

QString AutoFormatValueWithUnit(double rawValue, const Mv::LinearScale& scale)
{
    const QString unit = ReplaceSpecialCharsInUnit(scale.getUnit());
    return QStringLiteral("%1 %2")
        .arg(NumberFormatter::DefaultFormatter().NumberToString(scale.getScaled(rawValue)), unit);
}

QString Format(double x)
{
    return FormatDouble(x, false);
}

QString FormatWithoutTrailingZeros(double x)
{
    return FormatDouble(x, true);
}

QString Format(long long n)
{
    if (n == 0)
        return QStringLiteral("0");
    // Taking fabs of the double also covers the lowest long long, whose positive counterpart does
    // not fit the type.
    const double x = static_cast<double>(n);
    const auto entry = IntegerFormats.find(static_cast<int>(std::floor(std::log10(std::fabs(x)))));
    if (entry == IntegerFormats.end())
        return QString::number(n, 10);
    return FormatWithEntry(x, entry->second, entry->second.trim);
}

} // namespace Common

namespace RTE {

namespace {

// printf into a string of the length the text needs.
std::string PrintF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so it works on a copy and the original is left
    // for the writing pass.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        RTE_THROW(InvalidArgumentError, QStringLiteral("The value text does not fit into memory."));
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// "e+06" -> "e6", "e-05" -> "e-5".
void PlainExponent(std::string& text)
{
    const auto e = text.find('e');
    if (e == std::string::npos)
        return;
    // A minus stays in the text and is stepped over; a plus is replaced together with the digits,
    // since strtol reads "+06" as 6.
    auto digits = e + 1;
    if (digits < text.size() && text[digits] == '-')
        ++digits;
    const long exponent = std::strtol(text.c_str() + digits, nullptr, 10);
    text.replace(digits, std::string::npos, PrintF("%i", static_cast<int>(exponent)));
}

// Drops mantissa digits one at a time, rounding at each drop, until the text fits.
void ShortenTo(std::string& text, std::size_t width)
{
    // Each round works on the already rounded text: at width 6, "1.23457e6" goes through
    // "1.2346e6" and "1.235e6" to "1.24e6".
    while (text.size() > width) {
        const auto point = text.find('.');
        const auto e = text.find('e');
        // Without a point or an exponent there is no decimal to drop here, so the text may stay
        // longer than width: "123.457" is left whole.
        if (point == std::string::npos || e == std::string::npos)
            return;
        if (point + 1 == e) {
            text.erase(point, 1);
            continue;
        }
        const auto last = e - 1;
        if (text[last] >= '5') {
            auto i = last - 1;
            while (text[i] == '9') {
                text[i] = '0';
                --i;
            }
            if (text[i] == '.') {
                // The carry ran through every decimal: raise the integral part.
                const long long integral = std::strtoll(text.c_str(), nullptr, 10);
                const long long raised = text.front() == '-' ? integral - 1 : integral + 1;
                // The decimals are all zeros by now and go with the point. The exponent is kept,
                // so "9.97e6" becomes "10e6", not "1e7".
                text = PrintF("%lld", raised) + text.substr(e);
                continue;
            }
            ++text[i];
        }
        // The last decimal takes the point with it: "1.4e6" becomes "1e6".
        if (last == point + 1)
            text.erase(point, 2);
        else
            text.erase(last, 1);
    }
}

} // namespace

std::string CreateValueString(double value, int width, int precision, double step)
{
    if (precision >= 1) {
        while (step >= 1.0)
            step /= 10.0;
        // Pushes the value away from zero before printf rounds it. With step 1, reduced to 0.1,
        // and precision 2, half is 0.0005, so 0.125 becomes 0.1255 and prints as "0.13". Values no
        // larger than half are left alone.
        const double half = step / std::exp(precision * std::log(10.0)) * 0.5;
        if (value > half)
            value += half;
        if (value < -half)
            value -= half;
        std::string text = PrintF("%*.*f", width, precision, value);
        if (text.find('.') == std::string::npos)
            text += "." + std::string(static_cast<std::size_t>(precision), '0');
        return text;
    }
    // In this branch width is a length to shorten to, whereas the fixed form above passes it to
    // printf as a minimum field width.
    std::string text = PrintF(precision == 0 ? "%g" : "%e", value);
    PlainExponent(text);
    if (width > 0)
        ShortenTo(text, static_cast<std::size_t>(width));
    return text;
}

} // namespace RTE
