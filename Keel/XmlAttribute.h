#pragma once

#include <QString>

#include <utility>

namespace Common {

// One attribute of an XML element: a name and a value.
struct XmlAttribute
{
    XmlAttribute() = default;
    XmlAttribute(QString attributeName, QString attributeValue)
        : name(std::move(attributeName)), value(std::move(attributeValue))
    {
    }

    bool operator==(const XmlAttribute& other) const { return name == other.name && value == other.value; }
    bool operator!=(const XmlAttribute& other) const { return !(*this == other); }

    QString name;
    QString value;
};

} // namespace Common
