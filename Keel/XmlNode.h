#pragma once

#include "Keel/XmlAttribute.h"

#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace Common {

// A handle onto one element of an XmlDocument; valid only while the document lives.
class XmlNode
{
public:
    XmlNode();
    explicit XmlNode(const pugi::xml_node& node);
    XmlNode(const XmlNode& other);
    XmlNode(XmlNode&& other) noexcept;
    XmlNode& operator=(const XmlNode& other);
    XmlNode& operator=(XmlNode&& other) noexcept;
    ~XmlNode();

    explicit operator bool() const;
    const pugi::xml_node& getPugiXmlNode() const;

    XmlNode appendChild(const QString& name);
    // Appends a deep copy of a node of any document and returns the copy.
    XmlNode appendChild(XmlNode other);

    QString getNodeName() const;
    std::vector<QString> getAllAttributeNames() const;
    std::optional<QString> getAttributeValue(const QString& name) const;
    std::optional<QString> getValue() const;

    void setAttribute(const XmlAttribute& attribute);
    void setAttribute(const QString& name, const QString& value);
    void removeAttribute(const XmlAttribute& attribute);
    void setValue(const QString& text);

private:
    std::unique_ptr<pugi::xml_node> m_node;
};

} // namespace Common
