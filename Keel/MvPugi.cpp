/*
 * Loads and saves pugixml documents and applies one nesting limit in both directions. Loading from
 * a file decodes it to text, turns that into UTF-8 and passes it through loadString to loadBuffer,
 * where the parsed tree is checked. Saving checks the tree first, then writes through a SaveFile
 * that is committed only if every write succeeded.
 */
#include "Keel/MvPugi.h"

#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"
#include "Keel/PugiXmlWriters.h"

#include <QFile>
#include <QTextStream>

#include <cstring>

namespace MvPugi {

namespace {

constexpr qint64 chunkCharacters = 10000000;

pugi::xml_parse_result failed(pugi::xml_parse_status status)
{
    pugi::xml_parse_result result;
    result.status = status;
    return result;
}

// Stops at the first element below the nesting allowed; pugixml walks the tree without recursion.
class NestingWalker : public pugi::xml_tree_walker
{
public:
    bool for_each(pugi::xml_node& node) override
    {
        // The children of the walk's start are at depth 0, on the first level.
        tooDeep = node.type() == pugi::node_element && depth() >= maximumNesting;
        return !tooDeep;
    }

    bool tooDeep = false;
};

} // namespace

bool nestsTooDeep(const pugi::xml_node& node)
{
    NestingWalker walker;
    // traverse is not const, so it gets a copy; an xml_node is only a handle, and the tree itself
    // is not copied.
    pugi::xml_node start = node;
    start.traverse(walker);
    return walker.tooDeep;
}

pugi::xml_parse_result loadBuffer(pugi::xml_document& doc, const void* data, std::size_t size, unsigned int options,
                                  pugi::xml_encoding encoding)
{
    pugi::xml_parse_result result = doc.load_buffer(data, size, options, encoding);
    // A failed parse keeps its own status and whatever pugixml left in the document; only a
    // successful one is checked and, if too deep, emptied.
    if (result && nestsTooDeep(doc)) {
        doc.reset();
        result = failed(status_too_deep);
    }
    return result;
}

pugi::xml_parse_result loadString(pugi::xml_document& doc, const char* text)
{
    return loadBuffer(doc, text, std::strlen(text), pugi::parse_default, pugi::encoding_utf8);
}

QString describe(const pugi::xml_parse_result& result)
{
    if (result.status == status_too_deep)
        return QStringLiteral("Elements are nested deeper than %1 levels.").arg(maximumNesting);
    return QString::fromUtf8(result.description());
}

QString attributeAsQString(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? QString::fromUtf8(attribute.value()) : QString();
}

pugi::xml_parse_result loadFromFile(pugi::xml_document& doc, const QString& path)
{
    QFile file(path);
    if (!RTE::FileSystem::OpenToRead(file, QIODevice::ReadOnly | QIODevice::Text))
        return pugi::xml_parse_result();
    QTextStream stream(&file);
    QString text;
    while (!stream.atEnd())
        text += stream.read(chunkCharacters);
    // A read that broke off would parse as a shorter, wrong document.
    if (file.error() != QFileDevice::NoError || stream.status() != QTextStream::Ok)
        return failed(pugi::status_io_error);
    const QByteArray utf8 = text.toUtf8();
    // The bytes are UTF-8 now whatever the file held, so loadString names that encoding instead of
    // letting pugixml detect it.
    return loadString(doc, utf8.constData());
}

bool saveToFile(const pugi::xml_document& doc, const QString& path)
{
    bool opened = false;
    return saveToFile(doc, path, opened);
}

bool saveToFile(const pugi::xml_document& doc, const QString& path, bool& opened)
{
    // Set first, so that a refusal for nesting also reports that no file was opened.
    opened = false;
    // No reader would take the file back.
    if (nestsTooDeep(doc))
        return false;
    RTE::FileSystem::SaveFile file(path);
    opened = file.open(QIODevice::WriteOnly);
    if (!opened)
        return false;
    Storage::Private::PugiXmlWriterToQFile writer(&file);
    doc.save(writer, "\t", pugi::format_indent, pugi::encoding_auto);
    // A failed write must not reach Commit, which would put an incomplete file in place of the old
    // one.
    if (!writer.ok()) {
        RTE::FileSystem::Discard(file);
        return false;
    }
    return RTE::FileSystem::Commit(file);
}

} // namespace MvPugi
