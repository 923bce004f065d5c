/*
 * Wraps a pugixml node handle behind Qt strings. Copying an XmlNode copies the handle, not the
 * XML, so a change made through one copy shows in the others, and the owning document must outlive
 * them all. Members reach the handle through getPugiXmlNode(), which also covers objects that were
 * moved from.
 */
#include "Keel/XmlNode.h"

#include "Keel/Exception.h"

namespace Common {

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

void verifyChildName(const QString& name)
{
    if (name.isEmpty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("The name of the child node must not be empty"));
}

} // namespace

XmlNode::XmlNode() : m_node(std::make_unique<pugi::xml_node>()) {}

XmlNode::XmlNode(const pugi::xml_node& node) : m_node(std::make_unique<pugi::xml_node>(node)) {}

XmlNode::XmlNode(const XmlNode& other) : m_node(std::make_unique<pugi::xml_node>(other.getPugiXmlNode())) {}

XmlNode::XmlNode(XmlNode&& other) noexcept = default;

XmlNode& XmlNode::operator=(const XmlNode& other)
{
    if (this != &other)
        m_node = std::make_unique<pugi::xml_node>(other.getPugiXmlNode());
    return *this;
}

XmlNode& XmlNode::operator=(XmlNode&& other) noexcept = default;

XmlNode::~XmlNode() = default;

XmlNode::operator bool() const
{
    // False both for a moved-from object, which has no handle left, and for a handle that refers
    // to no node.
    return m_node && *m_node;
}

const pugi::xml_node& XmlNode::getPugiXmlNode() const
{
    // The shared null handle lets reads on a moved-from object return empty results instead of
    // dereferencing null.
    static const pugi::xml_node none;
    return m_node ? *m_node : none;
}

XmlNode XmlNode::appendChild(const QString& name)
{
    verifyChildName(name);
    // append_child() is not const, so it runs on a temporary copy of the handle; the tree itself
    // changes.
    return XmlNode(pugi::xml_node(getPugiXmlNode()).append_child(name.toUtf8().constData()));
}

XmlNode XmlNode::appendChild(XmlNode other)
{
    verifyChildName(other.getNodeName());
    // Copies the whole subtree: the source stays where it is, and the returned node is the new
    // copy.
    return XmlNode(pugi::xml_node(getPugiXmlNode()).append_copy(other.getPugiXmlNode()));
}

QString XmlNode::getNodeName() const
{
    return text(getPugiXmlNode().name());
}

std::vector<QString> XmlNode::getAllAttributeNames() const
{
    std::vector<QString> names;
    for (const pugi::xml_attribute& attribute : getPugiXmlNode().attributes())
        names.push_back(text(attribute.name()));
    return names;
}

std::optional<QString> XmlNode::getAttributeValue(const QString& name) const
{
    const pugi::xml_attribute attribute = getPugiXmlNode().attribute(name.toUtf8().constData());
    // Tells a missing attribute from one with an empty value, which returns an empty string.
    if (!attribute)
        return std::nullopt;
    return text(attribute.value());
}

std::optional<QString> XmlNode::getValue() const
{
    // Reads the first text child: <a>x<b/>y</a> gives "x". Empty text counts as no value.
    const QString value = text(getPugiXmlNode().text().get());
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

void XmlNode::setAttribute(const XmlAttribute& attribute)
{
    // An attribute without a name is silently ignored.
    if (!attribute.name.isEmpty())
        setAttribute(attribute.name, attribute.value);
}

void XmlNode::setAttribute(const QString& name, const QString& value)
{
    pugi::xml_node node = getPugiXmlNode();
    const QByteArray key = name.toUtf8();
    // An existing attribute is overwritten, so setting a name twice adds no duplicate.
    pugi::xml_attribute existing = node.attribute(key.constData());
    if (!existing)
        existing = node.append_attribute(key.constData());
    existing.set_value(value.toUtf8().constData());
}

void XmlNode::removeAttribute(const XmlAttribute& attribute)
{
    // Matches by name alone; the value passed in is ignored.
    pugi::xml_node(getPugiXmlNode()).remove_attribute(attribute.name.toUtf8().constData());
}

void XmlNode::setValue(const QString& value)
{
    // Replaces the first text child or adds one if there is none; child elements stay.
    pugi::xml_node(getPugiXmlNode()).text().set(value.toUtf8().constData());
}

} // namespace Common
