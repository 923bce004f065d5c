// Reading classifies every trimmed line as the comment, a group, a parameter or nothing, in one
// pass; every test below walks its text once, so a file costs time linear in its length.
// Values that the writer writes read back as written: quotes in texts are escaped, doubles take
// the shortest text that reads back equal, integers beyond 32 bits read as doubles, and a value
// that fits no kind keeps its text.
#include "Cohort/SetFileParser.h"
#include "Cohort/SetFileText.h"
#include "Cohort/SetFilesLog.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QFile>
#include <QStringView>
#include <QTextStream>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

namespace SetApi {

namespace {

using Private::SetFileText;

const QString GroupTag = QStringLiteral("#GROUP");

bool IsDigit(QChar c)
{
    // ASCII digits only: QChar::isDigit also takes digits of other scripts, which std::from_chars
    // could not read.
    return c >= u'0' && c <= u'9';
}

bool IsWordChar(QChar c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsAsciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

qsizetype Digits(QStringView text, qsizetype i)
{
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

// "-?\d+"
bool IsIntegerText(QStringView text)
{
    // A lone "-" fails the size test. "+5" is no integer here, but IsDoubleText takes it.
    const qsizetype start = !text.isEmpty() && text[0] == u'-' ? 1 : 0;
    return text.size() > start && Digits(text, start) == text.size();
}

// "[-+]?(inf|nan)"
bool IsSpecialDoubleText(QStringView text)
{
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+'))
        text = text.mid(1);
    return text == u"inf" || text == u"nan";
}

// "[-+]?\d*\.?\d+([eE][-+]?\d+)?", and inf and nan.
bool IsDoubleText(QStringView text)
{
    if (IsSpecialDoubleText(text))
        return true;
    qsizetype i = !text.isEmpty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    // "-1.5e3" has whole at 2, i at 4 after the fraction and end at 6, the size. ".5" passes,
    // while "5." and "1e" fail for want of a digit.
    const qsizetype whole = Digits(text, i);
    if (whole < text.size() && text[whole] == u'.') {
        i = Digits(text, whole + 1);
        if (i == whole + 1)
            return false;
    } else if (whole == i) {
        return false;
    } else {
        i = whole;
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            ++i;
        const qsizetype end = Digits(text, i);
        if (end == i)
            return false;
        i = end;
    }
    return i == text.size();
}

// The text is plain ASCII once one of the tests above accepted it.
std::string Ascii(QStringView text)
{
    return text.toLatin1().toStdString();
}

double DoubleOf(QStringView text)
{
    std::string ascii = Ascii(text);
    // std::from_chars takes a leading "-" but no "+".
    if (!ascii.empty() && ascii[0] == '+')
        ascii.erase(0, 1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // std::from_chars leaves value untouched in this case, so the result is rebuilt from the text:
    // "1e-400" has a "-" after its "e" and gives 0, "-1e400" gives minus infinity.
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: the infinity or the zero of its sign.
        const bool negative = ascii[0] == '-';
        const std::size_t exponent = ascii.find_first_of("eE");
        // Without an exponent, a first non-zero digit behind the dot means too small. A long whole
        // number has no dot, find returns npos, and the result is infinity.
        const bool tiny = exponent != std::string::npos ? ascii.find('-', exponent) != std::string::npos
                                                        : ascii.find_first_of("123456789") > ascii.find('.');
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -value : value;
    }
    return end == ascii.data() + ascii.size() ? value : 0.0;
}

// An integer text that fits 32 bits, else its value as a double.
ParameterValue IntegerValue(QStringView text)
{
    const std::string ascii = Ascii(text);
    int value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // 2147483647 stays an Int; 2147483648 is out of range for an int and becomes a Double.
    if (error == std::errc() && end == ascii.data() + ascii.size())
        return ParameterValue(value);
    return ParameterValue(DoubleOf(text));
}

QString DoubleText(double value)
{
    // NaN equals nothing, so it would fail each read-back test in the loop below; it gets a
    // spelling that IsSpecialDoubleText accepts.
    if (std::isnan(value))
        return std::signbit(value) ? QStringLiteral("-nan") : QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // "-0" would read back as the integer 0.
    if (value == 0.0 && std::signbit(value))
        return QStringLiteral("-0.0");
    char buffer[64];
    // 0.1 is done at 6 digits as "0.1"; 0.1 + 0.2 needs 17, "0.30000000000000004". 17 digits tell
    // any two doubles apart, so the loop ends there at the latest.
    for (int precision = 6;; ++precision) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
        double back = 0.0;
        std::from_chars(buffer, result.ptr, back);
        if (back == value || precision >= std::numeric_limits<double>::max_digits10)
            return QString::fromLatin1(buffer, result.ptr - buffer);
    }
}

QStringView Trimmed(QStringView text)
{
    return text.trimmed();
}

// "^\{\s*(\".*\",?\s*)+\}$": any match with several repetitions is also one with a single
// repetition, so the test is on the two ends only.
bool IsStringListText(QStringView text)
{
    if (text.size() < 2 || text.front() != u'{' || text.back() != u'}')
        return false;
    qsizetype first = 1;
    qsizetype last = text.size() - 2;
    while (first <= last && IsAsciiSpace(text[first]))
        ++first;
    while (last >= first && IsAsciiSpace(text[last]))
        --last;
    if (last >= first && text[last] == u',')
        --last;
    // Strictly greater, because one lone quote cannot be both ends.
    return last > first && text[first] == u'"' && text[last] == u'"';
}

// The texts between the outer quotes, split at a quote, a comma, a space and a quote where the
// first quote is not escaped.
QList<QString> StringListTexts(QStringView text)
{
    // { "a", "b" } becomes a", "b once the braces, blanks and outer quotes are cut. The quote at
    // index 1 starts a separator, so a is stored and the next text starts at index 5.
    QStringView inner = Trimmed(text.mid(1, text.size() - 2));
    inner = inner.mid(1, inner.size() - 2);
    QList<QString> texts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // Skips the escaped character, so that an escaped quote cannot start a separator.
        if (inner[i] == u'\\') {
            ++i;
        } else if (inner[i] == u'"' && inner.mid(i, 4) == u"\", \"") {
            texts.append(SetFileText::unescape(inner.mid(start, i - start)));
            i += 3;
            start = i + 1;
        }
    }
    // The last text has no separator after it; { "" } thus gives a list of one empty text, not an
    // empty list.
    texts.append(SetFileText::unescape(inner.mid(start)));
    return texts;
}

// Rows 4 and 5: a list of integers, or of numbers when one piece is no integer or does not fit
// 32 bits. Nothing when a piece is no number.
std::optional<ParameterValue> NumberList(QStringView text)
{
    const QStringView inner = Trimmed(text.mid(1, text.size() - 2));
    // Empty braces do not tell the kind of list, so an empty list of texts or doubles is read as
    // an empty IntVector too.
    if (inner.isEmpty())
        return ParameterValue(std::vector<int>());
    std::vector<int> integers;
    std::vector<double> doubles;
    bool allIntegers = true;
    qsizetype start = 0;
    while (true) {
        const qsizetype comma = inner.indexOf(u", ", start);
        const QStringView piece = inner.mid(start, comma < 0 ? inner.size() - start : comma - start);
        // Only ", " separates: "{1,2}" leaves the piece "1,2", which is no number, and the whole
        // text is turned down.
        if (!IsDoubleText(piece))
            return std::nullopt;
        const ParameterValue value = IsIntegerText(piece) ? IntegerValue(piece) : ParameterValue(DoubleOf(piece));
        if (value.GetType() == ParameterValue::Int && allIntegers)
            integers.push_back(value.GetInt());
        allIntegers = allIntegers && value.GetType() == ParameterValue::Int;
        // doubles takes each piece from the start, because a later one may rule out integers: { 1,
        // 2.5 } returns 1.0 and 2.5 although the 1 was first taken as an Int.
        doubles.push_back(value.ToDouble());
        if (comma < 0)
            break;
        start = comma + 2;
    }
    if (allIntegers)
        return ParameterValue(integers);
    return ParameterValue(doubles);
}

// "([a-zA-Z0-9_]+)\s*=\s*(.*);" anywhere in the line: some "=" with a word character before it,
// blanks aside, and a semicolon after it.
bool IsParameterLine(QStringView line)
{
    const qsizetype semicolon = line.lastIndexOf(u';');
    for (qsizetype i = 0; i < semicolon; ++i) {
        if (line[i] != u'=')
            continue;
        qsizetype before = i - 1;
        while (before >= 0 && IsAsciiSpace(line[before]))
            --before;
        if (before >= 0 && IsWordChar(line[before]))
            return true;
    }
    return false;
}

bool HasWhiteSpace(const QString& name)
{
    return std::any_of(name.begin(), name.end(), IsAsciiSpace);
}

} // namespace

// An integer text is also a double text, so the integer test has to come first. 12 gives an Int,
// 1.5 a Double, "12" in quotes a String and { 1, 2 } an IntVector. A text like abc stays
// unclassified, and ValueText writes it back unchanged.
ParameterValue SetFileParser::ClassifyValue(const QString& text)
{
    if (IsIntegerText(text))
        return IntegerValue(text);
    if (IsDoubleText(text))
        return ParameterValue(DoubleOf(text));
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return ParameterValue(SetFileText::unescape(QStringView(text).mid(1, text.size() - 2)));
    if (text.size() >= 2 && text.front() == u'{' && text.back() == u'}') {
        if (std::optional<ParameterValue> numbers = NumberList(text))
            return *numbers;
        if (IsStringListText(text))
            return ParameterValue(StringListTexts(text));
    }
    return ParameterValue::Unclassified(text);
}

// Single values return from inside the switch; the three list kinds collect their elements and
// share the braces at the end, so 1 and 2 give "{ 1, 2 }". The separator must stay ", ", the one
// NumberList and StringListTexts split at.
QString SetFileParser::ValueText(const ParameterValue& value)
{
    QStringList elements;
    switch (value.GetType()) {
    case ParameterValue::Int:
        return QString::number(value.GetInt());
    case ParameterValue::Double:
        return DoubleText(value.GetDouble());
    case ParameterValue::String:
        return u'"' + SetFileText::escape(value.GetString()) + u'"';
    case ParameterValue::IntVector:
        for (int element : value.GetIntVector())
            elements.append(QString::number(element));
        break;
    case ParameterValue::DoubleVector:
        for (double element : value.GetDoubleVector())
            elements.append(DoubleText(element));
        break;
    case ParameterValue::StringList:
        for (const QString& element : value.GetStringList())
            elements.append(u'"' + SetFileText::escape(element) + u'"');
        break;
    case ParameterValue::None:
        return value.GetUnclassifiedText();
    }
    return QStringLiteral("{ ") + elements.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

// m_path stays empty, so Write() returns false and the destructor neither saves nor logs: changes
// are kept only through Write(stream).
SetFileParser::SetFileParser(QTextStream& stream)
{
    RTE_VERIFY(!stream.atEnd(), QStringLiteral("Cannot read from stream: no more data available."));
    Parse(stream.readAll());
}

// Reading leaves m_modified false, so a parser that is only read from does not touch the file when
// destroyed.
SetFileParser::SetFileParser(const QString& path) : m_path(path)
{
    QFile file(path);
    if (RTE::FileSystem::OpenToRead(file))
        Parse(QString::fromUtf8(file.readAll()));
}

// Copies take m_path and m_modified with them, so a changed parser and its copy each write the
// file when destroyed, one after the other. A failed save has no caller to return false to here,
// so it is logged.
SetFileParser::~SetFileParser()
{
    if (m_modified && !Write() && !m_path.isEmpty())
        Private::LogUnwrittenFile(m_path);
}

void SetFileParser::Parse(const QString& text)
{
    QStringView rest(text);
    // A byte order mark is not white space to trimmed() and would hide the "//" or "#GROUP" of the
    // first line.
    if (rest.startsWith(QChar(0xFEFF)))
        rest = rest.mid(1);
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf(u'\n');
        const QStringView line = Trimmed(rest.left(end < 0 ? rest.size() : end));
        rest = end < 0 ? QStringView() : rest.mid(end + 1);

        // An empty "//" line leaves m_comment empty, so a later one can still supply the comment.
        if (line.startsWith(u"//") && m_comment.isEmpty()) {
            m_comment = line.mid(2).trimmed().toString();
        } else if (line.startsWith(GroupTag)) {
            // A repeated name opens a second group; GetParameters then finds only the first.
            m_groups.push_back(ParameterGroup{line.mid(GroupTag.size()).trimmed().toString(), {}});
        } else if (!m_groups.empty() && IsParameterLine(line)) {
            // The first "=" ends the name, so a value may hold more of them, as in Expr = "a=b";
            // here.
            const qsizetype equals = line.indexOf(u'=');
            QStringView value = line.mid(equals + 1).trimmed();
            if (value.endsWith(u';'))
                value.chop(1);
            // Duplicate names are not refused here: GetValue returns the first, while SetValue and
            // RemoveParameter act on each of them.
            m_groups.back().parameters.parameters.emplace_back(line.left(equals).trimmed().toString(),
                                                               ClassifyValue(value.toString()));
        }
    }
}

std::vector<QString> SetFileParser::GetGroupNames() const
{
    std::vector<QString> names;
    names.reserve(m_groups.size());
    for (const ParameterGroup& group : m_groups)
        names.push_back(group.name);
    return names;
}

// An unknown group gives the same empty list as a group with no parameters; GroupExists tells them
// apart.
ParameterList SetFileParser::GetParameters(const QString& group) const
{
    for (const ParameterGroup& candidate : m_groups)
        if (candidate.name == group)
            return candidate.parameters;
    return {};
}

// Searches the groups in file order. A missing name gives a default ParameterValue, so ask
// ParameterExists where the difference matters.
ParameterValue SetFileParser::GetValue(const QString& name) const
{
    for (const ParameterGroup& group : m_groups)
        for (const Parameter& parameter : group.parameters.parameters)
            if (parameter.name == name)
                return parameter.value;
    return {};
}

bool SetFileParser::ParameterExists(const QString& name) const
{
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [&](const ParameterGroup& group) { return group.parameters.Exists(name); });
}

bool SetFileParser::GroupExists(const QString& group) const
{
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [&](const ParameterGroup& candidate) { return candidate.name == group; });
}

void SetFileParser::CheckName(const QString& name) const
{
    RTE_VERIFY(!name.isEmpty(), QStringLiteral("parameter name must not be empty"));
    RTE_VERIFY(!HasWhiteSpace(name), QStringLiteral("parameter name must not contain whitespace characters"));
}

// The checks come before the first change, so a throw from them leaves the parser as it was. The
// name must be new to every group, since GetValue and SetValue look names up without a group.
void SetFileParser::AppendParameter(const QString& group, const QString& name, const ParameterValue& value)
{
    RTE_VERIFY(!group.isEmpty(), QStringLiteral("group name must not be empty"));
    CheckName(name);
    RTE_VERIFY(!ParameterExists(name), QStringLiteral("Parameter already exists"));
    auto target = std::find_if(m_groups.begin(), m_groups.end(),
                               [&](const ParameterGroup& candidate) { return candidate.name == group; });
    if (target == m_groups.end()) {
        m_groups.push_back(ParameterGroup{group, {}});
        // push_back may have moved the groups, so the iterator is taken anew.
        target = std::prev(m_groups.end());
    }
    target->parameters.parameters.emplace_back(name, value);
    m_modified = true;
}

// This and the overloads below wrap the value and call the ParameterValue one, so the checks and
// the modified flag live in one place.
void SetFileParser::AppendParameter(const QString& group, const QString& name, const QString& value)
{
    AppendParameter(group, name, ParameterValue(value));
}

void SetFileParser::AppendParameter(const QString& group, const QString& name, const QList<QString>& value)
{
    AppendParameter(group, name, ParameterValue(value));
}

void SetFileParser::AppendParameter(const QString& group, const QString& name, const std::vector<int>& value)
{
    AppendParameter(group, name, ParameterValue(value));
}

void SetFileParser::AppendParameter(const QString& group, const QString& name, const std::vector<double>& value)
{
    AppendParameter(group, name, ParameterValue(value));
}

void SetFileParser::AppendParameter(const QString& group, const QString& name, const std::vector<QString>& value)
{
    AppendParameter(group, name, ParameterValue(value));
}

void SetFileParser::AppendParameter(const QString& group, const QString& name, int value)
{
    AppendParameter(group, name, ParameterValue(value));
}

void SetFileParser::AppendParameter(const QString& group, const QString& name, double value)
{
    AppendParameter(group, name, ParameterValue(value));
}

void SetFileParser::SetValue(const QString& name, const ParameterValue& value)
{
    CheckName(name);
    RTE_VERIFY(ParameterExists(name), QStringLiteral("Parameter does not exist. Append a new one instead"));
    // No early exit: a file may hold the name more than once, and all of them change. The new
    // value may be of another kind than the old.
    for (ParameterGroup& group : m_groups)
        for (Parameter& parameter : group.parameters.parameters)
            if (parameter.name == name)
                parameter.value = value;
    m_modified = true;
}

void SetFileParser::SetValue(const QString& name, const QString& value)
{
    SetValue(name, ParameterValue(value));
}

void SetFileParser::SetValue(const QString& name, const QList<QString>& value)
{
    SetValue(name, ParameterValue(value));
}

void SetFileParser::SetValue(const QString& name, const std::vector<int>& value)
{
    SetValue(name, ParameterValue(value));
}

void SetFileParser::SetValue(const QString& name, const std::vector<double>& value)
{
    SetValue(name, ParameterValue(value));
}

void SetFileParser::SetValue(const QString& name, const std::vector<QString>& value)
{
    SetValue(name, ParameterValue(value));
}

void SetFileParser::SetValue(const QString& name, int value)
{
    SetValue(name, ParameterValue(value));
}

void SetFileParser::SetValue(const QString& name, double value)
{
    SetValue(name, ParameterValue(value));
}

// An unknown name is no error, and a group that loses its last parameter stays and is still
// written.
void SetFileParser::RemoveParameter(const QString& name)
{
    if (name.isEmpty())
        return;
    for (ParameterGroup& group : m_groups) {
        std::vector<Parameter>& parameters = group.parameters.parameters;
        parameters.erase(std::remove_if(parameters.begin(), parameters.end(),
                                        [&](const Parameter& parameter) { return parameter.name == name; }),
                         parameters.end());
    }
    // Set whenever there is a group, matched or not; with no groups the flag is left alone, so
    // this call by itself does not make the destructor create a file.
    if (!m_groups.empty())
        m_modified = true;
}

// Built from m_comment and m_groups alone, so lines that Parse did not recognise are gone after a
// save. A group A with x = 1 gives "#GROUP A", "x = 1;" and a blank line.
QString SetFileParser::Text() const
{
    QString text = QStringLiteral("// ") + m_comment + QStringLiteral("\n\n");
    for (const ParameterGroup& group : m_groups) {
        text += GroupTag + u' ' + group.name + u'\n';
        for (const Parameter& parameter : group.parameters.parameters)
            text += parameter.name + QStringLiteral(" = ") + ValueText(parameter.value) + QStringLiteral(";\n");
        text += u'\n';
    }
    return text;
}

void SetFileParser::Write(QTextStream& stream)
{
    stream << Text();
    stream.flush();
    // Clearing the flag also keeps the destructor from saving to m_path afterwards.
    m_modified = false;
}

bool SetFileParser::Write()
{
    if (m_path.isEmpty())
        return false;
    if (!RTE::FileSystem::SaveBytes(m_path, Text().toUtf8()))
        return false;
    // Reached only after a successful save, so the destructor tries once more after a failed one.
    m_modified = false;
    return true;
}

} // namespace SetApi
