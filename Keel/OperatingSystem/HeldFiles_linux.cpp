// Held files on Linux: plain descriptors, which keep a file that is renamed or unlinked readable.
#include "Keel/OperatingSystem/HeldFiles.h"
#include "Keel/OperatingSystem/FileSystemPlatform.h"
#include "Keel/Exception.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RTE::FileSystem {

HeldFiles::~HeldFiles()
{
    for (const auto& [path, handle] : m_files)
        ::close(handle);
}

bool HeldFiles::hold(const QString& path)
{
    QString refusal;
    int handle = Private::OpenRegularFile(path, refusal);
    if (!refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    // A folder is held as well, and reads as no file; it keeps no opening waiting.
    if (handle < 0 && errno == EISDIR)
        handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Out of descriptors or memory the file is there all the same: a later "can't open" would mislead.
    if (handle < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOMEM))
        RTE_THROW(RTE::Exception, QStringLiteral("Can't keep the file %1 open: %2").arg(path, qt_error_string(errno)));
    if (handle < 0)
        return false;
    const auto [held, added] = m_files.emplace(path, handle);
    if (!added) {
        ::close(held->second);
        held->second = handle;
    }
    return true;
}

bool HeldFiles::view(const QString& path, QFile& view, QIODevice::OpenMode mode) const
{
    const auto held = m_files.find(path);
    return held != m_files.end() && view.open(held->second, mode, QFileDevice::DontCloseHandle);
}

std::optional<HeldFiles::Status> HeldFiles::status(const QString& path) const
{
    const auto held = m_files.find(path);
    struct stat status {};
    if (held == m_files.end() || ::fstat(held->second, &status) != 0)
        return std::nullopt;
    return Status{std::int64_t(status.st_size), S_ISREG(status.st_mode)};
}

std::int64_t HeldFiles::readAt(const QString& path, std::int64_t offset, char* into, std::int64_t bytes) const
{
    const auto held = m_files.find(path);
    if (held == m_files.end() || offset < 0)
        return -1;
    std::int64_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(held->second, into + done, std::size_t(bytes - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && done == 0)
            return -1;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

bool HeldFiles::handOver(const QString& path, HeldFiles& to)
{
    const auto held = m_files.find(path);
    if (held == m_files.end())
        return false;
    const auto [there, added] = to.m_files.emplace(path, held->second);
    if (!added) {
        ::close(there->second);
        there->second = held->second;
    }
    m_files.erase(held);
    return true;
}

} // namespace RTE::FileSystem
