#include "Cohort/SetCopier.h"

#include "Cohort/C_SetUtilities.h"
#include "Cohort/SetTools.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SetApi {

namespace {

const QString SetSuffix = QStringLiteral(".set");

// Both spellings name one entry, as on a file system that ignores letter case.
bool SameSet(const QString& source, const QString& target)
{
    if (source == target)
        return true;
    const QFileInfo a(source);
    const QFileInfo b(target);
    return a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

// The set's folder: the path with a final ".set" cut, whatever dots the name holds besides.
QString SetFolder(const QString& path)
{
    return path.endsWith(SetSuffix, Qt::CaseInsensitive) ? path.chopped(SetSuffix.size()) : path;
}

} // namespace

SetCopier::SetCopier(NotifyFunction notify) : m_notify(std::move(notify)) {}

bool SetCopier::Notify(const QString& path) const
{
    return !m_notify || m_notify(path);
}

bool SetCopier::Copy(const QStringList& sources, const QStringList& targets)
{
    if (sources.size() != targets.size())
        RTE_THROW(RTE::InvalidArgumentError, QString());
    m_sources = sources;
    m_targets = targets;
    m_targetSets.clear();
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString target = MakeUniqueSetName(targets[i], true);
        m_targetSets.append(target);
        if (!CopySet(C_SetUtilities::PrepareSetName(sources[i]), target))
            return false;
    }
    return true;
}

bool SetCopier::CopySet(const QString& source, const QString& target)
{
    if (SameSet(source, target))
        return true;
    if (source.isEmpty() || target.isEmpty())
        return false;
    const QFileInfo folder(SetFolder(source));
    const QString sourceFile = folder.absoluteFilePath() + SetSuffix;
    if (!folder.isDir() || !QFileInfo(sourceFile).isFile())
        return false;
    const QString targetFolder = QFileInfo(target).absoluteFilePath();
    if (!QDir().mkpath(targetFolder))
        return false;
    if (!QFile::copy(sourceFile, targetFolder + SetSuffix))
        return false;
    if (!Notify(sourceFile))
        return false;

    const QDir dir(folder.absoluteFilePath());
    const QDir::SortFlags byName = QDir::Name | QDir::IgnoreCase;
    const QDir::Filters files = QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks;
    for (const QFileInfo& file : dir.entryInfoList(files, byName)) {
        if (file.suffix().compare(QStringLiteral("set"), Qt::CaseInsensitive) == 0)
            continue;
        if (!Notify(file.absoluteFilePath()))
            return false;
        if (!QFile::copy(file.absoluteFilePath(), targetFolder + u'/' + file.fileName()))
            return false;
    }
    // Links are copied as links: what they point to may lie outside the set or lead back into it.
    for (const QFileInfo& link : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                   byName)) {
        if (!link.isSymLink())
            continue;
        if (!Notify(link.absoluteFilePath()))
            return false;
        if (!RTE::FileSystem::CopyLink(link.absoluteFilePath(), targetFolder + u'/' + link.fileName()))
            return false;
    }
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, byName)) {
        if (!CopySet(dir.filePath(name), targetFolder + u'/' + name))
            return false;
    }
    return true;
}

} // namespace SetApi
