/*
 * Passes the bytes of one attribute's text to the buffer library's number reader, once a presence
 * check has turned a missing name into an exception.
 */
#include "Tessera/GetTimeValueFromAttributes.h"

#include "Tessera/Attributes.h"

#include "Keel/Exception.h"
#include "Stratum/CNumberText.h"

#include <QByteArray>

namespace DataObjects {

double GetTimeValue(const Attributes& attributes, const std::string& name)
{
    // The message shows the name as Latin-1, one character per byte.
    if (!attributes.contains(name))
        RTE_THROW(RTE::Exception, QStringLiteral("Attribute with the name %1 does not exist in the attribute set.")
                                      .arg(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))));
    return BufferApi::Private::ReadNumber(QByteArray::fromStdString(attributes.attributeValue(name).value<std::string>()));
}

} // namespace DataObjects
