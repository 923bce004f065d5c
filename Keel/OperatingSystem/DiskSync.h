#pragma once

// Syncs: how a store puts what it wrote on the disk before it gives up what was there. Every sync
// of a store is a batch here, each file and folder once in it: the parts of files that replace
// others (CommitParts in PartFiles.h), and a swap's new set and journal before its renames, the
// folders that the renames changed after them (SetSwap::run).

#include <QString>

#include <vector>

namespace RTE::FileSystem {

// Files and folders put on the disk together. The writeback of every file is started before the
// batch waits for any: the file system then takes them in one go (on ext4 one commit of its journal
// and one flush of the device for all, where a sync of each costs one each), and each file's errors
// are still its own.
class SyncBatch
{
public:
    SyncBatch() = default;
    ~SyncBatch();
    SyncBatch(const SyncBatch&) = delete;
    SyncBatch& operator=(const SyncBatch&) = delete;

    // The data of the open file, and what it takes to read it back; the batch does not close it. The
    // path names the file in the failure.
    void file(int handle, const QString& path);
    // The file, or the folder with every file and folder below it (links as they are, never
    // followed), each with its entries.
    void tree(const QString& path);
    // The entries of the folder: the names that creations, renames and removals in it made.
    void folder(const QString& path);

    // Syncs the files, then the folders; an empty text, else the system's reason and the path it
    // failed at. A folder that the process may not read is passed over: no descriptor of it can be
    // synced.
    QString sync();

private:
    struct File
    {
        // -1 for a file of a tree that is opened again to be waited for: a tree may hold more files
        // than the process has descriptors, so only the first few stay open from their start.
        int handle;
        QString path;
        // Whether the batch opened the handle and closes it.
        bool own = false;
    };
    // The files of trees that stay open from the start of their writeback to its wait.
    static constexpr std::size_t KeptOpen = 64;
    std::size_t m_kept = 0;
    std::vector<File> m_files;
    std::vector<QString> m_folders;
};

} // namespace RTE::FileSystem
