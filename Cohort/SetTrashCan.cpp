/*
 * Moves sets into a trash folder and back, and empties that folder. A single put checks the path
 * and the volume before moveToTrash, which notes the set's former place in a side file when the
 * name in the trash does not already tell it; restoreFromTrash reads that note to find the target
 * and removes it after the move. The list calls run the single ones through forEach, which
 * collects the failed paths in m_errors. Emptying may run in a task of its own, which uses no
 * member of the object, and both the next emptying and the destructor wait for it.
 */
#include "Cohort/SetTrashCan.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/SetTools.h"

#include "Keel/ActivityControl.h"
#include "Keel/ActivityFeedback.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SetTree.h"
#include "Keel/SubActivityFeedback.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <vector>

namespace SetApi {

namespace {

const QString SideFileSuffix = QStringLiteral(".originalSetName");

// Takes both kinds of separator: "D/proj/S" gives "S". Without a separator the index is -1 and the
// whole text is returned; a path that ends in a separator gives an empty name.
QString LastElement(const QString& path)
{
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(separator + 1);
}

// Leads from the set path and from its ".set" file to the same side file: "T/S" and "T/S.set" both
// give "T/S.originalSetName". moveToTrash appends the suffix itself, so the two must stay in step.
QString SideFile(QString path)
{
    if (path.endsWith(QStringLiteral(".set"), Qt::CaseInsensitive))
        path.chop(4);
    return path + SideFileSuffix;
}

// Removes the non-hidden entries of the folder, each from the folder's descriptor (a link as a link,
// a folder with what it holds, never through a link that takes its place meanwhile); failures are
// passed over.
void EmptyFolder(const QString& folder)
{
    const RTE::FileSystem::TreeFolder trash = RTE::FileSystem::TreeFolder::open(folder);
    // The names are collected before the first removal, so the listing does not run over a folder
    // that is changing.
    std::vector<RTE::FileSystem::TreeEntry> entries;
    trash.entries(entries);
    for (const RTE::FileSystem::TreeEntry& entry : entries)
        if (!entry.hidden())
            RTE::FileSystem::RemoveTreeEntry(trash, entry.name);
}

} // namespace

SetTrashCan::SetTrashCan(const QString& trashFolder, const QString& restoreFolder, bool removeOnDestruction,
                         bool emptyAsynchronously)
    : m_trashFolder(C_SetUtilities::PrepareSetName(trashFolder)),
      m_restoreFolder(C_SetUtilities::PrepareSetName(restoreFolder)), m_removeOnDestruction(removeOnDestruction),
      m_emptyAsynchronously(emptyAsynchronously)
{
    // The second look at the folder accepts one that came into being by other means while mkpath
    // failed. If it is still absent, m_valid stays false.
    if (!m_trashFolder.exists() && !QDir().mkpath(m_trashFolder.path()) && !m_trashFolder.exists())
        return;
    // Qt writes network paths with forward slashes, so a leading "//" marks a share. onSameVolume
    // picks its way of comparing by this flag.
    m_onNetworkShare = m_trashFolder.absolutePath().startsWith(QStringLiteral("//"));
    m_valid = true;
}

SetTrashCan::~SetTrashCan()
{
    // The running task works in the folder that is removed next, so it must end first. wait() is
    // used because, unlike get(), it does not throw what the task threw, which must not leave a
    // destructor.
    if (m_emptyingTask.valid())
        m_emptyingTask.wait();
    if (m_removeOnDestruction)
        RTE::FileSystem::RemoveFolderTree(getRootFolder());
}

// Goes by the ".set" files alone and cuts the 4 characters of the ending: "T/S.set" is listed as
// "T/S". A set folder without such a file is not listed, and side files fail the test of the
// ending.
QStringList SetTrashCan::getSetsInTrashCan() const
{
    QStringList sets;
    for (const QFileInfo& entry :
         QDir(getRootFolder()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (entry.fileName().endsWith(QStringLiteral(".set"), Qt::CaseInsensitive))
            sets.append(entry.absoluteFilePath().chopped(4));
    }
    return sets;
}

bool SetTrashCan::onSameVolume(const QString& path) const
{
    if (m_onNetworkShare) {
        const QString root = getRootFolder();
        const qsizetype first = root.indexOf(u'/', 2);
        // For the root "//host/share/trash" the two slashes found are those after "host" and after
        // "share", so the path must start with "//host/share/". The closing slash keeps out a
        // share named "share2".
        const qsizetype second = first < 0 ? -1 : root.indexOf(u'/', first + 1);
        return second < 0 || path.startsWith(root.left(second + 1));
    }
    // A network path never lies on a local volume.
    if (path.startsWith(QStringLiteral("//")))
        return false;
    // A set may be there with only its ".set" file. The volume is asked for whichever of the two
    // exists, as put requires only one of them.
    const QString existing = QFileInfo::exists(path) ? path : path + QStringLiteral(".set");
    return QStorageInfo(existing).rootPath() == QStorageInfo(getRootFolder()).rootPath();
}

bool SetTrashCan::put(const QString& path)
{
    RTE::ActivityControl control;
    RTE::ActivityFeedback feedback;
    return put(path, control, feedback);
}

bool SetTrashCan::put(const QString& setPath, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback)
{
    const QString path = C_SetUtilities::PrepareSetName(setPath);
    if (!QFileInfo::exists(path) && !QFileInfo::exists(path + QStringLiteral(".set")))
        return false;
    // ".." or "." would take the folders around the set, a ".set" name another set.
    if (!isPlainSetName(LastElement(path)) || !onSameVolume(path))
        return false;
    return moveToTrash(path, control, feedback);
}

bool SetTrashCan::put(const QStringList& paths)
{
    RTE::ActivityControl control;
    RTE::ActivityFeedback feedback;
    return put(paths, control, feedback);
}

bool SetTrashCan::put(const QStringList& paths, const RTE::I_ActivityControl& control,
                      RTE::I_ActivityFeedback& feedback)
{
    // Each path goes through the checks of the single put. That call does not touch m_errors, so
    // the list being built here is kept.
    return forEach(paths, feedback, [&](const QString& path, RTE::I_ActivityFeedback& item) {
        return put(path, control, item);
    });
}

bool SetTrashCan::restore(const QStringList& paths)
{
    RTE::ActivityControl control;
    RTE::ActivityFeedback feedback;
    return restore(paths, control, feedback);
}

bool SetTrashCan::restore(const QStringList& paths, const RTE::I_ActivityControl& control,
                          RTE::I_ActivityFeedback& feedback)
{
    return forEach(paths, feedback, [&](const QString& path, RTE::I_ActivityFeedback& item) {
        return restoreFromTrash(path, control, item);
    });
}

// Runs single for every path, also after a failure, and gives each an equal share of the progress:
// 4 paths get 0 to 25, 25 to 50 and so on. The result is true only if all succeeded, thus also for
// an empty list.
template <class Single>
bool SetTrashCan::forEach(const QStringList& paths, RTE::I_ActivityFeedback& feedback, Single single)
{
    m_errors.clear();
    bool all = true;
    const double step = paths.isEmpty() ? 0.0 : 100.0 / paths.size();
    double lower = 0.0;
    for (const QString& path : paths) {
        // The sum of rounded steps can end slightly above 100, which the upper limit cuts off.
        RTE::SubActivityFeedback item(feedback, lower, std::min(lower + step, 100.0));
        lower += step;
        if (!single(path, item)) {
            m_errors.append(path);
            all = false;
        }
    }
    return all;
}

bool SetTrashCan::moveToTrash(const QString& path, const RTE::I_ActivityControl& control,
                              RTE::I_ActivityFeedback& feedback)
{
    const QString target = MakeUniqueSetName(getRootFolder() + u'/' + LastElement(path), true);
    // The restore folder "D/proj" holds "D/proj/S", not "D/proj2/S".
    const QString inside = m_restoreFolder.endsWith(u'/') ? m_restoreFolder : m_restoreFolder + u'/';
    if (!m_restoreFolder.isEmpty() && path.startsWith(inside)) {
        // For the restore folder "D/proj" and the set "D/proj/sub/S", relative is "sub/S". The
        // target "T/S" does not end with it, so the side file "T/S.originalSetName" is written.
        // For "D/proj/S" the name "S" tells enough and no side file is needed.
        const QString relative = path.mid(inside.size());
        // A set whose former place was not noted whole would come back to the wrong place: it
        // stays where it is.
        if (!relative.isEmpty() && !target.endsWith(relative, Qt::CaseInsensitive) &&
            !RTE::FileSystem::SaveBytes(target + SideFileSuffix, relative.toUtf8()))
            return false;
    }
    return C_SetFactory::Instance().Move(path, target, control, feedback, true);
}

bool SetTrashCan::restoreFromTrash(const QString& setPath, const RTE::I_ActivityControl& control,
                                   RTE::I_ActivityFeedback& feedback)
{
    const QString path = C_SetUtilities::PrepareSetName(setPath);
    // Without a restore folder a set would land at the root of the file system.
    if (m_restoreFolder.isEmpty())
        return false;
    // Without a side file, or with an empty one, the set goes directly into the restore folder
    // under the name it has in the trash.
    QString name = getOriginalSetName(path);
    if (name.isEmpty())
        name = LastElement(path);
    // The name may come from a file in the trash folder, so it is checked before a path is built
    // from it.
    if (!isPlainRelativePath(name) || !isPlainSetName(LastElement(name)))
        return false;
    const QString target = MakeUniqueSetName(m_restoreFolder + u'/' + name, true);
    const QString folder = QDir::cleanPath(QDir(m_restoreFolder).absolutePath());
    // Checks the finished path once more, after links of the form ".." have been resolved in the
    // text. The added slash keeps "D/proj2/S" from counting as inside "D/proj".
    if (!QDir::cleanPath(QFileInfo(target).absoluteFilePath()).startsWith(folder + u'/'))
        return false;
    // The subfolder from which the set came may have been removed since, so it is made anew before
    // the move.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    if (!C_SetFactory::Instance().Move(path, target, control, feedback, true))
        return false;
    // The side file goes last: after a failed move the set is still in the trash and needs the
    // note for another try.
    removeOriginalSetName(path);
    return true;
}

void SetTrashCan::empty()
{
    if (!m_emptyAsynchronously) {
        EmptyFolder(getRootFolder());
        return;
    }
    // Only one emptying runs at a time, so a second call blocks here until the first has ended.
    if (m_emptyingTask.valid())
        m_emptyingTask.wait();
    // std::async copies the folder path into the task, which therefore does not read the object's
    // members from another thread.
    m_emptyingTask = std::async(std::launch::async, &EmptyFolder, getRootFolder());
}

QString SetTrashCan::getOriginalSetName(QString path)
{
    QFile side(SideFile(path));
    if (!RTE::FileSystem::OpenToRead(side))
        return QString();
    return QString::fromUtf8(side.readAll()).trimmed();
}

void SetTrashCan::removeOriginalSetName(QString path)
{
    const QString side = SideFile(path);
    if (QFileInfo::exists(side))
        QFile::remove(side);
}

} // namespace SetApi
