#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// File, folder and path services over paths given as Qt strings. Every
// operation brings a path into the form of FixPath first; returned paths use "/".
namespace RTE::FileSystem {

// The separator that FixPath puts between path elements.
extern const QString Slash;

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

// Files
void CopyFile(const QString& source, const QString& target, bool overwrite);
void MoveFile(const QString& source, const QString& target, bool overwrite);
void Rename(const QString& oldPath, const QString& newPath);
void RemoveFile(const QString& path);
bool RemoveFileNative(const QString& path);
void RemoveFiles(const QString& folder, const QString& pattern);

// Folders without progress
void CopyFolder(const QString& source, const QString& target);
void CopyOverwriteRecursive(const QString& source, const QString& target);
void LazyCopyFolderContent(const QDir& source, const QDir& target);
void MoveFolder(const QString& source, const QString& target);
void RemoveDirectory(const QString& path);
void RemoveFolder(const QString& path, bool recursive);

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

} // namespace Private

} // namespace RTE::FileSystem
