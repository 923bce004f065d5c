// Held folders on Linux: a path descriptor, which needs no right to read the folder and keeps its
// entry number from being given to another folder while it is open.
#include "Keel/OperatingSystem/HeldFolder.h"
#include "Keel/Exception.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RTE::FileSystem {

namespace {

// The device and entry number of the folder at the path; false when no folder lies there.
bool FolderAt(const QByteArray& path, struct stat& status)
{
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

HeldFolder::HeldFolder(const QString& set) : m_follows(true), m_set(set)
{
    m_handle = ::open(QFile::encodeName(set).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Out of descriptors the set is there all the same: following it as missing would mislead.
    if (m_handle < 0 && (errno == EMFILE || errno == ENFILE))
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Can't keep the folder of the set %1 open: %2").arg(set, qt_error_string(errno)));
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : m_follows(std::exchange(other.m_follows, false))
    , m_set(std::move(other.m_set))
    , m_handle(std::exchange(other.m_handle, -1))
{
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept
{
    if (this != &other) {
        std::swap(m_follows, other.m_follows);
        std::swap(m_set, other.m_set);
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
    struct stat there {};
    const bool present = FolderAt(QFile::encodeName(m_set), there);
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

} // namespace RTE::FileSystem
