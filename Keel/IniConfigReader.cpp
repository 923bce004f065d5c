#include "Keel/IniConfigReader.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace RTE {

namespace {

// The INI form of Qt's settings store, read as texts. The store itself would turn a value
// written as "@Variant(...)" or "@DateTime(...)" into an object of any type through its binary
// stream, with sizes taken from the file; such values read as empty texts here instead.

// Between lines only these count as blank; form feeds and vertical tabs belong to a line.
bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

bool IsHexDigit(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    return (ch | 0x20) - 'a' + 10;
}

struct Line
{
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;
};

// The next logical line from `position` on: blank lines and comment lines (";") are passed
// over; a ";" after content ends the line; quotes and backslashes carry it over line ends.
bool NextLine(QByteArrayView data, qsizetype& position, Line& line)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = position;
    while (line.start < size && IsSpace(data[line.start]))
        ++line.start;
    qsizetype i = line.start;
    while (i < size) {
        const char ch = data[i++];
        if (ch == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            if (i == line.start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && IsSpace(data[i]))
                    ++i;
                line.start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    position = i;
    line.length = i - line.start;
    return line.length > 0;
}

// A key or section name: "%XX" and "%UXXXX" give that character (the digits read as the store
// reads them, Qt's parsing of an unsigned number in base 16), "\" separates groups.
QString UnescapedKey(QByteArrayView key)
{
    QString result;
    qsizetype i = 0;
    const qsizetype size = key.size();
    while (i < size) {
        const char ch = key[i];
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == size - 1) {
            qsizetype j = i + 1;
            while (j < size && key[j] != '%' && key[j] != '\\')
                ++j;
            // As the store reads a name, a byte-order mark at its start is dropped, one
            // inside it is kept; a sequence cut off by "%" or "\" is a replacement character.
            result += i == 0 ? QString::fromUtf8(key.sliced(i, j - i))
                             : QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom
                                                                        | QStringDecoder::Flag::Stateless)(
                                   key.sliced(i, j - i));
            i = j;
            continue;
        }
        const bool wide = key[i + 1] == 'U';
        const qsizetype first = wide ? i + 2 : i + 1;
        const qsizetype digits = wide ? 4 : 2;
        bool ok = false;
        // Unsigned, as the store reads them: "-B" is no number, "+B" is.
        const ushort value = first + digits <= size ? key.sliced(first, digits).toByteArray().toUShort(&ok, 16) : 0;
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(char16_t(value));
        i = first + digits;
    }
    return result;
}

void ChopTrailingSpaces(QString& text, qsizetype limit)
{
    qsizetype n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

// A value: quotes, backslash escapes (C's, "\x" hexadecimal, octal), and commas outside quotes,
// which make a list of it. Returns whether it is a list.
bool UnescapedValue(QByteArrayView text, QString& value, QStringList& list)
{
    static constexpr char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                          {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    // One decoder for the whole value: a sequence cut off at its end is dropped, as the store does.
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    const qsizetype size = text.size();
    const auto skipSpaces = [&] {
        while (i < size && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    skipSpaces();
    qsizetype chopLimit = 0;
    while (i < size) {
        const char ch = text[i];
        if (ch == '\\') {
            ++i;
            if (i >= size)
                break;
            const char code = text[i++];
            const auto escape = std::find_if(std::begin(escapes), std::end(escapes),
                                             [code](const char(&e)[2]) { return e[0] == code; });
            if (escape != std::end(escapes)) {
                value += QLatin1Char((*escape)[1]);
            } else if (code == 'x' && i < size && IsHexDigit(text[i])) {
                char16_t number = 0;
                while (i < size && IsHexDigit(text[i]))
                    number = char16_t(number * 16 + HexValue(text[i++]));
                value += QChar(number);
            } else if (code >= '0' && code <= '7') {
                char16_t number = char16_t(code - '0');
                while (i < size && text[i] >= '0' && text[i] <= '7')
                    number = char16_t(number * 8 + (text[i++] - '0'));
                value += QChar(number);
            } else if (code == '\n' || code == '\r') {
                if (i < size && (text[i] == '\n' || text[i] == '\r') && text[i] != code)
                    ++i;
            }
            chopLimit = value.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                ChopTrailingSpaces(value, chopLimit);
            isList = true;
            list.append(value);
            value.clear();
            quoted = false;
            chopLimit = 0;
            ++i;
            skipSpaces();
        } else {
            qsizetype j = i + 1;
            while (j < size && text[j] != '\\' && text[j] != '"' && text[j] != ',')
                ++j;
            value += fromUtf8(text.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted)
        ChopTrailingSpaces(value, chopLimit);
    if (isList)
        list.append(value);
    return isList;
}

// The number of blank-separated arguments between the parentheses of "@Name(...)".
qsizetype ArgumentCount(const QString& text, qsizetype open)
{
    return text.sliced(open, text.size() - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

// A single value as text, as Qt's variant conversion gives it.
QString AsText(const QString& value)
{
    if (!value.startsWith(QLatin1Char('@')))
        return value;
    if (value.endsWith(QLatin1Char(')'))) {
        if (value.startsWith(QLatin1String("@ByteArray(")))
            return QString::fromUtf8(value.sliced(11).chopped(1).toLatin1());
        if (value.startsWith(QLatin1String("@String(")))
            return value.sliced(8).chopped(1);
        // Binary objects of any type: not read (see above).
        if (value.startsWith(QLatin1String("@Variant(")) || value.startsWith(QLatin1String("@DateTime(")))
            return QString();
        // Rectangles, sizes and points have no text form.
        if (value.startsWith(QLatin1String("@Rect(")) && ArgumentCount(value, 6) == 4)
            return QString();
        if ((value.startsWith(QLatin1String("@Size(")) && ArgumentCount(value, 6) == 2)
            || (value.startsWith(QLatin1String("@Point(")) && ArgumentCount(value, 7) == 2))
            return QString();
        if (value == QLatin1String("@Invalid()"))
            return QString();
    }
    if (value.startsWith(QLatin1String("@@")))
        return value.sliced(1);
    return value;
}

} // namespace

IniConfigReader::IniConfigReader(const QString& path) : m_file(path)
{
    if (m_file.exists())
        readData();
}

IniConfigReader::IniConfigReader(IniConfigReader&& other) noexcept
    : m_file(other.m_file), m_sections(std::move(other.m_sections))
{
    other.m_sections.clear();
}

IniConfigReader& IniConfigReader::operator=(IniConfigReader&& other) noexcept
{
    if (this != &other) {
        m_file = other.m_file;
        m_sections = std::move(other.m_sections);
        other.m_sections.clear();
    }
    return *this;
}

void IniConfigReader::readData()
{
    QFile file(m_file.absoluteFilePath());
    if (!FileSystem::OpenToRead(file))
        return;
    const QByteArray content = file.readAll();
    QByteArrayView data(content);
    // The store looks for sections behind a byte-order mark at the file's start, but reads the
    // keys before the first section from the file's start: a key on the first line holds the
    // mark, and decoding drops only one mark at a key's start.
    const qsizetype mark = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    data = data.sliced(mark);
    qsizetype firstLine = 0;
    while (firstLine < data.size() && (data[firstLine] == ' ' || data[firstLine] == '\t'))
        ++firstLine;

    // Every key with its groups, as "group/key", in the store's order.
    std::map<QString, QString> values;
    QString section;
    qsizetype position = 0;
    Line line;
    while (NextLine(data, position, line)) {
        const QByteArrayView text = data.sliced(line.start, line.length);
        if (text.startsWith('[')) {
            const qsizetype close = text.indexOf(']');
            const QByteArrayView name = text.sliced(1, (close == -1 ? text.size() : close) - 1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.sliced(1)) + QLatin1Char('/');
            else
                section = UnescapedKey(name) + QLatin1Char('/');
            continue;
        }
        if (line.equals == -1)
            continue;
        // An empty key in a section stays, as the store keeps it.
        const QByteArrayView keyText = mark && line.start == firstLine
                                         ? QByteArrayView(content).first(mark + line.equals)
                                         : text.first(line.equals - line.start);
        const QString key = section + UnescapedKey(keyText.trimmed());
        QString value;
        QStringList list;
        // A list has no text form.
        values[key] = UnescapedValue(text.sliced(line.equals - line.start + 1), value, list) ? QString() : AsText(value);
    }

    // The groups of the top level, each with its own keys; nested groups are not visited.
    std::map<QString, std::map<QString, QString>> groups;
    for (const auto& [key, value] : values) {
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        auto& pairs = groups[key.first(slash)];
        const QString rest = key.sliced(slash + 1);
        // The store answers nothing for an empty key.
        if (!rest.contains(QLatin1Char('/')))
            pairs[rest] = rest.isEmpty() ? QString() : value;
    }
    // A group without a name (from "[]" or a key that begins with "/") is the top level itself
    // to the store: its keys are those outside every group.
    if (const auto unnamed = groups.find(QString()); unnamed != groups.end()) {
        unnamed->second.clear();
        for (const auto& [key, value] : values) {
            if (!key.contains(QLatin1Char('/')))
                unnamed->second[key] = key.isEmpty() ? QString() : value;
        }
    }
    for (auto& [name, pairs] : groups)
        m_sections.emplace_back(name, std::move(pairs));
}

std::vector<QString> IniConfigReader::getSections() const
{
    std::vector<QString> names;
    names.reserve(m_sections.size());
    for (const Section& section : m_sections)
        names.push_back(section.first);
    return names;
}

bool IniConfigReader::hasSection(const QString& name) const
{
    return std::any_of(m_sections.begin(), m_sections.end(),
                       [&](const Section& section) { return section.first == name; });
}

std::map<QString, QString> IniConfigReader::getKeyValuesOfSection(const QString& name) const
{
    const auto found = std::find_if(m_sections.begin(), m_sections.end(),
                                    [&](const Section& section) { return section.first == name; });
    return found == m_sections.end() ? std::map<QString, QString>() : found->second;
}

} // namespace RTE
