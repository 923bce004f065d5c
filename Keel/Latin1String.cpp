/*
 * Narrows Qt text to a byte string by way of a temporary Latin-1 array.
 */
#include "Keel/Latin1String.h"

#include <QByteArray>

namespace RTE::String {

std::string ToLatin1String(const QString& text)
{
    const QByteArray latin1 = text.toLatin1();
    return std::string(latin1.constData());
}

} // namespace RTE::String
