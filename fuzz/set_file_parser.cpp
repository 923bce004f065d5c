// libFuzzer target: the ".set" parser. Whatever the bytes, reading throws nothing, and the text
// written from what was read reads back to the same text: a second write changes nothing. Only
// parameter names that end in a word character are sure to read back as parameter lines; other
// inputs are read and written without the comparison. A difference stops the run.
#include "Cohort/SetFileParser.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray Rewritten(const QByteArray& bytes)
{
    QByteArray input = bytes;
    QTextStream in(&input, QIODevice::ReadOnly);
    SetApi::SetFileParser parser(in);
    QByteArray output;
    QTextStream out(&output, QIODevice::WriteOnly);
    parser.Write(out);
    return output;
}

// The name of a parameter line is its text before the first "=", trimmed.
bool NamesEndInWordCharacters(const QByteArray& written)
{
    const QList<QByteArray> lines = written.split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty() || line.startsWith("#GROUP"))
            continue;
        const QString name = QString::fromUtf8(line.left(line.indexOf('='))).trimmed();
        if (name.isEmpty())
            return false;
        const char16_t last = name.back().unicode();
        if (!((last >= u'0' && last <= u'9') || (last >= u'a' && last <= u'z') || (last >= u'A' && last <= u'Z') ||
              last == u'_'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (std::size_t(1) << 18))
        return 0;
    const QByteArray first = Rewritten(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray second = Rewritten(first);
    if (NamesEndInWordCharacters(first) && second != first)
        std::abort();
    return 0;
}
