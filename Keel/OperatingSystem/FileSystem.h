#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDataStream;
class QTextStream;
class QXmlStreamWriter;

namespace RTE {
class I_ActivityControl;
class I_ActivityFeedback;
} // namespace RTE

// File, folder and path services over paths given as Qt strings. Every
// operation brings a path into the form of FixPath first; returned paths use "/".
namespace RTE::FileSystem {

class SaveFile;

// The separator that FixPath puts between path elements.
extern const QString Slash;

// Opens the file for reading, as QFile::open does with the mode: false when it does not open, the
// system's reason in its errorString(). It is opened without waiting, and what is no regular file (a
// pipe, a device, a socket) is refused before anything is read with RTE::Exception "<path> is not a
// regular file"; once open, the file no longer knows its name (fileName() is empty). Where the
// process or the system has no descriptor or no memory left to open it, which says nothing of the
// file, throws RTE::Exception "Can't open <path>: <reason>" instead, so that no caller takes the file
// for missing or damaged. Any other device opens as its open() does.
bool OpenToRead(QIODevice& device, QIODevice::OpenMode mode = QIODevice::ReadOnly);

// Opens the file of the path for reading as a runtime-library stream, without waiting on it, as
// OpenToRead opens a file: nullptr where it does not open (a folder neither; errno tells why), and
// RTE::Exception "<path> is not a regular file" where it is no file to read.
FILE* OpenStreamToRead(const QString& path);

// Queries
bool Exists(const QString& path);
std::uint64_t GetSize(const QString& path);
QDateTime GetModificationTime(const QString& path);
bool HasWritePermissions(const QString& path);
void SetWritePermission(const QString& path);

// Creating folders; the label names what the folder is for and has no effect.
void CreateDirectory(const QString& path, const std::string& label);
void CreateDirectoryHierarchy(const QString& path, const std::string& label);
bool WaitForAccess(const QString& path, const std::string& label);
// Makes the folder with every folder above it that is missing, once: an empty text on success,
// else the system's reason.
QString MakeFolders(const QString& path);
// Makes the folders above the file of the path that are missing, as a store does before it writes
// the file: MakeFolders of its folder. A path whose last name is empty, "." or ".." names a folder,
// no file: nothing is made, and the reason is the system's for such a file ("Is a directory").
QString MakeFoldersOfFile(const QString& path);

// Files
void CopyFile(const QString& source, const QString& target, bool overwrite);
void MoveFile(const QString& source, const QString& target, bool overwrite);
void Rename(const QString& oldPath, const QString& newPath);
void RemoveFile(const QString& path);
bool RemoveFileNative(const QString& path);
void RemoveFiles(const QString& folder, const QString& pattern);

// Links: the recursive copies below copy a link itself, never what it points to, and refuse a
// target inside the source; the removals remove a link, never what it points to.
// CopyLink is false when something is at the target or the link cannot be made.
bool CopyLink(const QString& link, const QString& target);
// Whether the path is the folder or lies below it, links resolved as far as the path exists.
bool LiesWithin(const QString& path, const QString& folder);

// Folders without progress
void CopyFolder(const QString& source, const QString& target);
void CopyOverwriteRecursive(const QString& source, const QString& target);
void LazyCopyFolderContent(const QDir& source, const QDir& target);
void MoveFolder(const QString& source, const QString& target);
void RemoveDirectory(const QString& path);
void RemoveFolder(const QString& path, bool recursive);

// Folders with progress, entry by entry; the control is asked after every entry.
void CopyFolder(const QString& source, const QString& target, const I_ActivityControl& control,
                I_ActivityFeedback& feedback, bool targetMayExist, bool recursive,
                const QStringList& excludedSuffixes, bool overwrite);
// Copies in pieces of 1 MiB, reporting (piece, pieces) for files of 1 MiB or more. The copy is
// written beside the target and takes its place only when complete, so a cancel or a
// failure leaves an existing target as it was. False on any failure or cancel.
bool CopyFileInPieces(const QString& source, const QString& target,
                      std::function<void(std::uint32_t, std::uint32_t)> progress, std::function<bool()> cancel,
                      bool overwrite);
void MoveFolder(const QString& source, const QString& target, const I_ActivityControl& control,
                I_ActivityFeedback& feedback);
void RemoveFolder(const QString& path, const I_ActivityControl& control, I_ActivityFeedback& feedback,
                  bool stepwise);

// Listings, sizes and drives
enum E_DriveType {
    DriveUnknown = 0,
    DriveNoRootDirectory = 1,
    DriveRemovable = 2,
    DriveFixed = 3,
    DriveRemote = 4,
    DriveOptical = 5,
    DriveRamDisk = 6,
};

// Entries directly in the folder (and with `recursive` below it) whose names contain a match
// of the regular expression, compared without case: folders with `folders`, else files.
std::vector<QString> GetFiles(const QString& folder, const QString& pattern, bool recursive, bool folders);
// Ordered as a person reads numbers: B2 before B10.
QList<QFileInfo> SortFileInfoList(const QList<QFileInfo>& list);
std::vector<QString> SortFileInfoList(const std::vector<QString>& list);
// The bytes of the files below the folder; the slow pace pauses 10 ms after every entry of
// the top five levels. A cancel returns the sum so far.
std::uint64_t DirSize(const QString& folder, const I_ActivityControl& control, bool slow);
// Whether the files and folders take less than the space available where the target lies.
bool IsEnoughSpaceAvailable(const QString& target, const std::vector<QString>& paths);
bool IsEnoughSpaceAvailable(const QString& target, const std::vector<QString>& paths, std::uint64_t& available,
                            std::uint64_t& required);
std::uint64_t AvailableDriveSpace(const QString& path);
double GetFreeDriveSpaceInMB(const QString& path);
double GetTotalDriveSpaceInMB(const QString& path);
QString GetDriveName(const QString& path);
// A drive ("C:"), a network share ("//server/share") or an absolute local path, through the
// drive mapping: a path that does not exist has no root folder, else its file system decides.
E_DriveType GetDeviceType(const QString& drive);
QString GetCurrentWorkDirectory();
QString GetProgramPath();
// The path itself when free, else the first free "<base>_<n>.<extension>".
QString MakeUniqueFileName(const QString& path);
// The absolute path when no folder is there, else of the first free "<path>_<n>".
QString MakeUniqueFolderPath(const QString& path);
// "1023 Bytes", "1.4 KB", "1 MB": one decimal, cut.
QString SizeToString(std::uint64_t bytes);

// Paths
QString FixPath(const QString& path);
QString ExtractExtension(const QString& path, bool withDot);
QString ExtractFileName(const QString& path, bool withoutExtension);
QString ExtractPathName(const QString& path);
QString GetFileNameWithoutExtension(const QString& path);
bool IsDriveNameValid(const QString& drive);
std::uint32_t getMaxPathLength();
std::uint32_t PathLength(const QString& path);
bool PathLengthExceedsLimit(const QString& targetFolder, const std::vector<QString>& paths);

// Drive mapping: configured drive letters ("X:") and network shares ("//server/share")
// stand for local folders; any other path is left as it is.
QString LinuxDriveMapping(const QString& path);
QString UnmapLinuxDrive(const QString& path);
bool MapLinuxDrive(QString& path);
QString GetLinuxDriveMapping(char drive);
void SetLinuxDriveMapping(char drive, const QString& target);
void SetLinuxShareMapping(const QString& share, const QString& target);
void ReadLinuxDriveMappingConfiguration(const QString& file);

// Runtime-library stream positions
std::int64_t GetPosition(FILE* stream);
void SetPosition(FILE* stream, std::uint64_t offset);
std::uint64_t GetSize(FILE* stream);
// Every byte reaches the stream, or RTE::FileWriteError with the message and the system's
// reason, which the caller that knows the file names it by (FileWriteError::nameFile): a full
// disk or a file-size limit that lets fewer through never passes for a write.
void Write(FILE* stream, const void* data, std::size_t bytes, const QString& failure);
// What the stream still holds goes to the system, or RTE::FileWriteError as Write throws it.
void Flush(FILE* stream, const QString& failure);

// Save files: a new file is written beside its place and takes it only when it is whole, so that a
// failed write never leaves a cut file passing for good nor destroys the file that was there.
// Writes all bytes; a short write spoils the file, so that no later Commit lets it take its place,
// and gives false with the file's error text in the reason when one is asked for.
bool WriteAll(SaveFile& file, const void* data, std::size_t bytes, QString* reason = nullptr);
// Lets the file take its place only when every write, the writer on top of it and the flush of
// what the file still buffers went well; otherwise drops it. False when the file did not take its
// place, with the text of the first failure in the reason. (SaveFile::commit alone knows nothing
// of a writer on top that failed.) The text stream is flushed into the file first.
bool Commit(SaveFile& file, QString* reason = nullptr);
bool Commit(SaveFile& file, QTextStream& stream, QString* reason = nullptr);
bool Commit(SaveFile& file, const QDataStream& stream, QString* reason = nullptr);
bool Commit(SaveFile& file, const QXmlStreamWriter& writer, QString* reason = nullptr);
// Commits the files as Commit does each, in that order, their syncs in one batch (CommitParts in
// PartFiles.h). False at the first that does not take its place, whose index goes to `failed`: the
// files before it are in place, it and those after it are dropped.
bool Commit(const std::vector<SaveFile*>& files, std::size_t& failed, QString* reason = nullptr);
// Drops what was written; the place keeps the file that was there before.
void Discard(SaveFile& file);
// Writes the bytes as the file of the path; false when they did not all reach it, and the path
// then keeps what it held before.
bool SaveBytes(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
// The whole file of the path in plain reads; nothing when it cannot be opened or read, with the
// system's reason in `reason`.
std::optional<QByteArray> ReadBytes(const QString& path, QString* reason = nullptr);

namespace Private {

// How often folder creation is tried and folder access polled, and the pause between tries.
struct RetryPolicy
{
    int attempts = 300;
    std::chrono::milliseconds pause{100};
};

// Replaces the process-wide policy and returns the previous one.
RetryPolicy SetRetryPolicy(const RetryPolicy& policy);
RetryPolicy GetRetryPolicy();

// The pause of the slow folder size; replaces the process-wide one and returns the previous.
using PauseFunction = void (*)(std::chrono::milliseconds);
PauseFunction SetDirSizePause(PauseFunction pause);

} // namespace Private

} // namespace RTE::FileSystem
