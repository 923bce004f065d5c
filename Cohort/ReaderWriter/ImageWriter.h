#pragma once

#include "Cohort/ReaderWriter/ImsStreamLayout.h"

#include "Tessera/FrameDecoders/DecoderConfiguration.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

namespace RTE {
class MemoryBlock;
}

namespace SetApi {

class ImageWriterFile;

// How data files are written; the host sets one for the process, and every writer copies it
// when it is constructed.
struct ImageWritingStrategy
{
    std::uint64_t maxChunkSize = 0;
    bool unbuffered = false;
    std::uint32_t maxParallelWrites = 4;
    std::uint32_t volumeSectorSize = 0;
    QString compressionName;
    std::int32_t compressionLevel = -1;
    std::uint32_t compressionThreads = 1;
};

QString toString(const ImageWritingStrategy& strategy);

// Writes one IMS stream: the table of contents with its header and one entry per frame, the
// frames through its data-file writer, and the decoder configuration of encoded camera frames.
// A stream that fails to open leaves none of its files behind.
class ImageWriter
{
public:
    enum E_BitsPerPixel
    {
        BPP_WORD = 1,
        BPP_BYTE = 2,
        BPP_FLOAT = 3,
        BPP_DOUBLE = 4,
        BPP_BOOL = 5,
    };

    // Throws for a codec that the pixel form would use and that is not registered.
    ImageWriter(unsigned int width, unsigned int height, unsigned int framesPerImage, E_BitsPerPixel bitsPerPixel,
                const QString& compressor);
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;
    virtual ~ImageWriter();

    virtual void Open(const QString& prefix);
    virtual void Close();

    // The frame's entry reaches the table of contents only after its bytes reached the data file;
    // a failed frame leaves no entry, and every frame before it stays readable.
    void AppendFrame(const RTE::MemoryBlock& block);
    // Cuts the table of contents back to its first frames (no effect when it holds no more); the
    // bytes of the frames behind them stay in the data files unnamed.
    void RollBackTo(unsigned int frames);
    // How often the data-file writer is flushed; 0: after every frame.
    void SetFlushIndex(unsigned int n);
    void SetSplitFileSize(unsigned long long bytes);
    void setDecoderConfig(const DataObjects::FrameDecoder::DecoderConfiguration& configuration);

    std::uint64_t bytePerPixel() const;
    QString compressorName() const;
    bool usesDecoders() const;
    bool writesTraces() const;
    QString GetCorrespondingReaderName() const;
    QString GetCorrespondingReaderType() const;
    QString GetFormatDescription() const;

    static QString GetFilenameForTOC(const QString& prefix);
    static QString GetFilenameForFrameData(const QString& prefix, unsigned int n);

    static ImageWritingStrategy writingStrategy();
    // Throws RTE::InvalidArgumentError for a codec name over 32 characters and keeps the strategy.
    static void setWritingStrategy(const ImageWritingStrategy& strategy);

private:
    QString fixedCompressor(const QString& requested) const;
    void openStream(const QString& prefix);
    void cutTocTo(unsigned int frames);

    DataObjects::FrameDecoder::DecoderConfiguration m_decoderConfig;
    QString m_prefix;
    unsigned int m_width;
    unsigned int m_height;
    unsigned int m_framesPerImage;
    unsigned int m_framesAppended = 0;
    unsigned int m_flushIndex = 10;
    E_BitsPerPixel m_bitsPerPixel;
    QFile m_toc;
    std::unique_ptr<ImageWriterFile> m_dataFile;
};

} // namespace SetApi
