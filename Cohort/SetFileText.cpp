/*
 * Converts between the bytes of a ".set" file and the parameter nodes of a C_DataSetParameter.
 * read takes keys from every line, whatever its group, sets the nodes that exist and appends the
 * others. write puts out a header, the Sets group with a line for each node, and a tail given by
 * the caller. keptText collects the lines outside the Sets group in a form that can stand as such
 * a tail. read and keptText find keys through the same ParseLine, and write and keptText share
 * keyLine.
 */
#include "Cohort/SetFileText.h"

#include "Cohort/C_DataSetParameter.h"

#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/Parameter/C_Category.h"
#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_Text.h"
#include "Keel/Parameter/C_Tree.h"
#include "Stratum/CNumberText.h"

#include <QHash>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

namespace SetApi::Private {

namespace {

const QByteArray GroupMarker = QByteArrayLiteral("#GROUP");
const QByteArray SetsGroup = QByteArrayLiteral("Sets");

// A number at the start of a plain value as C's atof reads it, decimal forms only.
struct PlainNumber
{
    double value = 0.0;
    // The number has a fraction or an exponent: a new key holding it is a double key.
    bool fractional = false;
};

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "12.5mm" gives 12.5 and fractional, "0x10" gives 0, and a text that starts with no number gives
// 0 and not fractional.
PlainNumber ReadPlainNumber(const QByteArray& text)
{
    const char* p = text.constData();
    const char* const end = p + text.size();
    while (p != end && IsCSpace(*p))
        ++p;
    const char* const start = p;
    if (p != end && (*p == '+' || *p == '-'))
        ++p;
    bool digits = false;
    for (; p != end && IsDigit(*p); ++p)
        digits = true;
    PlainNumber number;
    if (p != end && *p == '.') {
        ++p;
        number.fractional = true;
        for (; p != end && IsDigit(*p); ++p)
            digits = true;
    }
    if (!digits)
        return PlainNumber{};
    if (p != end && (*p == 'e' || *p == 'E')) {
        // q looks ahead and p follows only when a digit is found, so "3e" and "3em" read as 3 with
        // no exponent.
        const char* q = p + 1;
        if (q != end && (*q == '+' || *q == '-'))
            ++q;
        if (q != end && IsDigit(*q)) {
            for (p = q; p != end && IsDigit(*p); ++p) {
            }
            number.fractional = true;
        }
    }
    // The C locale's own reading, independent of the process locale: overflow gives infinity.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // Only the scanned characters go to strtod_l, which would otherwise also take forms such as
    // hexadecimal or "inf".
    const std::string digitsText(start, p);
    number.value = strtod_l(digitsText.c_str(), nullptr, cLocale);
    return number;
}

bool ReadsBack(const std::string& text, double value)
{
    double back = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    return result.ec == std::errc() && back == value;
}

std::string NumberText(double value, std::chars_format format, int precision)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return std::string(buffer, result.ptr);
}

// Calls line(view) for every line of the bytes, the line end ("\n" or "\r\n") removed.
template <class Line>
void ForEachLine(const QByteArray& bytes, Line line)
{
    // Each line is passed twice, without its end and with it: "a\r\nb" gives "a" with "a\r\n",
    // then "b" with "b". Both views point into bytes and must not outlive it.
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', begin);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        else if (end > begin && bytes.at(end - 1) == '\r')
            --end;
        line(QByteArrayView(bytes.constData() + begin, end - begin),
             QByteArrayView(bytes.constData() + begin, next - begin));
        begin = next;
    }
}

// One "key = value;" line of the file.
struct KeyLine
{
    QString key;
    QString value;
    bool isString = false;
};

// Changes parsed even on some lines it turns down, so callers may read it only after true. SetName
// = "A"; gives the key SetName, the value A and isString true.
bool ParseLine(const QString& line, KeyLine& parsed)
{
    if (line.isEmpty() || line.front() == u'#' || line.front() == u'/')
        return false;
    const qsizetype blank = line.indexOf(u' ');
    parsed.key = blank < 0 ? line : line.left(blank);
    if (!parsed.key.startsWith(QStringLiteral("Set")) && parsed.key != QStringLiteral("bpInfoString"))
        return false;
    const qsizetype equals = line.indexOf(u'=');
    // The last semicolon, so that one inside a quoted text does not end the value.
    const qsizetype semicolon = line.lastIndexOf(u';');
    if (equals < 0 || semicolon < 0)
        return false;
    qsizetype begin = equals + 1;
    qsizetype end = semicolon;
    while (begin < end && line.at(begin) == u' ')
        ++begin;
    while (end > begin && line.at(end - 1) == u' ')
        --end;
    QStringView value = begin < end ? QStringView(line).mid(begin, end - begin) : QStringView();
    if (value.startsWith(u'"'))
        value = value.mid(1);
    parsed.isString = value.endsWith(u'"');
    if (parsed.isString) {
        value.chop(1);
        parsed.value = SetFileText::unescape(value);
    } else {
        parsed.value = value.toString();
    }
    return true;
}

} // namespace

std::shared_ptr<RTE::Parameter::C_Text> SetFileText::textNode(const QString& name, const QString& value)
{
    return RTE::Parameter::CreateText(name, name, QString(), RTE::Parameter::ReadWrite, value,
                                      RTE::Parameter::C_Text::EditorLineEdit);
}

std::shared_ptr<RTE::Parameter::C_Integer> SetFileText::integerNode(const QString& name, int value)
{
    return RTE::Parameter::CreateInteger(name, name, QString(), RTE::Parameter::ReadWrite, value, INT_MIN, INT_MAX,
                                         RTE::Parameter::C_Integer::EditorSpinBox);
}

std::shared_ptr<RTE::Parameter::C_Double> SetFileText::doubleNode(const QString& name, double value)
{
    // lowest(), not min(), which for a double is the smallest positive normal number.
    return RTE::Parameter::CreateDouble(name, name, QString(), RTE::Parameter::ReadWrite, value,
                                        std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
                                        RTE::Parameter::C_Double::EditorSpinBox, 2);
}

QString SetFileText::escape(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        bool replaced = false;
        for (const auto& [character, letter] : EscapeTable) {
            if (c == character) {
                escaped += u'\\';
                escaped += QChar(letter);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            escaped += c;
    }
    return escaped;
}

QString SetFileText::unescape(QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\\') {
            plain += text.at(i);
            continue;
        }
        // Steps onto the letter after the backslash; a backslash at the very end has none and is
        // dropped. A letter missing from EscapeTable is dropped with its backslash.
        if (++i == text.size())
            break;
        for (const auto& [character, letter] : EscapeTable) {
            if (text.at(i) == letter) {
                plain += QChar(character);
                break;
            }
        }
    }
    return plain;
}

QByteArray SetFileText::doubleText(double value)
{
    // "%g" as it always was wherever that reads back equal, more digits where it does not.
    std::string text;
    for (int precision = 6; precision <= 17; ++precision) {
        text = NumberText(value, std::chars_format::general, precision);
        if (ReadsBack(text, value))
            break;
    }
    // Digits alone beyond the int range would read back as a new key clamped to an int.
    const bool integral = text.find_first_of(".e") == std::string::npos;
    // 1234567890123 comes out of the loop above as 13 bare digits and is rewritten as
    // 1.234567890123e+12, whose dot and exponent make ReadPlainNumber report it as fractional.
    if (integral && (value < INT_MIN || value > INT_MAX)) {
        for (int precision = 0; precision <= 16; ++precision) {
            text = NumberText(value, std::chars_format::scientific, precision);
            if (ReadsBack(text, value))
                break;
        }
    }
    return QByteArray::fromStdString(text);
}

void SetFileText::read(const QByteArray& bytes, C_DataSetParameter& parameters)
{
    // One look-up table for the whole file, and new keys appended in one step, so that the
    // read stays linear however many keys the file holds.
    QHash<QString, std::shared_ptr<RTE::Parameter::C_Node>> nodes;
    for (const auto& child : parameters.m_tree->GetChildList())
        nodes.insert(child->GetName(), child);
    // New nodes go into nodes as well as added, so a key that comes again finds its first node: a
    // later line of the same kind sets the value, and the key is appended once.
    std::vector<std::shared_ptr<RTE::Parameter::C_Node>> added;
    KeyLine line;
    ForEachLine(bytes, [&](QByteArrayView content, QByteArrayView) {
        if (!ParseLine(QString::fromUtf8(content), line))
            return;
        const auto found = nodes.constFind(line.key);
        const std::shared_ptr<RTE::Parameter::C_Node> node = found == nodes.constEnd() ? nullptr : *found;
        // A quoted value sets a text node or creates one; a node of another kind keeps its value.
        if (line.isString) {
            if (const auto text = std::dynamic_pointer_cast<RTE::Parameter::C_Text>(node))
                text->SetValue(line.value);
            else if (!node)
                added.push_back(nodes.insert(line.key, textNode(line.key, line.value)).value());
            return;
        }
        const QByteArray plain = line.value.toLatin1();
        if (!node) {
            // The text picks the kind of a new key: "5" makes an integer, "5.0" a double. A double
            // that overflows, such as 1e999, creates no node.
            const PlainNumber number = ReadPlainNumber(plain);
            if (!number.fractional)
                added.push_back(
                    nodes.insert(line.key, integerNode(line.key, BufferApi::Private::ReadInteger(plain))).value());
            else if (std::isfinite(number.value))
                added.push_back(nodes.insert(line.key, doubleNode(line.key, number.value)).value());
        } else if (const auto number = std::dynamic_pointer_cast<RTE::Parameter::C_Double>(node)) {
            const double value = ReadPlainNumber(plain).value;
            if (std::isfinite(value))
                number->SetValue(value);
        } else if (const auto integer = std::dynamic_pointer_cast<RTE::Parameter::C_Integer>(node)) {
            integer->SetValue(BufferApi::Private::ReadInteger(plain));
        }
    });
    // Existing nodes were set in place, so without new keys the tree needs no rebuild.
    if (added.empty())
        return;
    // Old children come first, so that new keys follow them in file order; the tree takes the
    // whole list in a single call.
    auto children = parameters.m_tree->GetChildList();
    children.insert(children.end(), added.begin(), added.end());
    const auto all = RTE::Parameter::CreateCategory(QString(), QString(), QString());
    all->SetChildList(children);
    parameters.m_tree->CopyFromCategory(all);
}

QByteArray SetFileText::write(const QString& path, const C_DataSetParameter& parameters, const QByteArray& tail)
{
    // ParseLine passes over lines that start with "/" or "#", so neither this header nor the group
    // line is read as a key.
    QByteArray text = QByteArrayLiteral("// set file <") + RTE::FileSystem::PlaceOf(path).toUtf8()
                      + QByteArrayLiteral("> created by NoRix\n\n")
                      + GroupMarker + ' ' + SetsGroup + '\n';
    for (const auto& child : parameters.m_tree->GetChildList())
        text += keyLine(*child) + '\n';
    // The blank line ends the Sets group: keptText drops lines up to it and keeps those of the
    // tail.
    if (!tail.isEmpty())
        text += '\n' + tail;
    return text;
}

// Quotes mark a text for ParseLine, so the text 12 is written "12" and stays apart from the
// integer 12. A node of any other kind is written as 0.
QByteArray SetFileText::keyLine(const RTE::Parameter::C_Node& node)
{
    QByteArray line = node.GetName().toUtf8() + QByteArrayLiteral(" = ");
    if (const auto* string = dynamic_cast<const RTE::Parameter::C_Text*>(&node))
        line += '"' + escape(string->GetValue()).toUtf8() + '"';
    else if (const auto* number = dynamic_cast<const RTE::Parameter::C_Double*>(&node))
        line += doubleText(number->GetValue());
    else if (const auto* integer = dynamic_cast<const RTE::Parameter::C_Integer*>(&node))
        line += QByteArray::number(static_cast<int>(integer->GetValue()));
    else
        line += '0';
    return line + ';';
}

// Nothing before the first group marker is kept, as write makes its own header. "#GROUP Sets" and
// its lines go too, up to the first empty line, while other groups stay with their marker. A
// header, a Sets group, an empty line and "#GROUP Other" with its lines thus leave just the last
// group.
QByteArray SetFileText::keptText(const QByteArray& bytes, const C_DataSetParameter& parameters)
{
    QHash<QString, std::shared_ptr<RTE::Parameter::C_Node>> nodes;
    for (const auto& child : parameters.m_tree->GetChildList())
        nodes.insert(child->GetName(), child);
    QByteArray kept;
    bool inGroups = false;
    bool inSets = false;
    KeyLine parsed;
    auto keep = [&](QByteArrayView line, QByteArrayView whole) {
        // The reader takes a key from every line: one of the store's keys is kept with the store's value.
        const auto node = ParseLine(QString::fromUtf8(line), parsed) ? nodes.value(parsed.key) : nullptr;
        // What whole has beyond line is the original line end, so "\r\n" stays as it was. Since
        // read lets a later line win, an old value kept here would override the one in the Sets
        // group.
        if (node)
            kept += keyLine(*node) + whole.sliced(line.size()).toByteArray();
        else
            kept += whole;
    };
    ForEachLine(bytes, [&](QByteArrayView line, QByteArrayView whole) {
        if (line.startsWith(GroupMarker)) {
            inGroups = true;
            // The name must match exactly after trimming: "#GROUP Sets2" is another group and is
            // kept.
            inSets = line.sliced(GroupMarker.size()).trimmed() == SetsGroup;
            if (!inSets)
                kept += whole;
        } else if (inSets) {
            // The empty line itself is dropped; lines after it are kept even when no new marker
            // comes first.
            inSets = !line.isEmpty();
        } else if (inGroups) {
            keep(line, whole);
        }
    });
    return kept;
}

} // namespace SetApi::Private
