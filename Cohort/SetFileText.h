#pragma once

// The light form of a ".set" file, the one rule for writer and reader alike:
//   "// set file <path> created by NoRix", an empty line, "#GROUP Sets", then one line
//   "key = value;" per key in store order, LF line ends; optionally an empty line and further
//   text. Strings are quoted with the six escapes of EscapeTable, ints are decimal, doubles the
//   shortest "%g" text that reads back equal. The reader takes "Set..." and "bpInfoString" keys
//   from every line of any ".set" file.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace RTE::Parameter {
class C_Node;
class C_Double;
class C_Integer;
class C_Text;
} // namespace RTE::Parameter

namespace SetApi {

class C_DataSetParameter;

namespace Private {

// Character and the letter behind the backslash that stands for it.
constexpr std::array<std::pair<char16_t, char16_t>, 6> EscapeTable = {{
    {u'\t', u't'},
    {u'\n', u'n'},
    {u'\f', u'f'},
    {u'\r', u'r'},
    {u'"', u'"'},
    {u'\\', u'\\'},
}};

class SetFileText
{
public:
    // The three kinds of key, as the store creates them.
    static std::shared_ptr<RTE::Parameter::C_Text> textNode(const QString& name, const QString& value);
    static std::shared_ptr<RTE::Parameter::C_Integer> integerNode(const QString& name, int value);
    static std::shared_ptr<RTE::Parameter::C_Double> doubleNode(const QString& name, double value);

    static QString escape(const QString& text);
    // An unknown escape is dropped with its character, a backslash at the end alone.
    static QString unescape(QStringView text);
    static QByteArray doubleText(double value);

    // Adds the keys of the file's bytes to the store or changes existing ones, in time linear
    // in the bytes and the store; lines that cannot be read are passed over.
    static void read(const QByteArray& bytes, C_DataSetParameter& parameters);
    // The whole file for the store; a non-empty tail follows an empty line, as it is. The header
    // names the file as its user knows it: a set made in a part is named by its own path.
    static QByteArray write(const QString& path, const C_DataSetParameter& parameters, const QByteArray& tail);
    // "key = value;" of one key of the store.
    static QByteArray keyLine(const RTE::Parameter::C_Node& node);
    // What a rewrite for the store keeps of an existing file: every group but "Sets" and any text
    // after the "Sets" group, byte for byte, but that a line the reader takes for one of the
    // store's keys holds the store's value; the header before the first group is dropped. The
    // "Sets" group ends at an empty line or the next group line.
    static QByteArray keptText(const QByteArray& bytes, const C_DataSetParameter& parameters);
};

// While it lives, a ".set" file that its thread reads through C_SetUtilities::ReadSetGroupVariables
// comes from the disk once: the set factory reads it to learn the set's kind, and the kind's open
// function gets the same bytes, of the same set.
class SetFileReadOnce
{
public:
    explicit SetFileReadOnce(const QString& file);
    ~SetFileReadOnce();
    SetFileReadOnce(const SetFileReadOnce&) = delete;
    SetFileReadOnce& operator=(const SetFileReadOnce&) = delete;

    // The bytes of the file: those read before within the innermost scope of that file, or what
    // `read` gives, kept for the next read when it gave any.
    template <class Read>
    static std::optional<QByteArray> bytesOf(const QString& file, Read&& read)
    {
        SetFileReadOnce* scope = of(file);
        if (scope != nullptr && scope->m_bytes)
            return scope->m_bytes;
        std::optional<QByteArray> bytes = read();
        if (scope != nullptr)
            scope->m_bytes = bytes;
        return bytes;
    }

private:
    static SetFileReadOnce* of(const QString& file);

    QString m_file;
    std::optional<QByteArray> m_bytes;
    SetFileReadOnce* m_outer;
};

} // namespace Private

} // namespace SetApi
