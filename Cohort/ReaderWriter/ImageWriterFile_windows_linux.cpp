// Unbuffered, write-through data files on Linux: O_DSYNC for write-through, O_DIRECT to pass the
// page cache where the file system takes it (tmpfs does not), O_CREAT|O_EXCL for a new file.
#include "Cohort/ReaderWriter/ImageWriterFile_windows.h"

#include "Keel/Exception.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace SetApi {

ImageWriterFile_windows::ImageWriterFile_windows(std::uint64_t chunkSize, bool buffered,
                                                 unsigned int maxParallelWrites, std::uint64_t sectorSize)
    : ImageWriterFile(chunkSize, maxParallelWrites), m_buffered(buffered), m_configuredSectorSize(sectorSize)
{
}

ImageWriterFile_windows::~ImageWriterFile_windows()
{
    // Closed here because a call to closeImpl() from the base destructor would no longer reach
    // this class.
    if (m_handle >= 0) {
        ::close(m_handle);
        m_handle = -1;
    }
}

QString ImageWriterFile_windows::errorString() const
{
    return m_buffered ? ImageWriterFile::errorString() : m_errorText;
}

bool ImageWriterFile_windows::openImpl(const QString& fileName)
{
    if (m_buffered)
        return ImageWriterFile::openImpl(fileName);
    if (m_handle >= 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("The file is already open."));
    // Settled before a file is created, since m_buffered decides in the later operations whether
    // m_handle or the base's file is used.
    if (!determineSectorSize(fileName)) {
        m_buffered = true;
        return ImageWriterFile::openImpl(fileName);
    }
    m_errorText.clear();
    const QByteArray path = QFile::encodeName(fileName);
    // O_EXCL makes an existing file an error (EEXIST) instead of overwriting it; the umask narrows
    // the 0666.
    m_handle = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_DSYNC | O_CLOEXEC, 0666);
    if (m_handle < 0) {
        storeLastError(errno, false);
        return false;
    }
    // File systems without direct I/O (tmpfs) refuse it; the file is then written through the cache.
    const int flags = ::fcntl(m_handle, F_GETFL);
    // Set after the open, because O_DIRECT passed to open() would turn a refusal into a failed
    // open; here a refusal leaves the flags as they were.
    if (flags >= 0)
        ::fcntl(m_handle, F_SETFL, flags | O_DIRECT);
    return true;
}

void ImageWriterFile_windows::closeImpl()
{
    if (m_buffered)
        return ImageWriterFile::closeImpl();
    if (m_handle < 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("The file is not open."));
    ::close(m_handle);
    m_handle = -1;
}

bool ImageWriterFile_windows::isOpenImpl() const
{
    return m_buffered ? ImageWriterFile::isOpenImpl() : m_handle >= 0;
}

std::uint64_t ImageWriterFile_windows::writeImpl(const char* data, std::uint64_t size)
{
    if (m_buffered)
        return ImageWriterFile::writeImpl(data, size);
    std::uint64_t written = 0;
    // A write may take fewer bytes than asked: with 8192 to go and 4096 taken, the next round
    // starts at data + 4096. An interrupted call is repeated.
    while (written < size) {
        const ssize_t n = ::write(m_handle, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as a full disk, or the loop would never end. The error is stored
        // before close(), which may change errno, and the caller gets 0, not a partial count.
        if (n <= 0) {
            storeLastError(n < 0 ? errno : ENOSPC, true);
            close();
            return 0;
        }
        written += std::uint64_t(n);
    }
    return size;
}

bool ImageWriterFile_windows::flushImpl()
{
    // O_DSYNC lets a write return only once its data has reached the device, so nothing is left to
    // flush.
    return m_buffered ? ImageWriterFile::flushImpl() : true;
}

unsigned int ImageWriterFile_windows::effectiveSectorSize() const
{
    return static_cast<unsigned int>(m_effectiveSectorSize);
}

void ImageWriterFile_windows::truncateImpl(std::uint64_t size)
{
    if (m_buffered)
        return ImageWriterFile::truncateImpl(size);
    // ftruncate() leaves the file position where it was; without the seek the next frame would
    // land past the new end, behind a hole of zeros.
    if (::ftruncate(m_handle, off_t(size)) == 0)
        ::lseek(m_handle, off_t(size), SEEK_SET);
}

bool ImageWriterFile_windows::determineSectorSize(const QString& fileName)
{
    if (m_configuredSectorSize != 0) {
        setSectorSize(m_configuredSectorSize);
        return true;
    }
    // Only a path that starts with a drive letter names a volume that could be asked; Linux paths
    // never do.
    Q_UNUSED(fileName);
    return false;
}

void ImageWriterFile_windows::setSectorSize(std::uint64_t size)
{
    // 0 needs its own check: it would pass the power-of-two test below and then be the divisor of
    // the chunk size.
    if (size == 0)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: '!size'"));
    // Staged frames are aligned to it, which takes a power of two.
    if ((size & (size - 1)) != 0)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: 'size & (size - 1)'"));
    if (size > maxChunkSize)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: 'size > maxChunkSize'"));
    m_effectiveSectorSize = size;
    // The chunk size is rounded down to whole sectors, but not below one: with sectors of 4096,
    // 10000 becomes 8192 and 1000 becomes 4096. 0 is left alone.
    const std::uint64_t chunk = chunkSize();
    if (chunk != 0 && chunk % size != 0)
        setChunkSize(static_cast<unsigned int>(std::max(size, chunk / size * size)));
}

void ImageWriterFile_windows::storeLastError(int code, bool sectorSizeHint)
{
    if (code == 0) {
        m_errorText.clear();
        return;
    }
    const char* text = std::strerror(code);
    m_errorText = text && *text ? QString::fromLocal8Bit(text) : QStringLiteral("Error, code %1").arg(code);
    // A direct write reports EINVAL when its size, offset or memory is not aligned as the device
    // needs, hence the hint.
    if (sectorSizeHint && code == EINVAL)
        m_errorText += QCoreApplication::translate(
            "SetApi::ImageWriterFile_windows",
            "\nThe error may result in the use of 'Optimized SSD RAID writing' with an incorrect volume sector "
            "size.\nYou may try to set the sector size used to format the destination volume/disk via the "
            "'Preferences' option in the 'Extras' menu or to disable the option.");
}

} // namespace SetApi
