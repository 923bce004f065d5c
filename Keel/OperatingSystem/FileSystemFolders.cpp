// Copying, moving and removing whole folders entry by entry, with progress and cancellation.
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/FileSystemPlatform.h"
#include "Keel/OperatingSystem/PartFiles.h"

#include "Keel/Exception.h"
#include "Keel/I_ActivityControl.h"
#include "Keel/I_ActivityFeedback.h"
#include "Keel/SubActivityFeedback.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>

namespace RTE::FileSystem {

namespace {

constexpr qint64 PieceSize = 1048576;

struct FolderContent
{
    QStringList folders;
    QStringList files;
    QStringList links;
};

// Every folder, every file and every link below the root, each in the order of the walk (a
// folder before its content); hidden entries are left out, and linked folders are not entered.
FolderContent Walk(const QString& root)
{
    FolderContent content;
    QDirIterator folders(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (folders.hasNext())
        content.folders << folders.next();
    QDirIterator files(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext())
        content.files << files.next();
    // Dangling links are system entries.
    QDirIterator links(root, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (links.hasNext()) {
        const QString link = links.next();
        if (links.fileInfo().isSymLink())
            content.links << link;
    }
    return content;
}

// The link itself at the target; with overwrite a file or link there is replaced.
bool CopyLinkInto(const QString& link, const QString& target, bool overwrite)
{
    const QFileInfo there(target);
    if ((there.exists() || there.isSymLink()) && (!overwrite || !QFile::remove(target)))
        return false;
    return CopyLink(link, target);
}

QString ProgressMessage(const QString& relative, double progress)
{
    return QStringLiteral("%1 (%2%)").arg(relative, QString::number(std::round(progress), 'g', 6));
}

void RemoveUnlessMayExist(const QString& target, bool targetMayExist)
{
    if (!targetMayExist)
        QDir(target).removeRecursively();
}

bool IsAbsolute(const QString& path)
{
    return !QDir::isRelativePath(FixPath(path));
}

} // namespace

bool Private::CopyInPieces(int from, int to, const std::function<bool(std::uint32_t)>& copied)
{
    const std::unique_ptr<char[]> buffer(new char[PieceSize]);
    for (std::uint32_t piece = 1;; ++piece) {
        const qint64 bytes = CopyPiece(from, to, PieceSize, buffer.get());
        if (bytes <= 0)
            return bytes == 0;
        if (copied && !copied(piece))
            return false;
        // A short piece ends at the end of the source.
        if (bytes < PieceSize)
            return true;
    }
}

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
    if (!QFileInfo(from).isDir())
        RTE_THROW(InvalidArgumentError, QStringLiteral("The source folder must exist."));
    if (!targetMayExist && QFileInfo::exists(to))
        RTE_THROW(InvalidArgumentError, QStringLiteral("The target folder must not exist."));
    if (recursive && LiesWithin(to, from))
        RTE_THROW(InvalidArgumentError, QStringLiteral("The target folder must not lie inside the source folder."));
    if (!QDir().mkpath(to))
        RTE_THROW(LogicError, QStringLiteral("Could not create the target folder: ") + target);

    FolderContent work;
    if (recursive) {
        work = Walk(from);
    } else {
        const QDir dir(from);
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::System, QDir::Unsorted)) {
            const QString path = file.absoluteFilePath();
            const bool excluded = std::any_of(excludedSuffixes.begin(), excludedSuffixes.end(),
                                              [&](const QString& suffix) { return path.endsWith(suffix); });
            if (excluded)
                continue;
            // A link to a folder is no file of this folder.
            if (file.isSymLink() && !file.isDir())
                work.links << path;
            else if (!file.isSymLink() && file.isFile())
                work.files << path;
        }
    }

    const QDir sourceDir(from);
    const double total = double(work.folders.size() + work.files.size() + work.links.size());
    double counter = 0;
    const auto report = [&feedback](const QString& relative, double progress) {
        feedback.reportProgress(progress);
        feedback.reportMessage(ProgressMessage(relative, progress));
    };
    for (const QString& folder : std::as_const(work.folders)) {
        const QString relative = sourceDir.relativeFilePath(folder);
        counter += 1;
        const double progress = counter * 100 / total;
        report(relative, progress);
        if (!QDir().mkpath(to + QLatin1Char('/') + relative)) {
            RemoveUnlessMayExist(to, targetMayExist);
            RTE_THROW(LogicError, QStringLiteral("The folder \"%1\" could not be created in the target folder.").arg(relative));
        }
        if (control.isCanceled()) {
            RemoveUnlessMayExist(to, targetMayExist);
            return;
        }
    }
    for (const QString& file : std::as_const(work.files)) {
        const QString relative = sourceDir.relativeFilePath(file);
        counter += 1;
        const double progress = counter * 100 / total;
        report(relative, progress);
        // The share of the rest that this file's pieces advance; with one entry in all there is no rest.
        const double rest = total > 1 ? (total - counter) / (total - 1) : 0.0;
        const auto pieceProgress = [&](std::uint32_t piece, std::uint32_t pieces) {
            report(relative, progress + double(piece) / double(pieces) * (100.0 / total) * rest);
        };
        const auto cancel = [&control] { return control.isCanceled(); };
        if (!CopyFileInPieces(file, to + QLatin1Char('/') + relative, pieceProgress, cancel, overwrite)) {
            RemoveUnlessMayExist(to, targetMayExist);
            RTE_THROW(LogicError, QStringLiteral("The file \"%1\" could not be copied to the target folder.")
                                      .arg(QFileInfo(file).absoluteFilePath()));
        }
        if (control.isCanceled()) {
            RemoveUnlessMayExist(to, targetMayExist);
            return;
        }
    }
    for (const QString& link : std::as_const(work.links)) {
        const QString relative = sourceDir.relativeFilePath(link);
        counter += 1;
        report(relative, counter * 100 / total);
        if (!CopyLinkInto(link, to + QLatin1Char('/') + relative, overwrite)) {
            RemoveUnlessMayExist(to, targetMayExist);
            RTE_THROW(LogicError, QStringLiteral("The link \"%1\" could not be copied to the target folder.").arg(link));
        }
        if (control.isCanceled()) {
            RemoveUnlessMayExist(to, targetMayExist);
            return;
        }
    }
}

bool CopyFileInPieces(const QString& source, const QString& target,
                      std::function<void(std::uint32_t, std::uint32_t)> progress, std::function<bool()> cancel,
                      bool overwrite)
{
    const QString to = FixPath(target);
    if (Exists(to) && !overwrite)
        return false;
    QFile input(FixPath(source));
    if (!input.open(QIODevice::ReadOnly))
        return false;
    try {
        PartFile part(to);
        const auto pieces = std::uint32_t(input.size() / PieceSize + 1);
        const bool copied = Private::CopyInPieces(input.handle(), part.handle(), [&](std::uint32_t piece) {
            if (pieces > 1 && progress)
                progress(piece, pieces);
            return !(cancel && cancel());
        });
        if (!copied)
            return false;
        input.close();
        // The copy is writable for its owner, as SetWritePermission would make it in place.
        return part.commit(part.newFileMode() | 0200).isEmpty();
    } catch (const Exception&) {
        return false;
    }
}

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
    SubActivityFeedback half(feedback, 0, 50);
    CopyFolder(from, to, control, half, false, true, QStringList(), false);
    if (control.isCanceled())
        return;
    half.SetProgressRange(50, 100);
    RemoveFolder(from, control, half, false);
}

void RemoveFolder(const QString& path, const I_ActivityControl& control, I_ActivityFeedback& feedback,
                  bool stepwise)
{
    if (path.isEmpty())
        return;
    if (!IsAbsolute(path))
        RTE_THROW(InvalidArgumentError, QStringLiteral("The folder must be an absolute path."));
    const QString folder = QDir(FixPath(path)).absolutePath();
    if (!QFileInfo(folder).isDir())
        return;
    // A linked folder goes itself; what it points to stays.
    if (QFileInfo(folder).isSymLink()) {
        if (!QFile::remove(folder))
            RTE_THROW(LogicError, QStringLiteral("Could not remove the folder: ") + path);
        return;
    }

    const FolderContent work = Walk(folder);
    const double total = double(work.folders.size() + work.files.size() + work.links.size());
    double counter = 0;
    bool success = true;
    for (const QString& file : work.files + work.links) {
        if (!QFile::remove(file))
            success = false;
        counter += 1;
        feedback.reportProgress(counter * 100 / total);
        feedback.reportMessage(QFileInfo(file).fileName());
        if (control.isCanceled())
            return;
    }
    feedback.reportProgress(100);
    feedback.reportMessage(QFileInfo(folder).fileName());
    if (!stepwise) {
        if (!QDir(folder).removeRecursively())
            success = false;
    } else {
        for (const QString& sub : work.folders) {
            if (!QDir(sub).removeRecursively())
                success = false;
            counter += 1;
            feedback.reportProgress(counter * 100 / total);
            feedback.reportMessage(QFileInfo(sub).fileName());
            if (control.isCanceled())
                return;
        }
    }
    if (!success)
        RTE_THROW(LogicError, QStringLiteral("Could not remove the folder: ") + path);
}

} // namespace RTE::FileSystem
