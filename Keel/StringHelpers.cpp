#include "Keel/StringHelpers.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace RTE {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value nearest to a number beyond the range of T, rounded by the C library in the "C"
// locale: zero or a subnormal below the range, an infinity above it (and without that locale,
// where the refusal is all that is left).
template <class T>
T NearestOfLimit(const char* first, const char* last)
{
    // Created on first use and kept for the life of the process, since nothing frees it.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (!classic)
        return std::numeric_limits<T>::infinity();
    // The C functions need a terminating null, which the range inside the caller's text does not
    // have.
    const std::string number(first, last);
    // Float has its own call because going through double would round the number twice.
    if constexpr (std::is_same_v<T, float>)
        return strtof_l(number.c_str(), nullptr, classic);
    else
        return strtod_l(number.c_str(), nullptr, classic);
}

// Reads the number at the start of text with "." as the decimal point, whatever the locale.
template <class T>
T ParseNumber(const std::string& text, const char* invalidMessage, const char* rangeMessage)
{
    // Blank text, or text that does not begin like a number, gives NaN: "" and "abc" do. Once a
    // sign or point has been seen, missing digits throw instead, as in "-abc" or ".". Text after
    // the number is ignored, so "12abc" reads as 12.
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::numeric_limits<T>::quiet_NaN();
    const char* p = text.data() + start;
    const char* const end = text.data() + text.size();

    const bool negative = *p == '-';
    const bool sign = negative || *p == '+';
    // The sign is taken off here and applied at the end, because std::from_chars does not accept a
    // leading "+".
    if (sign)
        ++p;
    if (!sign && !IsDigit(*p) && *p != '.')
        return std::numeric_limits<T>::quiet_NaN();

    const char* const number = p;
    bool digits = false;
    while (p < end && IsDigit(*p)) {
        ++p;
        digits = true;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p)) {
            ++p;
            digits = true;
        }
    }
    if (!digits)
        throw std::invalid_argument(invalidMessage);
    // An exponent counts only if it has a digit: "2e+3" reads as 2000, but "2e+" leaves p before
    // the "e" and reads as 2.
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        if (q < end && IsDigit(*q)) {
            while (q < end && IsDigit(*q))
                ++q;
            p = q;
        }
    }

    T value = 0;
    const auto result = std::from_chars(number, p, value);
    // This one code covers both ends of the range and leaves value unchanged. As a double,
    // "1e-400" becomes 0 here, while "1e400" turns into infinity and throws.
    if (result.ec == std::errc::result_out_of_range) {
        // Too small a number reads as its nearest value, a subnormal or zero, however it is
        // written; only one beyond the largest value is out of range.
        value = NearestOfLimit<T>(number, p);
        if (std::isinf(value))
            throw std::out_of_range(rangeMessage);
        return negative ? -value : value;
    }
    if (result.ec != std::errc() || result.ptr != p)
        throw std::invalid_argument(invalidMessage);
    return negative ? -value : value;
}

const std::ctype<char>& CharacterType()
{
    // The facet belongs to the global locale, so the reference is meant for use within one call
    // and not for keeping.
    return std::use_facet<std::ctype<char>>(std::locale());
}

} // namespace

double toDouble(const std::string& text)
{
    return ParseNumber<double>(text, "invalid stod argument", "stod argument out of range");
}

double toDouble(const QString& text)
{
    return toDouble(text.toLatin1().toStdString());
}

float toFloat(const std::string& text)
{
    return ParseNumber<float>(text, "invalid stof argument", "stof argument out of range");
}

float toFloat(const QString& text)
{
    return toFloat(text.toLatin1().toStdString());
}

namespace String {

namespace {

const std::vector<char> DefaultTrimCharacters = {'.', ',', ':', '\\', '/', '<', '>', '*', '?', '|', ' ', '\t', '\r', '\n'};

template <class Value>
std::string HexText(Value value, int width, const std::string& prefix)
{
    std::ostringstream stream;
    // The width applies to the value and not to the prefix: 10 with width 4 and prefix "0x" gives
    // "0x000a". The cast is needed because a char would otherwise print as a character.
    stream << prefix << std::hex << std::setw(width) << std::setfill('0') << static_cast<long long>(value);
    return stream.str();
}

enum class Ends
{
    Both,
    Left,
    Right,
};

// Returns the trimmed text in either case; with keep false it also writes it back to the argument.
std::string TrimSpace(std::string& text, bool keep, Ends ends)
{
    const auto& type = CharacterType();
    const auto isSpace = [&type](char c) { return type.is(std::ctype_base::space, c); };
    auto first = text.begin();
    auto last = text.end();
    if (ends != Ends::Right)
        first = std::find_if_not(first, last, isSpace);
    // The comparison with first ends the loop when the text is nothing but space.
    if (ends != Ends::Left)
        while (last != first && isSpace(*(last - 1)))
            --last;
    std::string result(first, last);
    if (!keep)
        text = result;
    return result;
}

const std::vector<char>& TrimSet(const std::vector<char>& characters)
{
    // An empty list selects the default set, so it cannot be used to ask for no trimming.
    return characters.empty() ? DefaultTrimCharacters : characters;
}

bool InSet(const std::vector<char>& set, char c)
{
    return std::find(set.begin(), set.end(), c) != set.end();
}

} // namespace

std::string ToString(bool value)
{
    return value ? "true" : "false";
}

std::string ToHexString(char value, int width, const std::string& prefix)
{
    return HexText(value, width, prefix);
}

std::string ToHexString(unsigned char value, int width, const std::string& prefix)
{
    return HexText(value, width, prefix);
}

void ToLower(std::string& text)
{
    CharacterType().tolower(text.data(), text.data() + text.size());
}

void ToUpper(std::string& text)
{
    CharacterType().toupper(text.data(), text.data() + text.size());
}

bool Contains(const std::string& text, const std::string& part, CompareMode mode)
{
    if (mode != CompareMode::CaseInsensitive)
        return text.find(part) != std::string::npos;
    // An empty part counts as not contained in this mode, while the exact search above finds it in
    // any text.
    if (part.empty())
        return false;
    const auto& type = CharacterType();
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [&type](char a, char b) {
               return type.toupper(a) == type.toupper(b);
           }) != text.end();
}

std::string Replace(const std::string& text, const std::string& from, const std::string& to)
{
    std::string result = text;
    // An empty search text would match at every position and keep the loop below from ending.
    if (result.empty() || from.empty())
        return result;
    // The search resumes behind the inserted text, so a replacement containing the searched text
    // is not replaced again: "a" to "aa" turns "aba" into "aabaa".
    for (auto pos = result.find(from); pos != std::string::npos; pos = result.find(from, pos + to.size()))
        result.replace(pos, from.size(), to);
    return result;
}

void Implode(const std::vector<std::string>& parts, const std::string& separator, std::string& out)
{
    // The output is emptied before the parts are read, so it must not be one of them.
    out.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
}

std::vector<std::string> Split(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> pieces;
    // Tokenize would return one empty token for empty text; here the result is an empty list.
    if (!text.empty())
        Tokenize(text, pieces, delimiters);
    return pieces;
}

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    // An empty separator would be found at start again and again without advancing, so the text
    // stays in one piece.
    if (separator.empty()) {
        if (!text.empty())
            pieces.push_back(text);
        return pieces;
    }
    std::string::size_type start = 0;
    for (;;) {
        const auto found = text.find(separator, start);
        if (found == std::string::npos) {
            // An empty rest is dropped, but empty pieces before it are kept: "a--b--" cut at "--"
            // gives "a" and "b", and "--a" gives "" and "a".
            if (start < text.size())
                pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

// Appends to tokens without clearing it. Empty tokens are kept, also at the end: "a,,b," cut at
// "," gives "a", "", "b" and "".
void Tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters)
{
    std::string::size_type start = 0;
    for (;;) {
        const auto found = text.find_first_of(delimiters, start);
        if (found == std::string::npos) {
            tokens.push_back(text.substr(start));
            return;
        }
        tokens.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

std::string Trim(std::string& text, bool keep)
{
    return TrimSpace(text, keep, Ends::Both);
}

std::string TrimLeft(std::string& text, bool keep)
{
    return TrimSpace(text, keep, Ends::Left);
}

std::string TrimRight(std::string& text, bool keep)
{
    return TrimSpace(text, keep, Ends::Right);
}

std::string TrimString(const std::string& text, const std::vector<char>& characters)
{
    const auto& set = TrimSet(characters);
    const auto inSet = [&set](char c) { return InSet(set, c); };
    auto first = std::find_if_not(text.begin(), text.end(), inSet);
    auto last = text.end();
    while (last != first && inSet(*(last - 1)))
        --last;
    return std::string(first, last);
}

QString TrimString(const QString& text, const std::vector<char>& characters)
{
    const auto& set = TrimSet(characters);
    // A character outside Latin-1 converts to 0, so it stays unless the set contains a null
    // character.
    const auto inSet = [&set](QChar c) { return InSet(set, c.toLatin1()); };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && inSet(text[first]))
        ++first;
    while (last > first && inSet(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

void TrimString(std::string& text, const std::string& characters)
{
    const auto first = text.find_first_not_of(characters);
    // Reached for empty text and for text made up of the given characters; without the return,
    // substr would throw on npos.
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    // For "xxabx" and "x", first is 2 and the last kept position is 3, so the length is 3 - 2 + 1
    // = 2 and "ab" remains.
    text = text.substr(first, text.find_last_not_of(characters) - first + 1);
}

void TrimString(QString& text, const std::string& characters)
{
    // An empty characters string becomes an empty list and so selects the default set, whereas the
    // std::string overload above then leaves the text alone.
    text = TrimString(text, std::vector<char>(characters.begin(), characters.end()));
}

bool endsWithDigit(const std::string& text)
{
    return endsWithDigit(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

bool endsWithDigit(const QString& text)
{
    // White space at the end is ignored, so "Item 7 " counts as ending with a digit.
    // QChar::isDigit also accepts decimal digits of other scripts.
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed.back().isDigit();
}

namespace {

// Replaces each marker + NAME (+ closing marker) by the variable's value. Only whole
// names count, and inserted values are not expanded again.
void ExpandVariables(QString& text, QChar marker, bool closed)
{
    for (qsizetype pos = text.indexOf(marker); pos >= 0;) {
        qsizetype end = pos + 1;
        // A name consists of letters; a digit or underscore ends it, so "$HOME_X" looks up HOME.
        while (end < text.size() && text[end].isLetter())
            ++end;
        // If nothing is replaced, the search goes on right behind this marker, so the closing "%"
        // of an unknown name can still open the next one.
        qsizetype next = pos + 1;
        const qsizetype nameLength = end - pos - 1;
        const bool complete = !closed || (end < text.size() && text[end] == marker);
        if (nameLength > 0 && complete) {
            const QString value = qEnvironmentVariable(text.mid(pos + 1, nameLength).toLatin1().constData());
            // An unset variable and an empty one are treated alike: the marker and name stay in
            // the text.
            if (!value.isEmpty()) {
                // With HOME set to "/u", "$HOME/a" has pos 0 and end 5; five characters are
                // replaced, giving "/u/a", and the search resumes at 2. The closed form takes one
                // character more for its second marker.
                text.replace(pos, end - pos + (closed ? 1 : 0), value);
                next = pos + value.size();
            }
        }
        pos = text.indexOf(marker, next);
    }
}

} // namespace

QString replaceEnvironmentVariables(const QString& text)
{
    QString result = text;
    ExpandVariables(result, QLatin1Char('$'), false);
    // Works on the result of the first pass, so a "%NAME%" within a value inserted for a "$"
    // variable is still expanded; the reverse does not happen.
    ExpandVariables(result, QLatin1Char('%'), true);
    return result;
}

} // namespace String
} // namespace RTE
