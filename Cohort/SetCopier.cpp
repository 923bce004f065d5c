/*
 * Copies data sets, each made of a ".set" file and a folder of the same name beside it. Copy picks
 * a target name for each source and hands the pair to CopySet, which copies the top ".set" file,
 * opens both folders and passes them to CopyContent. CopyContent copies files, then links, then
 * visible sub-folders, calling itself for each of these. A failure or a refusal from the callback
 * comes back as false through all levels, and nothing here removes what was copied by then.
 */
#include "Cohort/SetCopier.h"

#include "Cohort/C_SetUtilities.h"
#include "Cohort/SetTools.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SetTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

namespace SetApi {

namespace {

using RTE::FileSystem::EntryKind;
using RTE::FileSystem::TreeEntry;
using RTE::FileSystem::TreeFolder;

const QString SetSuffix = QStringLiteral(".set");

// Both spellings name one entry, as on a file system that ignores letter case.
bool SameSet(const QString& source, const QString& target)
{
    if (source == target)
        return true;
    const QFileInfo a(source);
    const QFileInfo b(target);
    // canonicalFilePath is empty for a missing entry, so without the exists() tests two different
    // missing paths would compare equal.
    return a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

// The set's folder: the path with a final ".set" cut, whatever dots the name holds besides.
QString SetFolder(const QString& path)
{
    // "run.v2.SET" gives "run.v2"; "run.v2" stays whole, where cutting at the last dot would lose
    // ".v2".
    return path.endsWith(SetSuffix, Qt::CaseInsensitive) ? path.chopped(SetSuffix.size()) : path;
}

} // namespace

SetCopier::SetCopier(NotifyFunction notify) : m_notify(std::move(notify)) {}

bool SetCopier::Notify(const QString& path) const
{
    // An empty std::function would throw when called, so having no callback means go on.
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
        // Recorded before the copy, so the caller can still find a partly written target after a
        // failure.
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
    // The target is taken without ".set": "new" gives the folder "new" and the file "new.set"
    // beside it.
    const QString targetFolder = QFileInfo(target).absoluteFilePath();
    if (!QDir().mkpath(targetFolder))
        return false;
    if (!RTE::FileSystem::CopyTreeEntry(sourceFile, targetFolder + SetSuffix, false).isEmpty())
        return false;
    if (!Notify(sourceFile))
        return false;
    // What a link in the place of the set's folder points at is not the set's.
    const TreeFolder from = TreeFolder::open(folder.absoluteFilePath());
    const TreeFolder to = TreeFolder::open(targetFolder);
    return from.held() && to.held() && CopyContent(from, to);
}

bool SetCopier::CopyContent(const TreeFolder& from, const TreeFolder& to)
{
    std::vector<TreeEntry> entries;
    if (!from.entries(entries))
        return false;
    // Sorted so that entries are copied and announced in name order, not in the order the folder
    // lists them.
    std::sort(entries.begin(), entries.end(), [](const TreeEntry& a, const TreeEntry& b) {
        return QString::compare(a.text(), b.text(), Qt::CaseInsensitive) < 0;
    });
    QString reason;
    for (const TreeEntry& file : entries) {
        if (file.kind == EntryKind::Other)
            return false;
        // A sub-set's ".set" file waits for its folder in the last loop; one with no such folder
        // is not copied.
        const bool setFile = QFileInfo(file.text()).suffix().compare(SetSuffix.mid(1), Qt::CaseInsensitive) == 0;
        if (file.kind != EntryKind::File || setFile)
            continue;
        if (!Notify(from.pathOf(file.name))
            || RTE::FileSystem::CopyTreeFile(from, file.name, to, file.name, {}, reason)
                   != RTE::FileSystem::FileCopied::Copied)
            return false;
    }
    // Links are copied as links: what they point to may lie outside the set or lead back into it.
    for (const TreeEntry& link : entries) {
        if (link.kind == EntryKind::Link
            && (!Notify(from.pathOf(link.name))
                || !RTE::FileSystem::CopyTreeLink(from, link.name, to, link.name, false, reason)))
            return false;
    }
    for (const TreeEntry& folder : entries) {
        if (folder.kind != EntryKind::Folder || folder.hidden())
            continue;
        // Each sub-folder is a sub-set, its ".set" file beside it.
        const QByteArray setFile = folder.name + SetSuffix.toLatin1();
        const std::optional<TreeEntry> file = from.entry(setFile);
        if (!file || file->kind != EntryKind::File
            || RTE::FileSystem::CopyTreeFile(from, setFile, to, setFile, {}, reason)
                   != RTE::FileSystem::FileCopied::Copied
            || !Notify(from.pathOf(setFile)))
            return false;
        // The descent cannot run in circles through a link, as links are copied above and not
        // entered.
        const TreeFolder below = from.below(folder.name);
        const TreeFolder into = to.make(folder.name);
        if (!below.held() || !into.held() || !CopyContent(below, into))
            return false;
    }
    return true;
}

} // namespace SetApi
