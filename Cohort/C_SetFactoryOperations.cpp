// The set factory's operations on sets on disk: copy, move, remove, rename, refresh and the
// hidden-set markers.
#include "Cohort/C_SetFactory.h"

#include "Cohort/C_SetUtilities.h"
#include "Cohort/MultiSetFacade.h"
#include "Cohort/SetFilesLog.h"
#include "Cohort/SetNameShortening.h"
#include "Cohort/SetReplacement.h"
#include "Cohort/SetTools.h"
#include "Cohort/SetTrashCan.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/Exception.h"
#include "Keel/I_ActivityControl.h"
#include "Keel/I_ActivityFeedback.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SetTree.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Keel/SubActivityFeedback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>

namespace SetApi {

namespace {

Q_LOGGING_CATEGORY(SetOperationsLog, "brindle.cohort.setoperations")

const QString SetSuffix = QStringLiteral(".set");
const QString HiddenSuffix = QStringLiteral(".hidden");

QString Name(const QString& path)
{
    return C_SetUtilities::PrepareSetName(path);
}

// Runs the step for each path with its share of the feedback: false as soon as the control
// reports a cancel after an item, else whether every step succeeded.
template <class Step>
bool ForEachItem(const QStringList& paths, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback,
                 Step step)
{
    bool success = true;
    const double count = double(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        RTE::SubActivityFeedback item(feedback, 100.0 * double(i) / count, 100.0 * double(i + 1) / count);
        success = step(paths.at(i), item) && success;
        if (control.isCanceled())
            return false;
    }
    return success;
}

// Runs the file-system step; false when it throws.
template <class Step>
bool Succeeds(Step step)
{
    try {
        step();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Whether a copy that gives back an empty text or its failure went well; a failure is logged.
bool Copied(const QString& failure)
{
    if (!failure.isEmpty())
        qCWarning(SetOperationsLog).noquote() << failure;
    return failure.isEmpty();
}

// Whether the folder's entry and the file lie on one volume, so that a rename moves them.
bool OnOneVolume(const QString& file, const QString& folder)
{
    const QStorageInfo from(file);
    const QStorageInfo to(folder);
    return from.isValid() && to.isValid() && from.rootPath() == to.rootPath();
}

// Every entry of the folder, hidden and dotless files and sub-folders included, into the
// existing empty target; a link is copied as a link, a read-only file gives a writable copy, as the
// set copier leaves them. False when anything was not copied.
bool CopyEveryEntry(const QString& source, const QString& target)
{
    return Copied(RTE::FileSystem::CopyWholeTree(source, target, false));
}

// Copies the entries of the folder that the copy does not hold yet (the hidden ones a progress
// copy leaves out); a link is copied as a link. False when anything was not copied.
bool CopyMissingEntries(const QString& source, const QString& target)
{
    return Copied(RTE::FileSystem::CopyWholeTree(source, target, true));
}

// Copies the ".set" file of the set at `from` to that of the set at `to`: never what a link in its
// place points at, nor what is no regular file. False when it was not copied.
bool CopySetFile(const QString& from, const QString& to, bool overwrite)
{
    return Copied(RTE::FileSystem::CopyTreeEntry(from + SetSuffix, to + SetSuffix, overwrite));
}

// The entries of a set folder that a copy onto the set without replacing it keeps: all but the
// files of other extensions than "set" that a listing shows, and the sub-sets that go.
QStringList KeptEntries(const QString& folder, const std::vector<QString>& goingSubSets)
{
    QSet<QString> going;
    for (const QString& file : RTE::FileSystem::GetFiles(folder, QStringLiteral(".*"), false, false)) {
        if (RTE::FileSystem::ExtractExtension(file, false).compare(QStringLiteral("set"), Qt::CaseInsensitive) != 0)
            going << QFileInfo(file).fileName();
    }
    for (const QString& subSet : goingSubSets)
        going << QFileInfo(subSet).fileName() << QFileInfo(subSet).fileName() + SetSuffix;
    QStringList kept;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!going.contains(name))
            kept << name;
    }
    return kept;
}

// The signals that the removal of a replaced set sends, as Remove sends them.
void AnnounceReplaced(C_SetFactory& factory, const Private::ReplacedSet& replaced, const QString& path)
{
    if (!replaced.file)
        return;
    Q_EMIT factory.SetRemoved(replaced.aside);
    Q_EMIT factory.SetRemoved(path);
}

// The name of a set copied or moved into another folder: its title, or, when that is no plain set
// name (a title is free text), the set's own name; empty when that is none either.
QString NameInTarget(const QString& title, const QString& source)
{
    if (isPlainSetName(title))
        return title;
    const QString own = QFileInfo(Name(source)).fileName();
    return isPlainSetName(own) ? own : QString();
}

// Whether a set may be made at the path, as Private::RefuseSetPlace tells; the operations
// answer with their result only, so a refusal is logged with its reason.
bool MayMakeSetAt(const QString& path)
{
    try {
        Private::RefuseSetPlace(path);
        return true;
    } catch (const RTE::Exception& refusal) {
        qCWarning(SetOperationsLog).noquote() << refusal.message();
        return false;
    }
}

// Where a sub-set is copied into the folder of a new multi-set: the name, else the name with "_1",
// "_2", ... appended, so that it takes no folder there and neither a folder nor a set among the
// entries kept from the set it replaces, which would otherwise be merged into the copy.
QString SubSetCopyPath(const QString& folder, const QString& name, const QSet<QString>& kept)
{
    const auto taken = [&](const QString& candidate) {
        return kept.contains(candidate) || kept.contains(candidate + SetSuffix)
               || QFileInfo(folder + u'/' + candidate).isDir();
    };
    QString candidate = name;
    for (std::uint64_t n = 1; taken(candidate); ++n)
        candidate = QStringLiteral("%1_%2").arg(name, QString::number(n));
    return folder + u'/' + candidate;
}

// How a copy or move into a place that is to be free ended.
enum class FreeCopy { Done, Failed, PlaceTaken };

// Copies the set (its folder, whole or only its files but ".set" ones, with `everyEntry` also the
// hidden entries that the progress copy leaves out; then its ".set" file) beside the target, and
// puts the copy there only once it is whole and the place is still as free as `place` says under the
// set's swap lock: PlaceTaken, with nothing written at the target, when a set or anything else lies
// there by then. A cancel or a failure leaves no copy.
FreeCopy CopyIntoFreePlace(const QString& source, const QString& target, const RTE::I_ActivityControl& control,
                           RTE::I_ActivityFeedback& feedback, bool wholeTree,
                           Private::TargetPlace place = Private::TargetPlace::Free, bool everyEntry = false)
{
    if (C_SetFactory::Instance().Exists(target))
        return FreeCopy::PlaceTaken;
    if (!MayMakeSetAt(target))
        return FreeCopy::Failed;
    std::optional<Private::SetReplacement> copy;
    const QStringList excluded = wholeTree ? QStringList() : QStringList{SetSuffix};
    if (!Succeeds([&] {
            copy.emplace(target);
            RTE::FileSystem::CopyFolder(source, copy->path(), control, feedback, true, wholeTree, excluded, false);
        })
        || control.isCanceled() || (everyEntry && !CopyMissingEntries(source, copy->path()))
        || !CopySetFile(source, copy->path(), false))
        return FreeCopy::Failed;
    try {
        copy->commit({}, place);
    } catch (const Private::SetPlaceTaken&) {
        return FreeCopy::PlaceTaken;
    } catch (const std::exception&) {
        return FreeCopy::Failed;
    }
    return FreeCopy::Done;
}

// Moves the set into the free place as CopyIntoFreePlace puts a copy there: on one volume both sets
// are swapped as one, so readers of either see it before the move or after it; across volumes the
// copy (0 to 50 %) is followed by the removal of the source (50 to 100 %).
FreeCopy MoveIntoFreePlace(const QString& source, const QString& target, const RTE::I_ActivityControl& control,
                           RTE::I_ActivityFeedback& feedback)
{
    if (!OnOneVolume(source + SetSuffix, QFileInfo(target).absolutePath())) {
        RTE::SubActivityFeedback half(feedback, 0, 50);
        const FreeCopy copied =
            CopyIntoFreePlace(source, target, control, half, true, Private::TargetPlace::FreeButALink, true);
        if (copied != FreeCopy::Done)
            return copied;
        half.SetProgressRange(50, 100);
        return Succeeds([&] {
                   RTE::FileSystem::RemoveFolder(source, control, half, false);
                   RTE::FileSystem::RemoveFile(source + SetSuffix);
               })
                   ? FreeCopy::Done
                   : FreeCopy::Failed;
    }
    if (C_SetFactory::Instance().Exists(target))
        return FreeCopy::PlaceTaken;
    if (!MayMakeSetAt(target))
        return FreeCopy::Failed;
    try {
        Private::ReplaceSet(source, target, {}, {}, Private::SwapSource::Set,
                            Private::TargetPlace::FreeButALink);
    } catch (const Private::SetPlaceTaken&) {
        return FreeCopy::PlaceTaken;
    } catch (const std::exception&) {
        return FreeCopy::Failed;
    }
    // The swap moved the folder and the ".set" file at once.
    feedback.reportProgress(50);
    feedback.reportProgress(100);
    return FreeCopy::Done;
}

// Puts a set under the unique name that MakeUniqueSetName gives the path in its folder, with `put`;
// where another process took that name first, under the next one, unless the name stays taken by
// what is no set. The name taken goes to `newPath`.
template <class Put>
FreeCopy UnderUniqueName(const QString& path, bool cache, const RTE::I_ActivityControl& control, QString& newPath,
                         Put put)
{
    newPath = MakeUniqueSetName(path, cache);
    FreeCopy done = put(Name(newPath));
    for (QString next; done == FreeCopy::PlaceTaken && !control.isCanceled()
                       && (next = MakeUniqueSetName(path, cache)) != newPath;)
        done = put(Name(newPath = next));
    return done;
}

QString TemporaryName(const QString& name)
{
    const QString folder = QFileInfo(name).absolutePath();
    QString candidate;
    do {
        candidate = folder + QStringLiteral("/_Temp") + QString::number(QRandomGenerator::global()->bounded(1 << 30))
                    + QString::number(QRandomGenerator::global()->bounded(1 << 30));
    } while (RTE::FileSystem::Exists(candidate) || RTE::FileSystem::Exists(candidate + SetSuffix));
    return candidate;
}

} // namespace

bool C_SetFactory::ReleaseForReplacing(const QString& path)
{
    RemoveFromPersistantCache(path);
    RemoveFromCacheInternal(path, true);
    const QString file = Name(path) + SetSuffix;
    // One look as a swap leaves the set: another store's swap may have its ".set" file aside.
    return RTE::FileSystem::ReadSetWhole(Name(path), [&] {
        return !RTE::FileSystem::Exists(file) || RTE::FileSystem::HasWritePermissions(file);
    });
}

C_SetFactory::CopyResult C_SetFactory::CopyOnto(const QString& from, const QString& to, bool recursive, bool replace,
                                                bool announceReplaced, const CopyCompletion& complete)
{
    if (!MayMakeSetAt(to))
        return CopyInvalidTarget;
    const bool existed = Exists(to);
    std::vector<QString> goingSubSets;
    // Past the check a folder without its ".set" file is empty; the swap refuses it should anything
    // appear in it meanwhile.
    QStringList kept;
    if (existed && replace && !ReleaseForReplacing(to))
        return CopyTargetNotRemoved;
    if (existed && !replace) {
        const QString folder = QDir::cleanPath(QFileInfo(to).absoluteFilePath());
        if (!Succeeds([&] {
                for (const QString& subSet : GetSubSetPaths(Open(to, true))) {
                    // The sub-sets in the set's folder go with it, as Remove would remove them.
                    if (ReleaseForReplacing(subSet) && RTE::FileSystem::Exists(subSet + SetSuffix)
                        && QDir::cleanPath(QFileInfo(subSet).absolutePath()) == folder)
                        goingSubSets.push_back(subSet);
                }
                RemoveFromPersistantCache(to);
                RemoveFromCacheInternal(to, true);
                kept = KeptEntries(to, goingSubSets);
            }))
            return CopyTargetNotRemoved;
    }
    Private::SetReplacement copy(to);
    if (!CopySetFile(from, copy.path(), true)
        || !Succeeds([&] { SetNameShortening::cleanSetTitle(copy.path()); }))
        return CopyFilesFailed;
    if (!Succeeds([&] { RTE::FileSystem::CreateDirectory(copy.path(), "Set"); }))
        return CopyFolderNotCreated;
    if (!C_SetUtilities::CopyFiles(from, copy.path(), recursive))
        return CopyFilesFailed;
    if (!recursive && replace) {
        const QRegularExpression setFile(QStringLiteral(".*\\.set$"), QRegularExpression::CaseInsensitiveOption);
        for (const QFileInfo& file : QDir(copy.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (setFile.match(file.fileName()).hasMatch())
                Succeeds([&] { RTE::FileSystem::RemoveFile(file.absoluteFilePath()); });
        }
    }
    if (complete && !complete(copy.path(), kept))
        return CopyFilesFailed;
    Private::ReplacedSet replaced;
    if (!Succeeds([&] { replaced = copy.commit(kept); }))
        return existed ? CopyTargetNotRemoved : CopyFilesFailed;
    for (const QString& subSet : goingSubSets) {
        Q_EMIT SetRemoved(replaced.aside + QLatin1Char('/') + QFileInfo(subSet).fileName());
        Q_EMIT SetRemoved(subSet);
    }
    if (existed && announceReplaced) {
        if (replace)
            AnnounceReplaced(*this, replaced, to);
        Q_EMIT SetRemoved(to);
    }
    return CopyOk;
}

CopyMoveResult C_SetFactory::Copy(const QStringList& sources, const QString& targetFolder,
                                  const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback,
                                  bool cacheNames)
{
    CopyMoveResult result;
    const QString folder = Name(targetFolder);
    result.success = ForEachItem(sources, control, feedback, [&](const QString& source, RTE::I_ActivityFeedback& item) {
        const QString name = NameInTarget(Open(source, true)->GetTitle(), source);
        if (name.isEmpty())
            return false;
        QString newPath;
        const FreeCopy copied = UnderUniqueName(folder + QLatin1Char('/') + name, cacheNames, control, newPath,
                                                [&](const QString& to) {
                                                    return CopyIntoFreePlace(Name(source), to, control, item, true);
                                                });
        if (SetNameShortening::isShortened(source)) {
            SetNameShortening::cleanSetTitle(newPath);
            const std::optional<QString> shortened =
                SetNameShortening::shorten(folder, QFileInfo(newPath).fileName());
            if (shortened && !shortened->isEmpty())
                newPath = *shortened;
        }
        // Observers hear only of sets that were made.
        if (copied == FreeCopy::Done)
            Q_EMIT SetCreated(newPath);
        result.newPaths[source] = newPath;
        return copied == FreeCopy::Done;
    });
    return result;
}

bool C_SetFactory::Copy(const QString& sourcePath, const QString& targetPath, const RTE::I_ActivityControl& control,
                        RTE::I_ActivityFeedback& feedback, bool announce, bool wholeTree)
{
    const QString target = Name(targetPath);
    if (CopyIntoFreePlace(Name(sourcePath), target, control, feedback, wholeTree) != FreeCopy::Done)
        return false;
    if (announce)
        Q_EMIT SetCreated(target);
    return true;
}

bool C_SetFactory::Copy(const QString& source, const QString& target, bool recursive, bool replace)
{
    m_lastCopyResult = CopyOk;
    const QString from = Name(source);
    const QString to = Name(target);
    if (!Exists(from))
        m_lastCopyResult = CopySourceMissing;
    // A recursive copy into its own source would copy itself.
    else if (to.isEmpty() || Same(from, to) || (recursive && RTE::FileSystem::LiesWithin(to, from)))
        m_lastCopyResult = CopyInvalidTarget;
    else
        m_lastCopyResult = CopyOnto(from, to, recursive, replace, true);
    if (m_lastCopyResult != CopyOk)
        return false;
    Q_EMIT SetCreated(to);
    return true;
}

bool C_SetFactory::CopyMultiSet(const QString& sourcePath, const QString& targetPath)
{
    const QString source = Name(sourcePath);
    const QString target = Name(targetPath);
    if (!Exists(source) || Same(source, target) || target.isEmpty())
        return false;
    // The sub-set names come from the multi-set's list, which keeps only plain names: each copy
    // stays inside the new folder.
    const std::vector<QString> subSets = GetSubSetPaths(Open(source, true));
    QStringList copied;
    const auto copySubSets = [&](const QString& folder, const QStringList& kept) {
        if (!subSets.empty()) {
            const QSet<QString> keptNames(kept.begin(), kept.end());
            Private::SubSetParameter list(folder);
            for (const QString& subSet : subSets) {
                // The sub-set's ".set" file came with the multi-set's files; the copy below brings its own.
                QFile::remove(folder + u'/' + QFileInfo(subSet).fileName() + SetSuffix);
                const QString copy = SubSetCopyPath(folder, QFileInfo(subSet).fileName(), keptNames);
                if (CopyOnto(Name(subSet), copy, false, true, false) != CopyOk)
                    return false;
                copied << QFileInfo(copy).fileName();
                list.appendSubSetName(copied.back(), {});
            }
            if (!Succeeds([&] { list.Save(); }))
                return false;
        }
        // What the old folder keeps never gives way to a file of the copy: such a copy fails.
        return std::none_of(kept.begin(), kept.end(),
                            [&](const QString& name) { return RTE::FileSystem::EntryPresent(folder + u'/' + name); });
    };
    if (CopyOnto(source, target, false, false, false, copySubSets) != CopyOk)
        return false;
    for (const QString& name : std::as_const(copied))
        Q_EMIT SetCreated(target + u'/' + name);
    Q_EMIT SetCreated(target);
    return true;
}

bool C_SetFactory::Move(const QStringList& sources, const QString& targetFolder, const RTE::I_ActivityControl& control,
                        RTE::I_ActivityFeedback& feedback, bool announce)
{
    const QString folder = Name(targetFolder);
    return ForEachItem(sources, control, feedback, [&](const QString& sourcePath, RTE::I_ActivityFeedback& item) {
        const QString name = NameInTarget(Open(sourcePath, true)->GetTitle(), sourcePath);
        const QString source = Name(sourcePath);
        RemoveFromPersistantCache(source);
        RemoveFromCacheInternal(source, true);
        QString target;
        if (name.isEmpty() || !Exists(source)
            || UnderUniqueName(folder + QLatin1Char('/') + name, true, control, target, [&](const QString& to) {
                   return MoveIntoFreePlace(source, to, control, item);
               }) != FreeCopy::Done)
            return false;
        Q_EMIT SetRemoved(source);
        if (announce)
            Q_EMIT SetCreated(target);
        return true;
    });
}

bool C_SetFactory::Move(const QString& sourcePath, const QString& targetPath, const RTE::I_ActivityControl& control,
                        RTE::I_ActivityFeedback& feedback, bool announce)
{
    const QString source = Name(sourcePath);
    const QString target = Name(targetPath);
    RemoveFromPersistantCache(source);
    RemoveFromCacheInternal(source, true);
    if (!Exists(source) || target.isEmpty() || Same(source, target)
        || MoveIntoFreePlace(source, target, control, feedback) != FreeCopy::Done)
        return false;
    Q_EMIT SetRemoved(source);
    if (announce)
        Q_EMIT SetCreated(target);
    return true;
}

bool C_SetFactory::Move(const QString& source, const QString& target, bool announce)
{
    const QString from = Name(source);
    const QString to = Name(target);
    RemoveFromPersistantCache(from);
    RemoveFromCacheInternal(from, true);
    if (!Exists(source) || to.isEmpty() || Same(from, to) || !MayMakeSetAt(to))
        return false;
    // A set at the target goes only when the moved one takes its place.
    const bool replacing = Exists(to);
    if (replacing && !ReleaseForReplacing(to))
        return false;
    Private::ReplacedSet replaced;
    if (OnOneVolume(from + SetSuffix, QFileInfo(to).absolutePath())) {
        // Both sets are swapped as one: readers of either see it before the move or after it. A move
        // that replaces no set takes no place that holds something, an empty folder neither.
        if (!Succeeds([&] {
                replaced = Private::ReplaceSet(from, to, {}, {}, Private::SwapSource::Set,
                                               replacing ? Private::TargetPlace::Any : Private::TargetPlace::Free);
            }))
            return false;
        if (replacing)
            AnnounceReplaced(*this, replaced, to);
    } else {
        Private::SetReplacement copy(to);
        if (!CopySetFile(from, copy.path(), false))
            return false;
        // The source goes only when every entry of its folder has a copy; a folder that is no set
        // takes the copy in among its entries.
        const bool copied =
            Succeeds([&] { RTE::FileSystem::CreateDirectory(copy.path(), "Set"); }) && CopyEveryEntry(from, copy.path());
        if (!copied || !Succeeds([&] { replaced = copy.commit(); }))
            return false;
        AnnounceReplaced(*this, replaced, to);
        if (!Remove(source))
            return false;
    }
    Q_EMIT SetRemoved(from);
    if (announce)
        Q_EMIT SetCreated(to);
    return true;
}

bool C_SetFactory::Remove(const QStringList& paths, const RTE::I_ActivityControl& control,
                          RTE::I_ActivityFeedback& feedback, const std::shared_ptr<SetTrashCan>& trashCan)
{
    return ForEachItem(paths, control, feedback, [&](const QString& path, RTE::I_ActivityFeedback& item) {
        return Remove(path, control, item, trashCan);
    });
}

bool C_SetFactory::Remove(const QString& path, const RTE::I_ActivityControl& control,
                          RTE::I_ActivityFeedback& feedback, const std::shared_ptr<SetTrashCan>& trashCan)
{
    const QString name = Name(path);
    RemoveFromPersistantCache(name);
    RemoveFromCacheInternal(name, true);
    if (!Private::SetOnDisk(name))
        return true;
    // What is no set is the user's: a folder of files without a ".set" file, or a ".set" that is a
    // link or a folder, is left as it is.
    if (Private::NoSetAt(name)) {
        qCWarning(SetOperationsLog).noquote() << QStringLiteral("%1 is not a set: it is not removed").arg(name);
        return false;
    }
    if (trashCan)
        return trashCan->put(name, control, feedback);
    if (!Succeeds([&] { RTE::FileSystem::RemoveFolder(name, control, feedback, false); }))
        return false;
    const bool removed = Succeeds([&] { RTE::FileSystem::RemoveFile(name + SetSuffix); });
    Q_EMIT SetRemoved(path);
    return removed;
}

bool C_SetFactory::Remove(const QString& path, QString& error)
{
    error.clear();
    // A caller that removes a set that is not there is told so.
    if (!Exists(path)) {
        error = QStringLiteral("SET does not exist");
        return false;
    }
    RemoveFromPersistantCache(path);
    RemoveFromCacheInternal(path, true);
    if (!Exists(path))
        return true;
    const QString name = Name(path);
    const QString file = name + SetSuffix;
    const bool fileExists = RTE::FileSystem::Exists(file);
    const bool folderExists = RTE::FileSystem::Exists(name);
    if (fileExists && !RTE::FileSystem::HasWritePermissions(file)) {
        error = QStringLiteral("No write access to SET");
        return false;
    }
    if (!fileExists && !folderExists) {
        error = QStringLiteral("SET does not exist");
        return false;
    }
    const QString folderAside = TemporaryName(name);
    const QString fileAside = folderAside + SetSuffix;
    const auto rename = [](const QString& from, const QString& to) {
        return Succeeds([&] { RTE::FileSystem::Rename(from, to); });
    };
    if (folderExists && !rename(name, folderAside)) {
        error = QStringLiteral("SET folder may be used by other application");
        return false;
    }
    if (fileExists && !rename(file, fileAside)) {
        if (folderExists)
            rename(folderAside, name);
        error = QStringLiteral("SET file may be used by other application");
        return false;
    }
    if (RTE::FileSystem::Exists(folderAside)
        && !Succeeds([&] { RTE::FileSystem::RemoveDirectory(folderAside); })) {
        if (fileExists)
            rename(fileAside, file);
        if (folderExists)
            rename(folderAside, name);
        error = QStringLiteral("SET directory can't be removed");
        return false;
    }
    if (RTE::FileSystem::Exists(fileAside)) {
        if (!Succeeds([&] { RTE::FileSystem::RemoveFile(fileAside); })) {
            rename(fileAside, file);
            error = QStringLiteral("SET file can't be removed");
            return false;
        }
        Q_EMIT SetRemoved(folderAside);
    }
    Q_EMIT SetRemoved(path);
    return true;
}

bool C_SetFactory::Remove(const QString& path)
{
    QString error;
    return Remove(path, error);
}

bool C_SetFactory::Rename(const QString& path, const QString& newName)
{
    // The set stays in its folder and opens under its new name.
    if (!isPlainSetName(newName))
        return false;
    const QString oldPath = QDir::cleanPath(Name(path));
    RemoveFromPersistantCache(oldPath);
    RemoveFromCacheInternal(oldPath, true);
    const QString newPath = QDir::cleanPath(QFileInfo(oldPath).absolutePath() + QLatin1Char('/') + newName);
    if (!renameSetOrProject(oldPath, newPath, SetSuffix, true))
        return false;
    Q_EMIT SetRenamed(oldPath, newPath);
    return true;
}

void C_SetFactory::UpdateSet(const QString& path)
{
    const std::shared_ptr<I_Set> set = findInCache(path);
    if (set->IsOpen()) {
        set->Close();
        RemoveFromCacheInternal(path, false);
        Q_EMIT SetRemoved(path);
    }
    Q_EMIT SetCreated(path);
}

C_SetFactory::CopyResult C_SetFactory::getLastCopyResult() const
{
    return m_lastCopyResult;
}

void C_SetFactory::makeHidden(const QString& path, const QString& information)
{
    const QString marker = Name(path) + HiddenSuffix;
    // A marker that was not written whole hides nothing, so that nobody is told it does.
    if (!RTE::FileSystem::SaveBytes(marker, information.toUtf8())) {
        Private::LogUnwrittenFile(marker);
        return;
    }
    Q_EMIT SetVisibilityChanged(path, false);
}

void C_SetFactory::makeVisible(const QString& path)
{
    const QString marker = Name(path) + HiddenSuffix;
    if (RTE::FileSystem::Exists(marker))
        QFile::remove(marker);
    Q_EMIT SetVisibilityChanged(path, true);
}

bool C_SetFactory::isHidden(const std::shared_ptr<I_Set>& set) const
{
    return set && RTE::FileSystem::Exists(set->GetPath() + HiddenSuffix);
}

QString C_SetFactory::getHiddenInfo(const std::shared_ptr<I_Set>& set) const
{
    if (!isHidden(set))
        return QString();
    QFile marker(set->GetPath() + HiddenSuffix);
    if (!RTE::FileSystem::OpenToRead(marker))
        return QString();
    return QString::fromUtf8(marker.readAll());
}

bool C_SetFactory::allVisible(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!Exists(path) || isHidden(Open(path, true)))
            return false;
    }
    return true;
}

} // namespace SetApi
