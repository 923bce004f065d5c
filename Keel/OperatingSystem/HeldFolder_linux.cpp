// Held folders on Linux. A file handle names the folder itself: its entry number and the generation
// that a new folder given the same entry number does not share. Where the file system gives no
// handles, a path descriptor held open keeps the entry number from being given to another folder;
// it needs no right to read the folder.
#include "Keel/OperatingSystem/HeldFolder.h"
#include "Keel/OperatingSystem/NativeEntries.h"
#include "Keel/Exception.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RTE::FileSystem {

namespace {

std::atomic<bool> ByHandles{true};

// Whether a folder lies at the path, links followed; its device and entry number in status.
bool FolderAt(const QByteArray& path, struct stat& status)
{
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The mount, kind and bytes of the file handle of the entry at the path, links followed; empty
// when the system gives none, with the reason in errno.
QByteArray IdentityOf(const QByteArray& path)
{
    int mount = 0;
    const QByteArray handle = Private::FileHandleAt(AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW, mount);
    if (handle.isEmpty())
        return {};
    return QByteArray(reinterpret_cast<const char*>(&mount), sizeof mount) + handle;
}

} // namespace

HeldFolder::HeldFolder(const QString& set) : m_follows(true), m_set(set)
{
    const QByteArray path = QFile::encodeName(set);
    struct stat status {};
    if (ByHandles) {
        m_identity = IdentityOf(path);
        if (!m_identity.isEmpty()) {
            // A file in the set's place holds no folder.
            if (!FolderAt(path, status))
                m_identity.clear();
            return;
        }
        if (errno == ENOENT || errno == ENOTDIR)
            return;
    }
    m_handle = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Out of descriptors the set is there all the same: following it as missing would mislead.
    if (m_handle < 0 && (errno == EMFILE || errno == ENFILE))
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Can't keep the folder of the set %1 open: %2").arg(set, qt_error_string(errno)));
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : m_follows(std::exchange(other.m_follows, false))
    , m_set(std::move(other.m_set))
    , m_identity(std::move(other.m_identity))
    , m_handle(std::exchange(other.m_handle, -1))
{
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept
{
    if (this != &other) {
        std::swap(m_follows, other.m_follows);
        std::swap(m_set, other.m_set);
        std::swap(m_identity, other.m_identity);
        std::swap(m_handle, other.m_handle);
    }
    return *this;
}

HeldFolder::~HeldFolder()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

bool HeldFolder::liesAtItsSet() const
{
    if (!m_follows)
        return true;
    const QByteArray path = QFile::encodeName(m_set);
    if (!m_identity.isEmpty())
        return IdentityOf(path) == m_identity;
    struct stat there {};
    const bool present = FolderAt(path, there);
    if (m_handle < 0)
        return !present;
    struct stat held {};
    return present && ::fstat(m_handle, &held) == 0 && held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

void HeldFolder::require() const
{
    if (!liesAtItsSet())
        RTE_THROW(RTE::Exception, QStringLiteral("The set %1 was replaced since it was opened").arg(m_set));
}

namespace Private {

bool HoldByHandles(bool byHandles)
{
    return ByHandles.exchange(byHandles);
}

} // namespace Private

} // namespace RTE::FileSystem
