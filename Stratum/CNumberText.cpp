/*
 * Parses a number at the start of a byte string without using the locale, skipping leading blanks
 * and ignoring whatever follows the number.
 */
#include "Stratum/CNumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace BufferApi::Private {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

double ReadNumber(const QByteArray& text)
{
    const char* begin = text.constData();
    const char* end = begin + text.size();
    while (begin != end && IsBlank(*begin))
        ++begin;
    // from_chars takes no leading plus, so one is skipped; "+-5" keeps its plus and therefore
    // gives 0.
    if (begin != end && *begin == '+' && begin + 1 != end && *(begin + 1) != '-')
        ++begin;
    double value = 0.0;
    if (std::from_chars(begin, end, value).ec != std::errc())
        return 0.0;
    return value;
}

int ReadInteger(const QByteArray& text)
{
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p != end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    long long value = 0;
    // Capping at 2147483648 prevents overflow and still lets a minus reach INT_MIN: 2147483650
    // ends as 2147483647, or as -2147483648 with a minus.
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
        value = std::min<long long>(value * 10 + (*p - '0'), 1LL + INT_MAX);
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace BufferApi::Private
