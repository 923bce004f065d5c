#pragma once

#include "Keel/XmlNode.h"

#include <QFileInfo>
#include <QString>

#include <pugixml.hpp>

#include <optional>
#include <vector>

namespace Common {

// An XML document built, queried with XPath and printed with Qt strings (UTF-8 inside).
class XmlDocument
{
public:
    XmlDocument();
    XmlDocument(XmlDocument&& other) noexcept;
    XmlDocument& operator=(XmlDocument&& other) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
    ~XmlDocument();

    bool isValid() const { return m_valid; }
    const pugi::xml_document& getPugiXmlDoc() const { return m_document; }

    XmlNode createRootNode(const QString& name);

    // Invalid when the text does not parse or nests deeper than MvPugi::maximumNesting.
    static XmlDocument loadFromFile(const QString& path);
    static XmlDocument loadFromString(const QString& text);

    // Throw pugi::xpath_exception for a query that does not compile.
    std::optional<XmlNode> selectNode(const QString& xpath) const;
    std::vector<XmlNode> selectNodeList(const QString& xpath) const;

    QString toString() const;

    static std::optional<QString> getValueFrom(const QFileInfo& file, const QString& xpath);
    static std::optional<QString> getValueFrom(const QString& content, const QString& xpath);

private:
    static std::optional<QString> firstValue(const pugi::xml_document& document, const QString& xpath);

    pugi::xml_document m_document;
    bool m_valid = false;
};

} // namespace Common
