/*
 * Checks the XML layer on top of pugixml from both sides: documents built, queried and copied
 * through Common::XmlDocument and its node handles, and the MvPugi functions that load, save and
 * describe pugi documents. Each test that needs files makes its own QTemporaryDir, so no test
 * depends on another. Besides values, the tests pin how failure shows: an empty optional, a false
 * result or an exception, and an old file left as it was when a save fails.
 */
#include "Keel/Exception.h"
#include "Keel/MvPugi.h"
#include "Keel/XmlDocument.h"

#include "NestedXml.h"
#include "SettingsTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace xml_document_test_file {

namespace {

using namespace SettingsTest;
using Common::XmlAttribute;
using Common::XmlDocument;
using Common::XmlNode;

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(XmlDocument, NewDocumentIsTheDeclarationAlone)
{
    XmlDocument doc;
    EXPECT_FALSE(doc.isValid());
    EXPECT_EQ(doc.toString(), q(R"(<?xml version="1.0" encoding="UTF-8"?>)"));
    EXPECT_THROW(doc.createRootNode(QString()), RTE::InvalidArgumentError);
    EXPECT_FALSE(doc.isValid());
    XmlNode root = doc.createRootNode(q("Top"));
    EXPECT_TRUE(doc.isValid());
    EXPECT_TRUE(bool(root));
    EXPECT_EQ(root.getNodeName(), q("Top"));
}

TEST(XmlDocument, BuildsAndPrints)
{
    XmlDocument doc;
    XmlNode root = doc.createRootNode(q("Top"));
    root.setAttribute(q("b"), q("1"));
    root.setAttribute(XmlAttribute(q("a"), q("2")));
    root.setAttribute(XmlAttribute(QString(), q("ignored")));
    // Setting b again changes its value in place: the output keeps b before a, with 3 instead of
    // 1.
    root.setAttribute(q("b"), q("3"));
    XmlNode child = root.appendChild(q("Child"));
    child.setValue(q("text"));
    EXPECT_THROW(root.appendChild(QString()), RTE::InvalidArgumentError);
    EXPECT_THROW(root.appendChild(XmlNode()), RTE::InvalidArgumentError);
    EXPECT_EQ(doc.toString(), q("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Top b=\"3\" a=\"2\">\n\t<Child>text</Child>\n</Top>"));
    EXPECT_EQ(root.getAllAttributeNames(), std::vector<QString>({q("b"), q("a")}));
    // Removal goes by the name alone: the value given here differs from the stored 3, and b still
    // goes.
    root.removeAttribute(XmlAttribute(q("b"), q("other value")));
    EXPECT_EQ(root.getAllAttributeNames(), std::vector<QString>({q("a")}));
}

TEST(XmlDocument, AttributeAndTextValues)
{
    XmlDocument doc = XmlDocument::loadFromString(q(R"(<r empty=""><e/><t>x</t></r>)"));
    ASSERT_TRUE(doc.isValid());
    const XmlNode root = *doc.selectNode(q("/r"));
    // Present but empty gives an optional holding an empty string, and absent gives nullopt, so a
    // caller can tell the two apart.
    EXPECT_EQ(root.getAttributeValue(q("empty")), std::optional<QString>(QString()));
    EXPECT_EQ(root.getAttributeValue(q("missing")), std::nullopt);
    // For elements the line is drawn differently: one without text has no value at all, not an
    // empty one.
    EXPECT_EQ(doc.selectNode(q("/r/e"))->getValue(), std::nullopt);
    EXPECT_EQ(doc.selectNode(q("/r/t"))->getValue(), std::optional<QString>(q("x")));
}

TEST(XmlDocument, NonAsciiTextSurvives)
{
    XmlDocument doc;
    XmlNode root = doc.createRootNode(q("R"));
    // Characters of two, three and four UTF-8 bytes; the last lies outside the 16-bit range, so
    // QString holds it as a surrogate pair and a conversion unit by unit would break it.
    const QString text = q("\xC3\xA4\xC3\xB8 \xE2\x82\xAC \xF0\x9F\x98\x80");
    root.setAttribute(q("v"), text);
    EXPECT_EQ(root.getAttributeValue(q("v")), std::optional<QString>(text));

    QTemporaryDir dir;
    const QString path = dir.path() + q("/u.xml");
    ASSERT_TRUE(MvPugi::saveToFile(doc.getPugiXmlDoc(), path));
    const XmlDocument loaded = XmlDocument::loadFromFile(path);
    ASSERT_TRUE(loaded.isValid());
    EXPECT_EQ(loaded.selectNode(q("/R"))->getAttributeValue(q("v")), std::optional<QString>(text));
    EXPECT_EQ(XmlDocument::loadFromString(doc.toString()).selectNode(q("/R"))->getAttributeValue(q("v")),
              std::optional<QString>(text));
}

TEST(XmlDocument, XPathQueries)
{
    const QString content = q(R"(<r><i n="1">a</i><i n="2">b</i><j/></r>)");
    const XmlDocument doc = XmlDocument::loadFromString(content);
    EXPECT_EQ(doc.selectNode(q("//i[@n='2']"))->getValue(), std::optional<QString>(q("b")));
    // The query matches attributes, but selectNode gives no attribute back, so the result is the
    // same as for no match.
    EXPECT_EQ(doc.selectNode(q("//i/@n")), std::nullopt);
    EXPECT_EQ(doc.selectNode(q("//k")), std::nullopt);

    const std::vector<XmlNode> items = doc.selectNodeList(q("//i | //j"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].getValue(), std::optional<QString>(q("a")));
    EXPECT_EQ(items[2].getNodeName(), q("j"));
    // Here attribute matches do count: the list has an entry for each match, but the entry for an
    // attribute is an empty node, so the size doesn't tell how many nodes are usable.
    const std::vector<XmlNode> attributes = doc.selectNodeList(q("//@n"));
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_FALSE(bool(attributes[0]));

    // Unlike selectNode, getValueFrom reads attributes too, and takes the first of several
    // matches: n is 1 and 2 here, the result is 1.
    EXPECT_EQ(XmlDocument::getValueFrom(content, q("//i/@n")), std::optional<QString>(q("1")));
    EXPECT_EQ(XmlDocument::getValueFrom(content, q("//i[2]")), std::optional<QString>(q("b")));
    EXPECT_EQ(XmlDocument::getValueFrom(content, q("//k")), std::nullopt);
    EXPECT_EQ(XmlDocument::getValueFrom(q("<broken"), q("//i")), std::nullopt);
    EXPECT_THROW(doc.selectNode(q("//[")), pugi::xpath_exception);

    QTemporaryDir dir;
    const QString path = dir.path() + q("/f.xml");
    writeBytes(path, content.toUtf8());
    // The QFileInfo picks the overload that reads a file; a plain QString would be parsed as XML
    // text.
    EXPECT_EQ(XmlDocument::getValueFrom(QFileInfo(path), q("//i[@n='2']")), std::optional<QString>(q("b")));
    EXPECT_EQ(XmlDocument::getValueFrom(QFileInfo(dir.path() + q("/none.xml")), q("//i")), std::nullopt);
}

TEST(XmlDocument, NodesCopyAndMove)
{
    XmlDocument doc;
    XmlNode root = doc.createRootNode(q("R"));
    // A copied XmlNode is another handle to the same element, not a copy of the element: the
    // attribute set through copy shows up in root.
    XmlNode copy = root;
    copy.setAttribute(q("a"), q("1"));
    EXPECT_EQ(root.getAttributeValue(q("a")), std::optional<QString>(q("1")));
    XmlNode moved = std::move(copy);
    EXPECT_TRUE(bool(moved));
    EXPECT_FALSE(bool(copy));

    XmlDocument other;
    XmlNode target = other.createRootNode(q("T"));
    root.appendChild(q("Leaf")).setValue(q("v"));
    // Appending a node of another document clones its whole subtree into this one, attributes and
    // Leaf included.
    const XmlNode copied = target.appendChild(root);
    EXPECT_EQ(other.toString(), q("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<T>\n\t<R a=\"1\">\n\t\t<Leaf>v</Leaf>\n\t</R>\n</T>"));
    EXPECT_EQ(copied.getNodeName(), q("R"));

    XmlDocument taken = std::move(other);
    EXPECT_TRUE(taken.isValid());
    EXPECT_TRUE(taken.selectNode(q("/T/R/Leaf")).has_value());
}

TEST(MvPugi, LoadFromFile)
{
    QTemporaryDir dir;
    pugi::xml_document doc;
    doc.append_child("Keep");
    // A missing file leaves the document as it was, so Keep survives. A text that is read but
    // refused empties it instead, as ARefusedLoadLeavesAnEmptyDocumentAndSaysWhy checks.
    EXPECT_FALSE(MvPugi::loadFromFile(doc, dir.path() + q("/missing.xml")));
    EXPECT_TRUE(doc.child("Keep"));

    const QString path = dir.path() + q("/a.xml");
    writeBytes(path, "\xEF\xBB\xBF<r a=\"\xC3\xA4\"><s/></r>\r\n");
    ASSERT_TRUE(MvPugi::loadFromFile(doc, path));
    EXPECT_EQ(MvPugi::attributeAsQString(doc.child("r"), "a"), q("\xC3\xA4"));
    EXPECT_EQ(MvPugi::attributeAsQString(doc.child("r"), "b"), QString());

    writeBytes(path, "<r><unclosed></r>");
    EXPECT_FALSE(MvPugi::loadFromFile(doc, path));
}

TEST(MvPugi, SaveToFileReportsFailuresAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + q("/s.xml");
    pugi::xml_document small;
    small.append_child("Small");
    ASSERT_TRUE(MvPugi::saveToFile(small, path));
    const QByteArray old = readBytes(path);
    EXPECT_EQ(old, QByteArray("<?xml version=\"1.0\"?>\n<Small />\n"));

    pugi::xml_document big;
    pugi::xml_node root = big.append_child("Big");
    // Each item prints to at least 14 bytes, so 2000 of them come to 28000 or more, far over the
    // 4096 allowed below, and the write has to fail midway.
    for (int i = 0; i < 2000; ++i)
        root.append_child("item").append_attribute("i").set_value(i);
    {
        const ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(MvPugi::saveToFile(big, path));
    }
    EXPECT_EQ(readBytes(path), old);
    // Hidden files are listed too, so a temporary file left beside the target would fail the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({q("s.xml")}));
    EXPECT_FALSE(MvPugi::saveToFile(small, dir.path() + q("/no/such/folder/x.xml")));
}

// Every reader of XML files and texts takes the same depth: the bound whole, one level more not at all.
TEST(MvPugi, ReadersTakeTheSameNesting)
{
    QTemporaryDir dir;
    const QString path = dir.path() + q("/nested.xml");
    const auto onFile = [&](const QByteArray& xml) {
        writeBytes(path, xml);
        return path;
    };
    const std::pair<const char*, std::function<bool(const QByteArray&)>> readers[] = {
        {"loadFromFile",
         [&](const QByteArray& xml) {
             pugi::xml_document doc;
             return bool(MvPugi::loadFromFile(doc, onFile(xml)));
         }},
        {"loadString",
         [](const QByteArray& xml) {
             pugi::xml_document doc;
             return bool(MvPugi::loadString(doc, xml.constData()));
         }},
        {"XmlDocument::loadFromFile",
         [&](const QByteArray& xml) { return XmlDocument::loadFromFile(onFile(xml)).isValid(); }},
        {"XmlDocument::loadFromString",
         [](const QByteArray& xml) { return XmlDocument::loadFromString(QString::fromUtf8(xml)).isValid(); }},
        {"getValueFrom a file",
         [&](const QByteArray& xml) {
             return XmlDocument::getValueFrom(QFileInfo(onFile(xml)), q("/root")).has_value();
         }},
        {"getValueFrom a text",
         [](const QByteArray& xml) {
             return XmlDocument::getValueFrom(QString::fromUtf8(xml), q("/root")).has_value();
         }},
    };
    for (const auto& [name, read] : readers) {
        EXPECT_TRUE(read(NestedXml::Text(MvPugi::maximumNesting))) << name;
        EXPECT_FALSE(read(NestedXml::Text(MvPugi::maximumNesting + 1))) << name;
        // Far past the bound the refusal must still be an ordinary false; a reader that recursed
        // once per level could run out of stack here.
        EXPECT_FALSE(read(NestedXml::Text(200000))) << name;
    }
}

TEST(MvPugi, ARefusedLoadLeavesAnEmptyDocumentAndSaysWhy)
{
    const QByteArray deep = NestedXml::Text(MvPugi::maximumNesting + 1);
    pugi::xml_document doc;
    const pugi::xml_parse_result result = MvPugi::loadBuffer(doc, deep.constData(), std::size_t(deep.size()));
    EXPECT_FALSE(result);
    EXPECT_FALSE(doc.first_child());
    // The nesting refusal has a text of its own with the bound spelled out, so this line is tied
    // to MvPugi::maximumNesting; ordinary parse errors keep pugixml's wording, as the next line
    // shows.
    EXPECT_EQ(MvPugi::describe(result), q("Elements are nested deeper than 256 levels."));
    EXPECT_EQ(MvPugi::describe(MvPugi::loadString(doc, "<a><b></a>")), q("Start-end tags mismatch"));
}

// What no reader would take back is not written; the old file stays, nothing beside it.
TEST(MvPugi, SaveToFileRefusesDocumentsNestedTooDeep)
{
    QTemporaryDir dir;
    const QString path = dir.path() + q("/s.xml");
    writeBytes(path, "old");
    pugi::xml_document doc;
    // Loaded with pugixml itself, which doesn't apply the MvPugi bound; MvPugi's own loaders would
    // refuse this text and leave nothing to save.
    ASSERT_TRUE(doc.load_string(NestedXml::Text(MvPugi::maximumNesting + 1).constData()));
    // Starts as true so that the check below proves saveToFile has set it.
    bool opened = true;
    EXPECT_FALSE(MvPugi::saveToFile(doc, path, opened));
    EXPECT_FALSE(opened);
    EXPECT_EQ(readBytes(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({q("s.xml")}));

    ASSERT_TRUE(doc.load_string(NestedXml::Text(MvPugi::maximumNesting).constData()));
    ASSERT_TRUE(MvPugi::saveToFile(doc, path));
    pugi::xml_document reread;
    EXPECT_TRUE(MvPugi::loadFromFile(reread, path));
}

} // namespace

} // namespace xml_document_test_file
