// Set trees on Linux: walked without following links, removed with the standard library's walk.
#include "Keel/OperatingSystem/SetTree.h"

#include "Keel/OperatingSystem/NativeEntries.h"

#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace RTE::FileSystem {

using namespace Private;

namespace {

// Walks the folders of the tree, links not followed: `visit` takes each folder with its status before
// it is listed and says whether it passes. True when every folder passed.
template <class Visit>
bool EveryFolder(const QByteArray& folder, const Visit& visit)
{
    struct stat status {};
    if (::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return true;
    if (!visit(folder, status))
        return false;
    DIR* listing = ::opendir(folder.constData());
    // The owner opens it once it is made writable.
    if (listing == nullptr)
        return status.st_uid == ::geteuid();
    bool all = true;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN))
            all = EveryFolder(folder + '/' + name, visit) && all;
    }
    ::closedir(listing);
    return all;
}

// Gives the folders of the tree that belong to the process's owner the owner's rights to change
// them, so that what is in them can go; links are not followed.
void MakeRemovable(const QByteArray& folder)
{
    EveryFolder(folder, [](const QByteArray& path, const struct stat& status) {
        if (status.st_uid == ::geteuid() && (status.st_mode & S_IRWXU) != S_IRWXU)
            ::chmod(path.constData(), (status.st_mode & 07777) | S_IRWXU);
        return true;
    });
}

} // namespace

bool RemoveFolderTree(const QString& path)
{
    const QByteArray folder = Native(path);
    if (!Present(folder))
        return true;
    if (IsLink(folder))
        return ::unlink(folder.constData()) == 0;
    MakeRemovable(folder);
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(folder.toStdString()), error);
    return !error;
}

bool RemoveSetFile(const QString& path)
{
    const QByteArray file = Native(path + SetSuffix);
    return ::unlink(file.constData()) == 0 || !Present(file);
}

bool RemoveSetTree(const QString& path)
{
    const bool folderGone = RemoveFolderTree(path);
    return RemoveSetFile(path) && folderGone;
}

bool SetTreeRemovable(const QString& path)
{
    return EveryFolder(Native(path), [](const QByteArray& folder, const struct stat& status) {
        return status.st_uid == ::geteuid() || ::access(folder.constData(), R_OK | W_OK | X_OK) == 0;
    });
}

} // namespace RTE::FileSystem
