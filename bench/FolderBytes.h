#pragma once

// The files of a set folder and their bytes, moved with plain POSIX read and write calls: the
// peer of the benchmarks that store and load whole sets.

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct Folder
{
    std::vector<std::string> names;
    std::vector<std::vector<char>> bytes;
    std::size_t total = 0;
};

inline Folder ReadFolder(const QString& path)
{
    Folder folder;
    for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::Files)) {
        folder.names.push_back(entry.fileName().toStdString());
        std::vector<char> bytes(std::size_t(entry.size()));
        const int fd = ::open(entry.filePath().toLocal8Bit().constData(), O_RDONLY);
        std::size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                std::abort();
            done += std::size_t(got);
        }
        if (fd < 0)
            std::abort();
        ::close(fd);
        folder.total += bytes.size();
        folder.bytes.push_back(std::move(bytes));
    }
    return folder;
}

inline void WriteFile(const std::string& path, const std::vector<char>& bytes, bool synced)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            std::abort();
        done += std::size_t(put);
    }
    if (fd < 0 || (synced && ::fsync(fd) != 0))
        std::abort();
    ::close(fd);
}

inline void WriteFolder(const Folder& folder, const std::string& path)
{
    ::mkdir(path.c_str(), 0755);
    for (std::size_t i = 0; i < folder.names.size(); ++i)
        WriteFile(path + "/" + folder.names[i], folder.bytes[i], false);
}

// The safe replacement of each file, as numpy.save, fsync and os.replace make it: written beside
// the file, synced, and renamed over it.
inline void ReplaceFolderFiles(const Folder& folder, const std::string& path)
{
    ::mkdir(path.c_str(), 0755);
    for (std::size_t i = 0; i < folder.names.size(); ++i) {
        const std::string file = path + "/" + folder.names[i];
        WriteFile(file + ".new", folder.bytes[i], true);
        if (::rename((file + ".new").c_str(), file.c_str()) != 0)
            std::abort();
    }
}

} // namespace bench
