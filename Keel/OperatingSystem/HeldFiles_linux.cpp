// Held files on Linux: plain descriptors, which keep a file that is renamed or unlinked readable.
#include "Keel/OperatingSystem/HeldFiles.h"
#include "Keel/Exception.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace RTE::FileSystem {

HeldFiles::~HeldFiles()
{
    for (const auto& [path, handle] : m_files)
        ::close(handle);
}

bool HeldFiles::hold(const QString& path)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // Out of descriptors the file is there all the same: a later "can't open" would mislead.
    if (handle < 0 && (errno == EMFILE || errno == ENFILE))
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

} // namespace RTE::FileSystem
