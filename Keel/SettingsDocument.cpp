/*
 * Ties a settings tree to a file chosen by scope and context: FilePathFor turns the two into a
 * path, construction may load it and destruction may save it, as the AutoSync value says. Load
 * records in m_fileUnreadable whether existing data could not be read, and the destructor then
 * leaves the file alone. A successful Save lifts that block. Without a scope the document lives in
 * memory, and Load and Save answer true without touching a file.
 */
#include "Keel/SettingsDocument.h"

#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/StorageErrors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Storage {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

bool isStoredScope(Scope scope)
{
    return scope == UserScope || scope == AppScope || scope == ReadOnlyScope;
}

// A scoped context names a file inside its scope's folder, never above or beside it.
bool staysInsideFolder(const QString& context)
{
    if (context.startsWith(u'/') || context.startsWith(u'\\'))
        return false;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Whole segments are compared, so "a..b" passes while "a/../b" is refused.
    const QStringList segments = context.split(separators);
    return !segments.contains(QStringLiteral(".."));
}

} // namespace

SettingsDocument::SettingsDocument() : m_scope(NoScope), m_autoSync(NoSync) {}

SettingsDocument::SettingsDocument(const QString& filePath, AutoSync autoSync)
    : m_context(filePath), m_scope(FileScope), m_autoSync(autoSync)
{
    CreateDocument();
}

SettingsDocument::SettingsDocument(Scope scope, const QString& context, AutoSync autoSync)
    : m_context(context), m_scope(scope), m_autoSync(autoSync)
{
    switch (scope) {
    case UserScope:
    case AppScope:
    case ReadOnlyScope:
        // Checked before any path is built from the context. A throw here leaves the object
        // unconstructed, so the destructor does not run and nothing is saved.
        ValidateContextName(context);
        CreateDocument();
        break;
    case FileScope:
        // Here the context is itself a path, so the rules for scoped names do not apply.
        CreateDocument();
        break;
    case NoScope:
        m_context.clear();
        m_autoSync = NoSync;
        break;
    default:
        RTE_THROW(InvalidScopeOrContext, tr("Unknown Scope."));
    }
}

SettingsDocument::~SettingsDocument()
{
    if (m_autoSync != LoadAndSave || m_scope == ReadOnlyScope || m_scope == NoScope)
        return;
    // A file that failed to load is kept as it is rather than replaced by what is in memory.
    if (m_fileUnreadable)
        return;
    if (!Save())
        qCWarning(m_log).noquote() << QStringLiteral("File %1 could not be saved.").arg(GetFilePath());
}

void SettingsDocument::CreateDocument()
{
    // A missing file is no failure: the document stays empty and the flag stays unset, so
    // LoadAndSave can create the file on destruction. A failed load is remembered by the flag, not
    // by a result.
    if ((m_autoSync == LoadAndSave || m_autoSync == LoadOnly) && RTE::FileSystem::Exists(GetFilePath()))
        Load();
}

void SettingsDocument::ValidateContextName(const QString& context) const
{
    if (context.isEmpty())
        RTE_THROW(InvalidScopeOrContext, tr("Empty context is not allowed"));
    // Wildcards and the colon are refused; on Windows a colon could also form a drive prefix.
    static const QRegularExpression invalid(QStringLiteral("[*?:]"));
    if (context.contains(invalid) || !staysInsideFolder(context))
        RTE_THROW(InvalidScopeOrContext, tr("Context contains invalid character(s)."));
}

QString SettingsDocument::GetFilePath() const
{
    return FilePathFor(m_scope, m_context);
}

bool SettingsDocument::Load()
{
    if (m_scope == NoScope)
        return true;
    QFile file(GetFilePath());
    const QFileInfo info(file);
    // A missing or zero-byte file has nothing to lose, so failing to read it does not block the
    // save on destruction. A broken file of 40 bytes does, and so does a folder at that path.
    const bool holdsData = info.exists() && !(info.isFile() && info.size() == 0);
    const bool loaded = m_impl.Read(file);
    m_fileUnreadable = holdsData && !loaded;
    return loaded;
}

bool SettingsDocument::Save() const
{
    if (m_scope == NoScope)
        return true;
    if (m_scope == ReadOnlyScope)
        return false;
    const bool saved = SaveAs(GetFilePath());
    // The file now holds what is in memory, so the save on destruction is allowed again.
    if (saved)
        m_fileUnreadable = false;
    return saved;
}

bool SettingsDocument::SaveAs(const QString& path) const
{
    // Scope is not consulted, so a read-only or memory-only document can be exported too.
    // m_fileUnreadable stays as it was.
    return m_impl.SaveAs(path);
}

bool SettingsDocument::SaveTo(Scope scope, const QString& context) const
{
    if (scope != UserScope && scope != AppScope)
        return false;
    // An empty context reuses this document's own name, but only from a stored scope. A FileScope
    // context is a path, so the target stays empty and validation throws.
    const QString target = context.isEmpty() && isStoredScope(m_scope) ? m_context : context;
    ValidateContextName(target);
    return SaveAs(FilePathFor(scope, target));
}

QString SettingsDocument::GetContent() const
{
    return m_impl.ToString();
}

void SettingsDocument::SetContent(const QString& text)
{
    // Text that does not parse leaves an empty document, and the caller gets no result to tell.
    m_impl.Read(text);
}

QString SettingsDocument::GetContext() const
{
    return m_scope == NoScope ? QString() : m_context;
}

QString SettingsDocument::FilePathFor(Scope scope, const QString& context)
{
    // No separator is added between folder and name, so it has to come from ScopeFolder. A context
    // "a/b" ends in "a/b.xml".
    if (isStoredScope(scope))
        return Private::ScopeFolder(scope) + context + QStringLiteral(".xml");
    if (scope == FileScope)
        return context;
    return {};
}

bool SettingsDocument::DocumentExists(Scope scope, const QString& context)
{
    if (scope == NoScope)
        return false;
    const QString path = FilePathFor(scope, context);
    return !path.isEmpty() && RTE::FileSystem::Exists(path);
}

bool SettingsDocument::DeleteDocument(Scope scope, const QString& context)
{
    if (scope == ReadOnlyScope || scope == NoScope)
        return false;
    // An unfit context is answered with false here, where the constructor throws.
    if (isStoredScope(scope) && !staysInsideFolder(context))
        return false;
    const QString path = FilePathFor(scope, context);
    // A file that is already absent counts as deleted.
    if (!RTE::FileSystem::Exists(path))
        return true;
    if (QFile::remove(path))
        return true;
    // A static function has no document's logger; this one has the same category.
    static const QLoggingCategory log(Private::SerializationLogCategory, Private::SerializationLogLevel);
    qCWarning(log).noquote() << QStringLiteral("File %1 could not be deleted.").arg(path);
    return false;
}

} // namespace Storage
