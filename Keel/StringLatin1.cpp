/*
 * Converts Qt text to Latin-1 bytes, either as a std::string that ends before the first NUL or
 * written to a stream at full length.
 */
#include "Keel/StringLatin1.h"

#include <QByteArray>

namespace RTE::String {

std::string ToLatin1String(const QString& text)
{
    const QByteArray latin1 = text.toLatin1();
    return std::string(latin1.constData());
}

std::ostream& WriteLatin1(std::ostream& stream, const QString& text)
{
    const QByteArray latin1 = text.toLatin1();
    return stream.write(latin1.constData(), std::streamsize(latin1.size()));
}

} // namespace RTE::String
