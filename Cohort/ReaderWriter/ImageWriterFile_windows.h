#pragma once

#include "Cohort/ReaderWriter/ImageWriterFile.h"

#include <QString>

#include <cstdint>

namespace SetApi {

// The data-file writer of every image stream. Asked to write unbuffered, it writes data files
// write-through and past the system cache, every write a multiple of the sector size at a file
// offset that is one; when no sector size can be learned for a file it writes as its base, for
// good. On Linux no volume is asked: unbuffered writing needs a configured sector size.
class ImageWriterFile_windows : public ImageWriterFile
{
public:
    ImageWriterFile_windows(std::uint64_t chunkSize, bool buffered, unsigned int maxParallelWrites,
                            std::uint64_t sectorSize);
    ImageWriterFile_windows(const ImageWriterFile_windows&) = delete;
    ImageWriterFile_windows& operator=(const ImageWriterFile_windows&) = delete;
    ~ImageWriterFile_windows() override;

    QString errorString() const override;

protected:
    bool openImpl(const QString& fileName) override;
    void closeImpl() override;
    bool isOpenImpl() const override;
    std::uint64_t writeImpl(const char* data, std::uint64_t size) override;
    bool flushImpl() override;
    unsigned int effectiveSectorSize() const override;
    void truncateImpl(std::uint64_t size) override;

private:
    bool determineSectorSize(const QString& fileName);
    void setSectorSize(std::uint64_t size);
    // The text of errno, with the hint on the sector size for EINVAL when asked for.
    void storeLastError(int code, bool sectorSizeHint);

    bool m_buffered;
    int m_handle = -1;
    QString m_errorText;
    std::uint64_t m_effectiveSectorSize = 0;
    std::uint64_t m_configuredSectorSize;
};

} // namespace SetApi
