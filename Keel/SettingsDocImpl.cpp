/*
 * Owns the pugixml document and the root element through which the settings tree is reached.
 * Reading text or a file ends in Parse, and a failed read leaves a fresh empty document, so m_root
 * refers to an existing element afterwards. Whenever the document is replaced, the child indexes
 * are reset first, because they are keyed by addresses of nodes about to be freed. Saving checks
 * the nesting, makes the folder and then writes.
 */
#include "Keel/SettingsDocImpl.h"

#include "Keel/MvPugi.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/PugiXmlWriters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace Storage::Private {

namespace {

constexpr const char* rootName = "root";
// Comments, processing instructions and the declaration are not kept by these options, and text
// made of whitespace alone is dropped.
constexpr unsigned int parseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol;

// Shared by all documents of the process, hence atomic. It silences the log record only; the write
// still answers false.
std::atomic<bool> reportWriteFailures{true};

} // namespace

// m_root starts on a null node because the document has no element yet; CreateEmptyDocument then
// supplies the real one.
SettingsDocImpl::SettingsDocImpl() : m_root(pugi::xml_node(), m_hasReports, m_indexes)
{
    CreateEmptyDocument();
}

SettingsDocImpl::~SettingsDocImpl() = default;

void SettingsDocImpl::DisableExceptionOnWrite()
{
    reportWriteFailures = false;
}

void SettingsDocImpl::CreateEmptyDocument()
{
    m_indexes.Reset();
    m_document.reset();
    SetXMLDeclaration();
    m_root = SettingsDomElem(m_document.append_child(rootName), m_hasReports, m_indexes);
}

void SettingsDocImpl::SetXMLDeclaration()
{
    // Replaces a declaration already in front, so repeated calls do not pile up.
    const pugi::xml_node first = m_document.first_child();
    if (first && first.type() == pugi::node_declaration)
        m_document.remove_child(first);
    pugi::xml_node declaration = m_document.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
}

bool SettingsDocImpl::Parse(const QByteArray& utf8, const QString& source)
{
    m_indexes.Reset();
    const pugi::xml_parse_result result =
        MvPugi::loadBuffer(m_document, utf8.constData(), size_t(utf8.size()), parseOptions, pugi::encoding_utf8);
    if (!result) {
        qCWarning(m_log).noquote() << QStringLiteral("Invalid XML-content, parse error is:\n")
                                          + MvPugi::describe(result) + QLatin1Char(' ') + source;
        // A failed parse can leave a partial tree, which is discarded here.
        CreateEmptyDocument();
        return false;
    }
    const pugi::xml_node root = m_document.child(rootName);
    if (!root) {
        qCWarning(m_log).noquote() << QStringLiteral("XML content error: Root node not found. Content is: ###")
                                          + source + QStringLiteral("###");
        CreateEmptyDocument();
        return false;
    }
    // The old m_root refers to a node freed by the load, so it is replaced before anything can use
    // it.
    m_root = SettingsDomElem(root, m_hasReports, m_indexes);
    SetXMLDeclaration();
    return true;
}

bool SettingsDocImpl::Read(const QString& text)
{
    if (text.isEmpty()) {
        CreateEmptyDocument();
        return false;
    }
    return Parse(text.toUtf8(), text);
}

bool SettingsDocImpl::Read(QFile& file)
{
    // Once open, the file no longer knows its name.
    const QString name = file.fileName();
    if (!RTE::FileSystem::OpenToRead(file)) {
        CreateEmptyDocument();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever bytes it got, so the error state tells a cut-off read from a full
    // one. It is taken before close, which may reset it.
    const bool complete = file.error() == QFileDevice::NoError;
    file.close();
    if (!complete || bytes.isEmpty()) {
        CreateEmptyDocument();
        return false;
    }
    return Parse(bytes, name);
}

bool SettingsDocImpl::WriteToFile(const QString& path) const
{
    bool opened = false;
    const bool written = MvPugi::saveToFile(m_document, path, opened);
    if (!opened && reportWriteFailures)
        qCWarning(m_log).noquote() << QStringLiteral("File ") + path + QStringLiteral(" could not be opened for writing.");
    return written;
}

bool SettingsDocImpl::SaveAs(const QString& path) const
{
    if (path.isEmpty())
        return false;
    // Refused before its folder is made: no load would take the file back.
    if (MvPugi::nestsTooDeep(m_document)) {
        qCWarning(m_log).noquote()
            << QStringLiteral("File %1 is not written: elements are nested deeper than %2 levels.")
                   .arg(path)
                   .arg(MvPugi::maximumNesting);
        return false;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return WriteToFile(path);
}

QString SettingsDocImpl::ToString() const
{
    PugiXmlWriterToQString writer;
    m_document.save(writer, "\t", pugi::format_indent, pugi::encoding_auto);
    // The saved text ends with a line break, which trimmed removes.
    return std::move(writer).text().trimmed();
}

} // namespace Storage::Private
