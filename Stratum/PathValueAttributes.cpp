/*
 * Turns name=value parts of a path into prefixed buffer attributes, and copies the process's
 * system attributes to a buffer. The parser fills a map first, and the buffer overload then stores
 * its entries as strings.
 */
#include "Stratum/PathValueAttributes.h"

#include "Keel/AttributeNames.h"
#include "Keel/SystemAttributes.h"
#include "Stratum/BufferAndFrameAttributes.h"

namespace BufferApi {

namespace {

// Attribute names are 8-bit; UTF-8 keeps every character of the text.
std::string ToName(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

std::map<std::string, QString> CreateAttributesFromPathValues(QString path, bool removeExtension)
{
    // Separators become underscores first, so folder borders end names and values just as
    // underscores do.
    path.replace(QLatin1Char('/'), QLatin1Char('_'));
    path.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (removeExtension) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            path.truncate(dot);
    }
    const std::string& prefix = Attr::pathValuePrefix;
    std::map<std::string, QString> values;
    const qsizetype length = path.size();
    qsizetype i = 0;
    while (i < length) {
        const qsizetype equals = path.indexOf(QLatin1Char('='), i);
        if (equals < 0)
            break;
        // Walks back from the equals sign to the nearest '.', '_' or ':', or to the start of the
        // text; the name begins right after it.
        qsizetype start = equals - 1;
        while (start >= 0 && path[start] != QLatin1Char('.') && path[start] != QLatin1Char('_')
               && path[start] != QLatin1Char(':'))
            --start;
        const QString name = path.mid(start + 1, equals - start - 1);
        // Only an underscore ends a value, so a=b=c_d=1 gives a the value "b=c" and d the value
        // "1".
        qsizetype end = path.indexOf(QLatin1Char('_'), equals + 1);
        if (end < 0)
            end = length;
        values[prefix + ToName(name)] = path.mid(equals + 1, end - equals - 1);
        i = end;
    }
    return values;
}

int CreateAttributesFromPathValues(I_Buffer* buffer, QString path, bool removeExtension)
{
    if (!buffer || path.size() < 2)
        return 0;
    const std::map<std::string, QString> values = CreateAttributesFromPathValues(std::move(path), removeExtension);
    C_BufferAttributes attributes(buffer);
    for (const auto& [name, value] : values)
        attributes.SetString(name, value);
    // Counts distinct names: T=1_T=2 stores one attribute, with value 2, and returns 1.
    return int(values.size());
}

namespace SystemAttributes {

void ApplyToBuffer(I_Buffer& buffer)
{
    C_BufferAttributes attributes(&buffer);
    for (const auto& [name, value] : SetApi::SystemAttributes::Get())
        attributes.SetString(ToName(name), value);
}

} // namespace SystemAttributes

} // namespace BufferApi
