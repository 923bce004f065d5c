#pragma once

#include "Cohort/ReaderWriter/ImsStreamLayout.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

namespace RTE {
class I_Compression;
}

namespace SetApi {

// Where one frame's bytes are staged before they are written: compressed, or copied and padded
// with zeros to the sector size, in memory aligned to the sector size.
class ImageWriterBuffer
{
public:
    struct Buffer
    {
        const char* data = nullptr;
        // Bytes to write, padding included.
        std::uint64_t size = 0;
        // Stored bytes without padding: what the table-of-contents entry records.
        std::uint64_t dataSize = 0;
        std::uint64_t inputSize = 0;
    };

    ImageWriterBuffer();
    // The sector size is 0 or a power of two.
    ImageWriterBuffer(std::uint64_t sectorSize, std::shared_ptr<RTE::I_Compression> codec);
    ImageWriterBuffer(const ImageWriterBuffer&) = delete;
    ImageWriterBuffer& operator=(const ImageWriterBuffer&) = delete;
    ~ImageWriterBuffer();

    // The frame itself when it needs neither codec nor padding, else the staged bytes.
    Buffer buffer(const char* data, std::uint64_t size);

private:
    std::uint64_t requiredSizeFor(std::uint64_t n) const;
    std::uint64_t adjustToSectorSize(std::uint64_t n) const;
    std::uint64_t ensureBufferFor(std::uint64_t n);
    bool needsBuffer() const;
    void clearBuffer();

    std::uint64_t m_sectorSize = 0;
    std::shared_ptr<RTE::I_Compression> m_codec;
    std::unique_ptr<char[]> m_memory;
    char* m_start = nullptr;
    std::uint64_t m_capacity = 0;
};

// Writes the frames of one IMS stream into its numbered data files and tells where each went.
// Every write holds a permit of the process-wide write semaphore from staging to the end of the
// write. The file operations are virtual so that a derived writer can write another way.
class ImageWriterFile
{
public:
    static const std::uint64_t maxChunkSize;

    // A chunk size above maxChunkSize is capped; 0 permits mean 16.
    ImageWriterFile(std::uint64_t maxChunkSize, unsigned int maxParallelWrites);
    ImageWriterFile(const ImageWriterFile&) = delete;
    ImageWriterFile& operator=(const ImageWriterFile&) = delete;
    virtual ~ImageWriterFile();

    virtual QString errorString() const;

    // Configuration, refused with RTE::InvalidRequest "File is already open" while open.
    void setFileName(const QString& baseName, const QString& extension);
    void setMaxFileSize(std::uint64_t size);
    std::uint64_t maxFileSize() const;
    void setCompressor(const QString& name, int level, unsigned int threads);
    QString compressor() const;
    // The shape handed to the codec with every frame (ImsStreamLayout.h).
    void setCodecShape(const Private::ImsCodecShape& shape);

    bool open();
    void close();
    bool isOpen() const;
    bool flush();

    // All zero when nothing was stored; the caller reports with currFilename() and errorString().
    FrameDescriptor write(const char* data, std::uint64_t size);

    unsigned int currFileIndex() const;
    std::uint64_t currFileSize() const;
    QString currFilename() const;

    static QString makeFilenameFrom(const QString& baseName, const QString& extension, unsigned int index);

protected:
    virtual bool openImpl(const QString& fileName);
    virtual void closeImpl();
    virtual bool isOpenImpl() const;
    virtual std::uint64_t writeImpl(const char* data, std::uint64_t size);
    virtual bool flushImpl();
    virtual unsigned int effectiveSectorSize() const;
    virtual void setChunkSize(unsigned int size);
    virtual unsigned int chunkSize() const;
    // Cuts the open file back to the given size after a frame was written only in part.
    virtual void truncateImpl(std::uint64_t size);

private:
    std::shared_ptr<RTE::I_Compression> createCodec() const;

    std::uint64_t m_maxFileSize = 0;
    QString m_baseName;
    QString m_extension;
    unsigned int m_fileIndex = 1;
    std::uint64_t m_currFileSize = 0;
    std::uint64_t m_chunkSize = 0;
    unsigned int m_parallelWrites = 16;
    QString m_compressorName;
    int m_compressorLevel = -1;
    unsigned int m_compressorThreads = 1;
    Private::ImsCodecShape m_codecShape{0, 0};
    std::unique_ptr<ImageWriterBuffer> m_buffer;
    QFile m_file;
    // Why the last write of the file failed.
    QString m_failure;
};

namespace Private {

// The process-wide write semaphore: created with 16 permits when the library loads, released
// when it unloads.
void createWriteSemaphore();
void releaseWriteSemaphore();
// The permits of the semaphore in place now.
unsigned int writeSemaphorePermits();

} // namespace Private
} // namespace SetApi
