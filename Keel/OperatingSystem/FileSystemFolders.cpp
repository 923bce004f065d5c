// Copying, moving and removing whole folders entry by entry, with progress and cancellation; every
// entry is reached from the descriptor of its folder, never through a link (SetTree.h).
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/FileSystemPlatform.h"
#include "Keel/OperatingSystem/SetTree.h"

#include "Keel/Exception.h"
#include "Keel/I_ActivityControl.h"
#include "Keel/I_ActivityFeedback.h"
#include "Keel/SubActivityFeedback.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace RTE::FileSystem {

namespace {

// Names stay as the raw bytes of the file system and are decoded only for messages, so that a name
// which does not decode cleanly still reaches its entry. CopyFolder and RemoveFolder treat the
// three kinds in different steps, hence three lists instead of one.
struct FolderContent
{
    std::vector<QByteArray> folders;
    std::vector<QByteArray> files;
    std::vector<QByteArray> links;
};

// Every folder, every file and every link below the root, as paths below it, each in the order of the
// walk (a folder before its content); hidden entries are left out, linked folders are not entered,
// and pipes, devices and sockets are none of them. False when a folder could not be listed.
bool Walk(const TreeFolder& root, FolderContent& content)
{
    std::vector<TreeEntry> entries;
    const bool whole = WalkTree(root, false, entries);
    // The names found are sorted into the lists even when the walk was not whole, so the caller
    // decides whether a partial list will do. Entries of other kinds fall through and are dropped.
    for (TreeEntry& entry : entries) {
        if (entry.kind == EntryKind::Folder)
            content.folders.push_back(std::move(entry.name));
        else if (entry.kind == EntryKind::File)
            content.files.push_back(std::move(entry.name));
        else if (entry.kind == EntryKind::Link)
            content.links.push_back(std::move(entry.name));
    }
    return whole;
}

// Turns "sub/a.wav" and 33.33 into "sub/a.wav (33%)". Both values go into one arg call, so a "%2"
// inside a file name is not taken for a place to fill.
QString ProgressMessage(const QString& relative, double progress)
{
    return QStringLiteral("%1 (%2%)").arg(relative, QString::number(std::round(progress), 'g', 6));
}

// Cleans up after a failed or canceled copy. When the target was not allowed to exist, CopyFolder
// has checked that it was absent, so the whole tree is the work of this copy and can go. Otherwise
// it may hold older content, and whatever was copied so far stays.
void RemoveUnlessMayExist(const QString& target, bool targetMayExist)
{
    if (!targetMayExist)
        RemoveFolderTree(target);
}

bool IsAbsolute(const QString& path)
{
    return !QDir::isRelativePath(FixPath(path));
}

// The last name of a path below a folder, as its user reads it.
QString LastName(const QByteArray& relative)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole name is kept;
    // "a/b.wav" gives "b.wav".
    return QFile::decodeName(relative.mid(relative.lastIndexOf('/') + 1));
}

} // namespace

// With a size of 2.5 MiB the pieces are 1, 1 and 0.5 MiB, and `copied` hears 1, 2 and 3. Without a
// size, `left` stays at -1 and a short or empty piece ends the loop.
bool Private::CopyInPieces(int from, int to, const std::function<bool(std::uint32_t)>& copied, qint64 size)
{
    const std::unique_ptr<char[]> buffer(new char[CopyPieceSize]);
    // A source without a size of its own (a file of /proc) is read to its end.
    qint64 left = size > 0 ? size : -1;
    for (std::uint32_t piece = 1;; ++piece) {
        // Never more than CopyPieceSize, which is what the buffer holds.
        const qint64 wanted = left < 0 ? CopyPieceSize : std::min(left, CopyPieceSize);
        const qint64 bytes = CopyPiece(from, to, wanted, buffer.get());
        // Zero bytes mean that the source ended exactly at a piece border, which is a success; a
        // negative count is a failure.
        if (bytes <= 0)
            return bytes == 0;
        // Asked after the last piece too, so a refusal there still makes the whole copy count as
        // stopped.
        if (copied && !copied(piece))
            return false;
        if (left > 0)
            left -= bytes;
        // A short piece ends at the end of the source, and so does its size.
        if (bytes < wanted || left == 0)
            return true;
    }
}

// Checks everything before it creates anything, then lists the source completely and copies
// folders, files and links in that order. Failures throw, but a cancel returns normally, so the
// caller must ask `control` whether the copy is complete. The excluded suffixes are consulted only
// when `recursive` is false.
void CopyFolder(const QString& source, const QString& target, const I_ActivityControl& control,
                I_ActivityFeedback& feedback, bool targetMayExist, bool recursive,
                const QStringList& excludedSuffixes, bool overwrite)
{
    if (source.isEmpty() || target.isEmpty())
        RTE_THROW(InvalidArgumentError, QStringLiteral("The source folder and the target folder name must not be empty."));
    if (!IsAbsolute(source) || !IsAbsolute(target))
        RTE_THROW(InvalidArgumentError, QStringLiteral("Source and target folders must be absolute paths."));
    const QString from = FixPath(source);
    const QString to = QDir(FixPath(target)).absolutePath();
    // What a link in the source's place points at is not copied.
    const TreeFolder sourceTree = TreeFolder::open(from);
    if (!sourceTree.held())
        RTE_THROW(InvalidArgumentError, QStringLiteral("The source folder must exist."));
    if (!targetMayExist && QFileInfo::exists(to))
        RTE_THROW(InvalidArgumentError, QStringLiteral("The target folder must not exist."));
    // The target is created before the source is walked, so a target inside the source would turn
    // up in the walk as part of what is to be copied.
    if (recursive && LiesWithin(to, from))
        RTE_THROW(InvalidArgumentError, QStringLiteral("The target folder must not lie inside the source folder."));
    if (!QDir().mkpath(to))
        RTE_THROW(LogicError, QStringLiteral("Could not create the target folder: ") + target);
    // Opened only after mkpath, since the entries are created from this held folder and not from
    // the path.
    const TreeFolder targetTree = TreeFolder::open(to);
    if (!targetTree.held())
        RTE_THROW(LogicError, QStringLiteral("Could not create the target folder: ") + target);

    FolderContent work;
    if (recursive) {
        if (!Walk(sourceTree, work)) {
            // Read before the clean-up, whose own system calls may change errno.
            const QString reason = qt_error_string(errno);
            RemoveUnlessMayExist(to, targetMayExist);
            RTE_THROW(LogicError, QStringLiteral("The source folder %1 could not be read whole: %2").arg(from, reason));
        }
    } else {
        std::vector<TreeEntry> entries;
        sourceTree.entries(entries);
        for (TreeEntry& entry : entries) {
            const QString path = sourceTree.pathOf(entry.name);
            // The suffix is compared with the end of the full path, and case counts: ".tmp" leaves
            // out "/a/x.tmp" but not "/a/x.TMP".
            const bool excluded = std::any_of(excludedSuffixes.begin(), excludedSuffixes.end(),
                                              [&](const QString& suffix) { return path.endsWith(suffix); });
            if (entry.hidden() || excluded)
                continue;
            // A link to a folder is no file of this folder.
            if (entry.kind == EntryKind::Link && !entry.toFolder)
                work.links.push_back(std::move(entry.name));
            else if (entry.kind == EntryKind::File)
                work.files.push_back(std::move(entry.name));
        }
    }

    // An empty source gives 0 here, but then none of the loops below runs, so nothing is divided
    // by it.
    const double total = double(work.folders.size() + work.files.size() + work.links.size());
    double counter = 0;
    const auto report = [&feedback](const QString& relative, double progress) {
        feedback.reportProgress(progress);
        feedback.reportMessage(ProgressMessage(relative, progress));
    };
    // The folders come first, and in the order of the walk, so that each parent is there before
    // its subfolders and every file finds its folder.
    for (const QByteArray& folder : std::as_const(work.folders)) {
        const QString relative = QFile::decodeName(folder);
        counter += 1;
        const double progress = counter * 100 / total;
        report(relative, progress);
        if (!targetTree.make(folder).held()) {
            RemoveUnlessMayExist(to, targetMayExist);
            RTE_THROW(LogicError, QStringLiteral("The folder \"%1\" could not be created in the target folder.").arg(relative));
        }
        if (control.isCanceled()) {
            RemoveUnlessMayExist(to, targetMayExist);
            return;
        }
    }
    for (const QByteArray& file : std::as_const(work.files)) {
        const QString relative = QFile::decodeName(file);
        counter += 1;
        const double progress = counter * 100 / total;
        // With 4 entries and the second in hand, progress stands at 50 and rest is 2/3, so the
        // pieces advance it by at most 25 * 2/3, to about 66.7, below the 75 of the next entry.
        // For the last entry rest is 0, which keeps the progress from passing 100.
        report(relative, progress);
        // The share of the rest that this file's pieces advance; with one entry in all there is no rest.
        const double rest = total > 1 ? (total - counter) / (total - 1) : 0.0;
        TreeFileCopy how;
        how.overwrite = overwrite;
        // The lambda refers to variables of this pass of the loop; `how` must not outlive it.
        how.progress = [&](std::uint32_t piece, std::uint32_t pieces) {
            report(relative, progress + double(piece) / double(pieces) * (100.0 / total) * rest);
        };
        how.cancel = [&control] { return control.isCanceled(); };
        QString reason;
        if (CopyTreeFile(sourceTree, file, targetTree, file, how, reason) != FileCopied::Copied) {
            RemoveUnlessMayExist(to, targetMayExist);
            RTE_THROW(LogicError, QStringLiteral("The file \"%1\" could not be copied to the target folder.")
                                      .arg(sourceTree.pathOf(file)));
        }
        if (control.isCanceled()) {
            RemoveUnlessMayExist(to, targetMayExist);
            return;
        }
    }
    for (const QByteArray& link : std::as_const(work.links)) {
        counter += 1;
        report(QFile::decodeName(link), counter * 100 / total);
        QString reason;
        if (!CopyTreeLink(sourceTree, link, targetTree, link, overwrite, reason)) {
            RemoveUnlessMayExist(to, targetMayExist);
            RTE_THROW(LogicError, QStringLiteral("The link \"%1\" could not be copied to the target folder.")
                                      .arg(sourceTree.pathOf(link)));
        }
        if (control.isCanceled()) {
            RemoveUnlessMayExist(to, targetMayExist);
            return;
        }
    }
}

// Splits each path into its folder and the name in it, and copies between the two held folders.
// Every outcome but a finished copy comes back as false, and the reason is not handed on.
bool CopyFileInPieces(const QString& source, const QString& target,
                      std::function<void(std::uint32_t, std::uint32_t)> progress, std::function<bool()> cancel,
                      bool overwrite)
{
    QByteArray from;
    QByteArray to;
    const TreeFolder sourceFolder = TreeFolder::holding(FixPath(source), from);
    const TreeFolder targetFolder = TreeFolder::holding(FixPath(target), to);
    TreeFileCopy how;
    how.overwrite = overwrite;
    how.progress = std::move(progress);
    how.cancel = std::move(cancel);
    QString reason;
    return CopyTreeFile(sourceFolder, from, targetFolder, to, how, reason) == FileCopied::Copied;
}

// Tries a plain rename first, which needs no copying and reports no progress. Where that fails, as
// between two volumes, the folder is copied and the source removed afterwards.
void MoveFolder(const QString& source, const QString& target, const I_ActivityControl& control,
                I_ActivityFeedback& feedback)
{
    if (source.isEmpty() || target.isEmpty())
        RTE_THROW(InvalidArgumentError, QStringLiteral("The source folder and the target folder name must not be empty."));
    if (!IsAbsolute(source) || !IsAbsolute(target))
        RTE_THROW(InvalidArgumentError, QStringLiteral("Source and target folders must be absolute paths."));
    const QString from = QDir(FixPath(source)).absolutePath();
    const QString to = QDir(FixPath(target)).absolutePath();
    if (!QFileInfo::exists(from) || QFileInfo::exists(to))
        RTE_THROW(InvalidArgumentError, QStringLiteral("The source folder must exist and target folder must not exist."));
    if (QDir().rename(from, to))
        return;
    // The copy is given the range 0 to 50 and the removal 50 to 100, so that the caller sees one
    // continuous progress for both.
    SubActivityFeedback half(feedback, 0, 50);
    CopyFolder(from, to, control, half, false, true, QStringList(), false);
    // CopyFolder returns normally when canceled, having removed its partial target. Without this
    // check the source would be removed next, and the content would be gone from both places.
    if (control.isCanceled())
        return;
    half.SetProgressRange(50, 100);
    RemoveFolder(from, control, half, false);
}

// Removes files and links one by one, so that there is progress to report and a chance to cancel,
// and then the folders. An empty path, or one that is no folder, is quietly accepted. A cancel
// also returns without an exception, and what was removed by then stays removed.
void RemoveFolder(const QString& path, const I_ActivityControl& control, I_ActivityFeedback& feedback,
                  bool stepwise)
{
    if (path.isEmpty())
        return;
    if (!IsAbsolute(path))
        RTE_THROW(InvalidArgumentError, QStringLiteral("The folder must be an absolute path."));
    // absolutePath also drops a trailing slash: "/a/b/" becomes "/a/b". The last name, needed for
    // the removal and the message, would otherwise be empty.
    const QString folder = QDir(FixPath(path)).absolutePath();
    if (!QFileInfo(folder).isDir())
        return;
    QByteArray name;
    const TreeFolder above = TreeFolder::holding(folder, name);
    const TreeFolder root = above.below(name);
    // A linked folder goes itself; what it points to stays.
    if (!root.held()) {
        if (!RemoveTreeEntry(above, name))
            RTE_THROW(LogicError, QStringLiteral("Could not remove the folder: ") + path);
        return;
    }

    FolderContent work;
    Walk(root, work);
    const double total = double(work.folders.size() + work.files.size() + work.links.size());
    double counter = 0;
    bool success = true;
    std::vector<QByteArray> entries = work.files;
    entries.insert(entries.end(), work.links.begin(), work.links.end());
    for (const QByteArray& entry : std::as_const(entries)) {
        // A failure is only noted, so that one stubborn entry does not keep the others from being
        // removed.
        if (!RemoveTreeEntry(root, entry))
            success = false;
        counter += 1;
        feedback.reportProgress(counter * 100 / total);
        feedback.reportMessage(LastName(entry));
        if (control.isCanceled())
            return;
    }
    // For a folder without files or links this is the first progress reported, as the loop above
    // did not run.
    feedback.reportProgress(100);
    feedback.reportMessage(QFileInfo(folder).fileName());
    if (!stepwise) {
        // What made the files go may also make the folder go: nothing of it left is what counts.
        success = RemoveTreeEntry(above, name);
    } else {
        for (const QByteArray& sub : work.folders) {
            if (!RemoveTreeEntry(root, sub))
                success = false;
            counter += 1;
            feedback.reportProgress(counter * 100 / total);
            feedback.reportMessage(LastName(sub));
            if (control.isCanceled())
                return;
        }
    }
    if (!success)
        RTE_THROW(LogicError, QStringLiteral("Could not remove the folder: ") + path);
}

} // namespace RTE::FileSystem
