#include "Keel/MvPugi.h"

#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"
#include "Keel/PugiXmlWriters.h"

#include <QFile>
#include <QTextStream>

namespace MvPugi {

namespace {

constexpr qint64 chunkCharacters = 10000000;

pugi::xml_parse_result failed(pugi::xml_parse_status status)
{
    pugi::xml_parse_result result;
    result.status = status;
    return result;
}

} // namespace

QString attributeAsQString(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? QString::fromUtf8(attribute.value()) : QString();
}

pugi::xml_parse_result loadFromFile(pugi::xml_document& doc, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return pugi::xml_parse_result();
    QTextStream stream(&file);
    QString text;
    while (!stream.atEnd())
        text += stream.read(chunkCharacters);
    // A read that broke off would parse as a shorter, wrong document.
    if (file.error() != QFileDevice::NoError || stream.status() != QTextStream::Ok)
        return failed(pugi::status_io_error);
    const QByteArray utf8 = text.toUtf8();
    return doc.load_string(utf8.constData());
}

bool saveToFile(const pugi::xml_document& doc, const QString& path)
{
    bool opened = false;
    return saveToFile(doc, path, opened);
}

bool saveToFile(const pugi::xml_document& doc, const QString& path, bool& opened)
{
    RTE::FileSystem::SaveFile file(path);
    opened = file.open(QIODevice::WriteOnly);
    if (!opened)
        return false;
    Storage::Private::PugiXmlWriterToQFile writer(&file);
    doc.save(writer, "\t", pugi::format_indent, pugi::encoding_auto);
    if (!writer.ok()) {
        RTE::FileSystem::Discard(file);
        return false;
    }
    return RTE::FileSystem::Commit(file);
}

} // namespace MvPugi
