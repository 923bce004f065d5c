/*
 * Stores frames one behind the other in numbered data files and reports where each one begins. A
 * write takes a permit from a process-wide semaphore, lets ImageWriterBuffer compress and pad the
 * frame where needed, moves on to the next file when the size limit would be passed, and then
 * writes in pieces through the Impl methods. m_currFileSize is the offset of the next frame, so a
 * failed frame is cut off again before anything else is recorded. Name, limit, compressor and
 * shape can be set only while the file is closed; after that come open, the writes and close.
 */
#include "Cohort/ReaderWriter/ImageWriterFile.h"

#include "Keel/Exception.h"
#include "Keel/I_Compression.h"
#include "Keel/PluginFactory.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace SetApi {

namespace Private {
namespace {

class WriteSemaphore
{
public:
    explicit WriteSemaphore(unsigned int permits) : m_available(permits) {}

    void acquire()
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested again after each wake-up, because a wait may also end without a
        // release.
        m_released.wait(lock, [this] { return m_available > 0; });
        --m_available;
    }

    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_available;
        }
        // Notified after the lock is gone, so that the woken thread does not run straight into a
        // held mutex.
        m_released.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    unsigned int m_available;
};

constexpr unsigned int DefaultPermits = 16;

// A replaced semaphore lives on in the shared pointers of the writes that hold or wait for its
// permits, and a permit goes back to the semaphore it came from.
struct WriteSemaphoreState
{
    std::mutex mutex;
    // Written under the mutex but atomic, since writeSemaphorePermits reads it without locking.
    std::atomic<unsigned int> permits{DefaultPermits};
    // Null until the first permit is asked for, and again after releaseWriteSemaphore.
    std::shared_ptr<WriteSemaphore> semaphore;
};

WriteSemaphoreState& writeSemaphoreState()
{
    static WriteSemaphoreState state;
    return state;
}

// Writes already under way keep the old semaphore. With 16 of them running, a change to 4 can let
// 4 more start beside them until the old ones finish.
void replaceWriteSemaphore(unsigned int permits)
{
    WriteSemaphoreState& state = writeSemaphoreState();
    const std::lock_guard lock(state.mutex);
    state.permits = permits;
    state.semaphore = std::make_shared<WriteSemaphore>(permits);
}

// One permit, from taking to giving back.
class WritePermit
{
public:
    WritePermit()
    {
        WriteSemaphoreState& state = writeSemaphoreState();
        {
            // This lock ends before acquire. A writer waiting for a permit while holding it would
            // block everyone else who needs the state.
            const std::lock_guard lock(state.mutex);
            if (!state.semaphore)
                state.semaphore = std::make_shared<WriteSemaphore>(state.permits);
            m_semaphore = state.semaphore;
        }
        m_semaphore->acquire();
    }
    // A copy would give the same permit back twice.
    WritePermit(const WritePermit&) = delete;
    WritePermit& operator=(const WritePermit&) = delete;
    ~WritePermit() { m_semaphore->release(); }

private:
    std::shared_ptr<WriteSemaphore> m_semaphore;
};

} // namespace

void createWriteSemaphore()
{
    // Goes back to 16 permits even when a writer had chosen another number.
    replaceWriteSemaphore(DefaultPermits);
}

void releaseWriteSemaphore()
{
    WriteSemaphoreState& state = writeSemaphoreState();
    const std::lock_guard lock(state.mutex);
    // The number of permits stays, and the next WritePermit builds a new semaphore from it.
    state.semaphore.reset();
}

unsigned int writeSemaphorePermits()
{
    return writeSemaphoreState().permits;
}

} // namespace Private

// ImageWriterBuffer

ImageWriterBuffer::ImageWriterBuffer() = default;

// A sector size of 0 means neither alignment nor padding, and a null codec means that the bytes
// are stored as they come.
ImageWriterBuffer::ImageWriterBuffer(std::uint64_t sectorSize, std::shared_ptr<RTE::I_Compression> codec)
    : m_sectorSize(sectorSize), m_codec(std::move(codec))
{
}

ImageWriterBuffer::~ImageWriterBuffer() = default;

// Yields the bytes to write: the caller's own memory when nothing has to be done to it, otherwise
// this object's buffer, whose content holds only until the next call. For 1000 bytes, no codec and
// sectors of 512, 1024 bytes are to be written, of which 1000 are data and 24 are padding.
ImageWriterBuffer::Buffer ImageWriterBuffer::buffer(const char* data, std::uint64_t size)
{
    RTE_VERIFY(data, QStringLiteral("Missing input data."));
    RTE_VERIFY(size != 0, QStringLiteral("Empty input data."));
    if (!needsBuffer())
        return {data, size, size, size};

    std::uint64_t required = ensureBufferFor(size);
    RTE_VERIFY(m_start, QStringLiteral("Could not allocate buffer."));
    std::uint64_t stored = 0;
    if (!m_codec) {
        RTE_VERIFY(required >= size, QStringLiteral("The allocated buffer is too small."));
        std::memcpy(m_start, data, size);
        stored = size;
    } else {
        // Goes in as the room available and comes back as the compressed length.
        std::size_t length = required;
        const int code = m_codec->Compress(data, size, m_start, &length);
        RTE_VERIFY(code == 0, QStringLiteral("Compression of image failed. Code: %1").arg(code));
        stored = length;
        RTE_VERIFY(stored <= m_capacity, QStringLiteral("Compressed image is too large."));
        // The first value was for the worst case; this one fits the real length. It cannot exceed
        // m_capacity, which is itself a whole number of sectors.
        required = adjustToSectorSize(stored);
        RTE_VERIFY(required >= stored, QStringLiteral("Compressed image is too large."));
    }
    const std::uint64_t padding = required - stored;
    if (padding != 0) {
        RTE_VERIFY(m_sectorSize != 0, QStringLiteral("Could not create buffer, invalid sizes."));
        // The buffer is reused, so without this the remains of an earlier frame would end up in
        // the file.
        std::memset(m_start + stored, 0, padding);
    }
    return {m_start, required, stored, size};
}

std::uint64_t ImageWriterBuffer::requiredSizeFor(std::uint64_t n) const
{
    RTE_VERIFY(n != 0, QStringLiteral("No buffer for zero bytes."));
    if (m_codec) {
        // The compressed length is unknown beforehand, so room is made for the largest result the
        // codec can give.
        n = m_codec->GetMaxCompressedSize(n);
        RTE_VERIFY(n != 0, QStringLiteral("Compression of image failed. Code: %1").arg(0));
    }
    return adjustToSectorSize(n);
}

std::uint64_t ImageWriterBuffer::adjustToSectorSize(std::uint64_t n) const
{
    RTE_VERIFY(n != 0, QStringLiteral("Cannot adjust size zero."));
    if (m_sectorSize == 0 || n % m_sectorSize == 0)
        return n;
    // Rounds up to whole sectors: 1000 with sectors of 512 becomes (1 + 1) x 512 = 1024, while
    // 1024 has already returned above.
    return (n / m_sectorSize + 1) * m_sectorSize;
}

// Returns the size needed for this frame, which may be less than the capacity of a reused buffer.
std::uint64_t ImageWriterBuffer::ensureBufferFor(std::uint64_t n)
{
    const std::uint64_t required = requiredSizeFor(n);
    if (m_start && m_capacity >= required)
        return required;
    // The old memory goes first, so that two large buffers never exist together; its content is
    // not needed.
    clearBuffer();
    // The surplus leaves room to move the start to a sector boundary. For 1024 bytes and sectors
    // of 512, 1535 are allocated and at most 511 skipped.
    const std::uint64_t allocated = m_sectorSize == 0 ? required : required + m_sectorSize - 1;
    m_memory = std::make_unique_for_overwrite<char[]>(allocated);
    void* start = m_memory.get();
    std::size_t space = allocated;
    // Moves start forward and lowers space by the same amount. std::align requires the sector size
    // to be a power of two.
    if (m_sectorSize != 0 && !std::align(m_sectorSize, required, start, space)) {
        clearBuffer();
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("std::align() failed for image buffer"));
    }
    if (space < required) {
        clearBuffer();
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Allocated size is smaller than required size."));
    }
    // Points into m_memory, which stays the owner.
    m_start = static_cast<char*>(start);
    m_capacity = required;
    return required;
}

bool ImageWriterBuffer::needsBuffer() const
{
    // Unbuffered writes take only aligned memory, which the caller's frame need not be.
    return m_codec || m_sectorSize != 0;
}

void ImageWriterBuffer::clearBuffer()
{
    m_memory.reset();
    m_start = nullptr;
    m_capacity = 0;
}

// ImageWriterFile

const std::uint64_t ImageWriterFile::maxChunkSize = 10485760;

// A chunk size that is too large is cut to the maximum without an error, and 0 parallel writes
// becomes 16, since a semaphore without permits would block every write.
ImageWriterFile::ImageWriterFile(std::uint64_t chunkSize, unsigned int maxParallelWrites)
    : m_chunkSize(std::min(chunkSize, maxChunkSize)), m_parallelWrites(maxParallelWrites == 0 ? 16 : maxParallelWrites)
{
}

ImageWriterFile::~ImageWriterFile()
{
    if (m_file.isOpen()) {
        m_buffer.reset();
        m_file.close();
    }
}

QString ImageWriterFile::errorString() const
{
    // The saved reason wins, because the file's own error may have been cleared since.
    return m_failure.isEmpty() ? m_file.errorString() : m_failure;
}

void ImageWriterFile::setFileName(const QString& baseName, const QString& extension)
{
    if (isOpen())
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("File is already open"));
    if (baseName.isEmpty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: 'baseName.isEmpty()'"));
    if (!QFileInfo(baseName).isAbsolute())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: '!QFileInfo(baseName).isAbsolute()'"));
    m_baseName = baseName;
    m_extension = (extension.isEmpty() || extension.startsWith(u'.')) ? extension : QStringLiteral(".") + extension;
}

void ImageWriterFile::setMaxFileSize(std::uint64_t size)
{
    if (isOpen())
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("File is already open"));
    // 0 means no limit; any other limit is raised to at least one sector.
    m_maxFileSize = size == 0 ? 0 : std::max<std::uint64_t>(size, effectiveSectorSize());
}

std::uint64_t ImageWriterFile::maxFileSize() const
{
    return m_maxFileSize;
}

void ImageWriterFile::setCompressor(const QString& name, int level, unsigned int threads)
{
    if (isOpen())
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("File is already open"));
    // Only noted here. The codec is created at the first write, so an unknown name shows up there.
    m_compressorName = name;
    m_compressorLevel = level;
    m_compressorThreads = threads < 2 ? 1 : threads;
}

QString ImageWriterFile::compressor() const
{
    return m_compressorName;
}

void ImageWriterFile::setCodecShape(const Private::ImsCodecShape& shape)
{
    if (isOpen())
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("File is already open"));
    m_codecShape = shape;
}

bool ImageWriterFile::open()
{
    if (isOpen())
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("File is already open"));
    if (m_baseName.isEmpty())
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("No filename assigned"));
    m_fileIndex = 1;
    m_currFileSize = 0;
    // A cheap test without the lock, enough for the usual case of equal numbers. The number holds
    // for the whole process, so the writer that opened last decides it.
    if (m_parallelWrites != Private::writeSemaphorePermits()) {
        // Compared again under the mutex: another writer may have replaced it meanwhile.
        Private::WriteSemaphoreState& state = Private::writeSemaphoreState();
        const std::lock_guard lock(state.mutex);
        if (m_parallelWrites != state.permits) {
            state.permits = m_parallelWrites;
            state.semaphore = std::make_shared<Private::WriteSemaphore>(m_parallelWrites);
        }
    }
    return openImpl(makeFilenameFrom(m_baseName, m_extension, 1));
}

void ImageWriterFile::close()
{
    if (!isOpen())
        return;
    // The buffer holds the codec; dropping it lets a compressor or shape set before the next open
    // take effect.
    m_buffer.reset();
    closeImpl();
}

bool ImageWriterFile::isOpen() const
{
    return isOpenImpl();
}

bool ImageWriterFile::flush()
{
    return flushImpl();
}

// Throws for misuse, but returns an empty descriptor when the disk refuses, with the reason left
// for errorString.
FrameDescriptor ImageWriterFile::write(const char* data, std::uint64_t size)
{
    if (!data || size == 0)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Null buffer or size"));
    if (!isOpen())
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("File is not open"));

    // Held to the end of the function, so it limits compressing as well as writing.
    const Private::WritePermit permit;
    if (!m_buffer)
        m_buffer = std::make_unique<ImageWriterBuffer>(effectiveSectorSize(), createCodec());
    const ImageWriterBuffer::Buffer frame = m_buffer->buffer(data, size);

    // A frame is never divided between files. With a limit of 100 and 80 bytes used, a frame of 30
    // starts the next file at offset 0; a frame above the limit gets a file to itself.
    if (m_maxFileSize != 0 && m_currFileSize + frame.size > m_maxFileSize) {
        // Not close(), which would free the buffer that frame.data may point into.
        closeImpl();
        ++m_fileIndex;
        m_currFileSize = 0;
        // The index has already moved on, so currFilename names the file that failed to open.
        if (!openImpl(currFilename()))
            return {};
    }

    // With pieces of 10 MiB, a frame of 25 MiB goes out as 10, 10 and 5; a chunk size of 0 writes
    // it at once.
    const std::uint64_t piece = m_chunkSize == 0 ? frame.size : m_chunkSize;
    std::uint64_t written = 0;
    while (written < frame.size) {
        const std::uint64_t n = std::min(piece, frame.size - written);
        if (writeImpl(frame.data + written, n) != n) {
            // Later frames are recorded at the current size, so the part written must go.
            if (isOpenImpl())
                truncateImpl(m_currFileSize);
            return {};
        }
        written += n;
    }
    // Built before the size grows, so it holds the frame's start. It records the length without
    // padding, whereas the offset advances by the padded length and stays on a sector boundary.
    const FrameDescriptor descriptor{m_fileIndex, m_currFileSize, frame.dataSize};
    m_currFileSize += frame.size;
    return descriptor;
}

unsigned int ImageWriterFile::currFileIndex() const
{
    return isOpen() ? m_fileIndex : 1;
}

std::uint64_t ImageWriterFile::currFileSize() const
{
    return isOpen() ? m_currFileSize : 0;
}

QString ImageWriterFile::currFilename() const
{
    if (m_baseName.isEmpty())
        return {};
    // Keeps the last index after closing, unlike currFileIndex, which then answers 1.
    return makeFilenameFrom(m_baseName, m_extension, m_fileIndex);
}

// The base "/data/run" with "ims" and index 2 gives "/data/run-2.ims"; the extension may come with
// or without its dot.
QString ImageWriterFile::makeFilenameFrom(const QString& baseName, const QString& extension, unsigned int index)
{
    if (baseName.isEmpty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: 'baseName.isEmpty()'"));
    if (index == 0)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: '!index'"));
    const QString dotted = extension.startsWith(u'.') ? extension : QStringLiteral(".") + extension;
    // Joined, not filled in: a folder may hold "%2" in its name.
    return baseName + u'-' + QString::number(index) + dotted;
}

bool ImageWriterFile::openImpl(const QString& fileName)
{
    if (m_file.isOpen())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("File is already open."));
    // Otherwise errorString would go on reporting a failure from an earlier file.
    m_failure.clear();
    m_file.setFileName(fileName);
    // Unbuffered: a frame is in the file when write returns, before its entry names it, and a
    // failed write leaves no bytes in a buffer that a later write or the close would fail on.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

void ImageWriterFile::closeImpl()
{
    m_file.close();
}

bool ImageWriterFile::isOpenImpl() const
{
    return m_file.isOpen();
}

// A result below size means failure, and the bytes counted are already in the file; write removes
// them.
std::uint64_t ImageWriterFile::writeImpl(const char* data, std::uint64_t size)
{
    // A write that a full disk cuts short reports no error; the rest, tried again, fails with the
    // reason, which errorString then gives.
    std::uint64_t written = 0;
    while (written < size) {
        const qint64 piece = m_file.write(data + written, qint64(size - written));
        // Zero counts as a failure too, as the loop would otherwise never end.
        if (piece <= 0) {
            // Kept: cutting the frame back clears the file's error.
            m_failure = m_file.errorString();
            break;
        }
        written += std::uint64_t(piece);
    }
    return written;
}

bool ImageWriterFile::flushImpl()
{
    return m_file.flush();
}

unsigned int ImageWriterFile::effectiveSectorSize() const
{
    // No sectors here: frames are not padded, and without a codec they are written straight from
    // the caller's memory.
    return 0;
}

void ImageWriterFile::setChunkSize(unsigned int size)
{
    // Too large a value throws here, whereas the constructor cuts it. A new size applies from the
    // next write, even on an open file.
    if (size > maxChunkSize)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: 'chunkSize > maxChunkSize'"));
    m_chunkSize = size;
}

unsigned int ImageWriterFile::chunkSize() const
{
    return static_cast<unsigned int>(m_chunkSize);
}

void ImageWriterFile::truncateImpl(std::uint64_t size)
{
    m_file.resize(qint64(size));
    // The next frame must begin exactly where its descriptor will say.
    m_file.seek(qint64(size));
}

std::shared_ptr<RTE::I_Compression> ImageWriterFile::createCodec() const
{
    // A null codec tells the buffer to leave the bytes uncompressed.
    if (m_compressorName.isEmpty())
        return {};
    std::shared_ptr<RTE::I_Plugin> plugin = RTE::C_PluginFactory::GetInstance().CreatePluginObject(
        RTE::I_Compression::Category, m_compressorName.toLatin1().toStdString());
    // Gives null both for a missing plug-in and for one of another kind, so one test covers the
    // two.
    auto codec = std::dynamic_pointer_cast<RTE::I_Compression>(plugin);
    if (!codec)
        RTE_THROW(RTE::Exception, QStringLiteral("Failed to initialize compressor '%1'").arg(m_compressorName));
    // Zero columns means that no shape was set, and the codec then keeps its own settings.
    if (m_codecShape.columns != 0)
        Private::SetImsCodecShape(*codec, m_codecShape);
    return codec;
}

} // namespace SetApi
