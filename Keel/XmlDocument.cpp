/*
 * Builds, loads, queries and prints an XML tree held by pugixml, converting between Qt strings and
 * UTF-8 at each call. The nodes it hands out are handles into that tree, so the document has to
 * outlive them. Loading reports failure through isValid(), whereas the getValueFrom() functions
 * parse a temporary document and return just a string.
 */
#include "Keel/XmlDocument.h"

#include "Keel/Exception.h"
#include "Keel/MvPugi.h"
#include "Keel/PugiXmlWriters.h"

namespace Common {

XmlDocument::XmlDocument()
{
    // Appended first so that it stands before the root element. The document still counts as
    // invalid until createRootNode() is called.
    pugi::xml_node declaration = m_document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
}

XmlDocument::XmlDocument(XmlDocument&& other) noexcept
    : m_document(std::move(other.m_document)), m_valid(other.m_valid)
{
}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept
{
    m_document = std::move(other.m_document);
    m_valid = other.m_valid;
    return *this;
}

XmlDocument::~XmlDocument() = default;

XmlNode XmlDocument::createRootNode(const QString& name)
{
    if (name.isEmpty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("The name of the root node must not be empty"));
    m_valid = true;
    // Each call appends another top-level element, so a well-formed document allows just one call.
    return XmlNode(m_document.append_child(name.toUtf8().constData()));
}

XmlDocument XmlDocument::loadFromFile(const QString& path)
{
    XmlDocument document;
    document.m_valid = bool(MvPugi::loadFromFile(document.m_document, path));
    return document;
}

XmlDocument XmlDocument::loadFromString(const QString& text)
{
    XmlDocument document;
    document.m_valid = bool(MvPugi::loadString(document.m_document, text.toUtf8().constData()));
    return document;
}

std::optional<XmlNode> XmlDocument::selectNode(const QString& xpath) const
{
    const pugi::xpath_node selected = m_document.select_node(xpath.toUtf8().constData());
    // A query that selects an attribute, such as "//item/@id", has no node and gives nothing here.
    if (!selected.node())
        return std::nullopt;
    return XmlNode(selected.node());
}

std::vector<XmlNode> XmlDocument::selectNodeList(const QString& xpath) const
{
    pugi::xpath_node_set selected = m_document.select_nodes(xpath.toUtf8().constData());
    // XPath results come in no guaranteed order; sorting puts them in document order.
    selected.sort();
    std::vector<XmlNode> nodes;
    nodes.reserve(selected.size());
    // An attribute match becomes an empty XmlNode, which tests false.
    for (const pugi::xpath_node& item : selected)
        nodes.emplace_back(item.node());
    return nodes;
}

QString XmlDocument::toString() const
{
    Storage::Private::PugiXmlWriterToQString writer;
    // pugixml adds a default declaration if the tree has none.
    m_document.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    return std::move(writer).text().trimmed();
}

std::optional<QString> XmlDocument::firstValue(const pugi::xml_document& document, const QString& xpath)
{
    const pugi::xpath_node selected = document.select_node(xpath.toUtf8().constData());
    // For <a id="7">x</a>, "/a/@id" gives "7" and "/a" gives "x". A matched element without text
    // gives an empty string, not nullopt.
    if (selected.attribute())
        return QString::fromUtf8(selected.attribute().value());
    if (selected.node())
        return QString::fromUtf8(selected.node().text().get());
    return std::nullopt;
}

std::optional<QString> XmlDocument::getValueFrom(const QFileInfo& file, const QString& xpath)
{
    // A missing file, unparsable text and a query without a match all return nullopt; a malformed
    // query throws.
    if (!file.exists())
        return std::nullopt;
    pugi::xml_document document;
    if (!MvPugi::loadFromFile(document, file.filePath()))
        return std::nullopt;
    return firstValue(document, xpath);
}

// A path passed as a QString ends up here and is parsed as XML text; wrap it in a QFileInfo to
// read the file.
std::optional<QString> XmlDocument::getValueFrom(const QString& content, const QString& xpath)
{
    pugi::xml_document document;
    if (!MvPugi::loadString(document, content.toUtf8().constData()))
        return std::nullopt;
    return firstValue(document, xpath);
}

} // namespace Common
