/*
 * Writes a stream of equally sized frames as a table of contents, "prefix-0.ims", beside numbered
 * data files that ImageWriterFile fills. Open creates the table, then the first data file, then
 * the header; AppendFrame stores a frame's bytes first and its table entry second, and
 * m_framesAppended counts the entries that are complete. That count is what a failed append or
 * RollBackTo cuts the table back by. Codec, split size and decoder configuration have to be
 * settled before Open, because the header and the codec's shape are derived from them there. A
 * process-wide strategy behind a mutex supplies the defaults.
 */
#include "Cohort/ReaderWriter/ImageWriter.h"

#include "Cohort/ReaderWriter/ImageWriterFile_windows.h"

#include "Keel/Exception.h"
#include "Keel/I_Compression.h"
#include "Keel/MemoryBlock.h"
#include "Keel/PluginFactory.h"

#include "Tessera/FrameDecoders/FrameDecoders.h"

#include <QCoreApplication>
#include <QSize>

#include <mutex>

namespace SetApi {

namespace {

// In bytes, 64 x 1024 x 1024 x 1024. It limits each data file until SetSplitFileSize changes that,
// and also replaces a strategy's zero maxChunkSize.
constexpr std::uint64_t DefaultSplitSize = 68719476736ull;

std::mutex& strategyMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold strategyMutex while using the reference; the static itself is built on first use.
ImageWritingStrategy& currentStrategy()
{
    static ImageWritingStrategy strategy;
    return strategy;
}

// The switch has no default, so a value cast from outside the enumeration falls through to the
// throw.
Private::ImsPixelForm pixelForm(ImageWriter::E_BitsPerPixel bitsPerPixel)
{
    switch (bitsPerPixel) {
    case ImageWriter::BPP_WORD:
        return Private::ImsWord;
    case ImageWriter::BPP_BYTE:
        return Private::ImsByte;
    case ImageWriter::BPP_FLOAT:
        return Private::ImsFloatForm;
    case ImageWriter::BPP_DOUBLE:
        return Private::ImsDoubleForm;
    case ImageWriter::BPP_BOOL:
        return Private::ImsBoolForm;
    }
    RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: 'bitsPerPixel'"));
}

} // namespace

QString toString(const ImageWritingStrategy& strategy)
{
    return QStringLiteral("maxChunkSize=%1\nunbuffered=%2\nmaxParallelWrites=%3\nvolumeSectorSize=%4\n"
                          "compressionName=%5\ncompressionLevel=%6\ncompressionThreads=%7")
        .arg(strategy.maxChunkSize)
        .arg(strategy.unbuffered ? 1 : 0)
        .arg(strategy.maxParallelWrites)
        .arg(strategy.volumeSectorSize)
        .arg(strategy.compressionName)
        .arg(strategy.compressionLevel)
        .arg(strategy.compressionThreads);
}

ImageWriter::ImageWriter(unsigned int width, unsigned int height, unsigned int framesPerImage,
                         E_BitsPerPixel bitsPerPixel, const QString& compressor)
    : m_width(width), m_height(height), m_framesPerImage(framesPerImage), m_bitsPerPixel(bitsPerPixel)
{
    // Called only for its exception: an invalid pixel type is refused before anything is built.
    pixelForm(bitsPerPixel);
    const ImageWritingStrategy strategy = writingStrategy();
    m_dataFile = std::make_unique<ImageWriterFile_windows>(strategy.maxChunkSize, !strategy.unbuffered,
                                                           strategy.maxParallelWrites, strategy.volumeSectorSize);
    m_dataFile->setMaxFileSize(DefaultSplitSize);
    // An empty argument means the strategy's codec, whereas "Uncompressed" switches compression
    // off even when the strategy names one.
    const QString codec = fixedCompressor(compressor.isEmpty() ? writingStrategy().compressionName : compressor);
    if (!codec.isEmpty()) {
        m_dataFile->setCompressor(codec, strategy.compressionLevel, strategy.compressionThreads);
        // The shape for plain pixels; openStream replaces it when the frames arrive encoded.
        m_dataFile->setCodecShape(Private::ImsRawFrameShape(width, height));
    }
}

ImageWriter::~ImageWriter()
{
    // The qualified call names this class's Close, since an override in a derived class can no
    // longer run at this point.
    ImageWriter::Close();
}

// Returns the codec that will really be used, or an empty name for uncompressed data. Byte and
// bool pixels are never compressed, and float and double pixels only with "Zlib": any other name
// for them is dropped silently. These cases come before the probe, so a codec that would not be
// used need not be registered.
QString ImageWriter::fixedCompressor(const QString& requested) const
{
    if (requested.isEmpty() || requested == QStringLiteral("Uncompressed"))
        return {};
    if (m_bitsPerPixel == BPP_BYTE || m_bitsPerPixel == BPP_BOOL)
        return {};
    if ((m_bitsPerPixel == BPP_FLOAT || m_bitsPerPixel == BPP_DOUBLE) && requested != QStringLiteral("Zlib"))
        return {};
    if (requested.size() > qsizetype(Private::ImsCompressorNameSize))
        RTE_THROW(RTE::Exception, QStringLiteral("Compressor name too long"));
    // The instance is made only to prove that the codec exists and is dropped again; the data-file
    // writer creates its own at the first frame.
    const std::unique_ptr<RTE::I_Plugin> probe = RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(
        RTE::I_Compression::Category, requested.toLatin1().toStdString());
    if (!dynamic_cast<RTE::I_Compression*>(probe.get()))
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Compressor plugin '%1' does not exist or can't be initialized").arg(requested));
    return requested;
}

void ImageWriter::Open(const QString& prefix)
{
    // Checked before any member changes, so a second Open leaves the running stream as it is.
    RTE_VERIFY(!m_toc.isOpen(), QStringLiteral("Writer is already opened."));
    m_prefix = prefix;
    m_framesAppended = 0;
    m_toc.setFileName(GetFilenameForTOC(prefix));
    // Unbuffered: each entry is on the disk as soon as its frame is, never left in a buffer.
    if (!m_toc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Opening file '") + m_toc.fileName() +
                                               QStringLiteral("' for writing failed: ") + m_toc.errorString());
    try {
        openStream(prefix);
    } catch (...) {
        // A stream that could not be started leaves no files that look like one; a data file that
        // could not be opened may be another's.
        if (m_dataFile->isOpen()) {
            m_dataFile->close();
            // Only number 1 can exist here, because further data files begin while frames are
            // written.
            QFile::remove(GetFilenameForFrameData(prefix, 1));
        }
        m_toc.close();
        m_toc.remove();
        throw;
    }
}

// Runs with the table of contents already open and throws on failure, leaving the cleanup to Open.
void ImageWriter::openStream(const QString& prefix)
{
    const Private::ImsPixelForm form = pixelForm(m_bitsPerPixel);
    ImageHeader header;
    header.framesPerImage = m_framesPerImage;
    header.width = m_width;
    header.height = m_height;
    header.bitsPerPixel = form.bitsPerPixel;
    // The codec after fixedCompressor, so the header names what is applied to the frames and not
    // what was asked for; empty means uncompressed.
    header.compressorName = m_dataFile->compressor().toLatin1().toStdString();
    const ImageHeaderV2 header2{form.frameDepth, form.dataType};

    // Encoded camera frames reach the codec as one row of their encoded words, as the reader takes them.
    const auto& decoders = DataObjects::FrameDecoder::frameDecoders();
    // Must come before the data file is opened, as setCodecShape throws on an open file. Without a
    // codec or a known decoder the earlier shape stays.
    if (!header.compressorName.empty() && m_decoderConfig.isValid() && decoders.exists(m_decoderConfig.id)) {
        const auto decoder = decoders.create(m_decoderConfig.id);
        if (decoder && *decoder)
            m_dataFile->setCodecShape(
                Private::ImsEncodedFrameShape((*decoder)->encodedSize(QSize(int(m_width), int(m_height)))));
    }

    // Throws for a prefix that is not an absolute path.
    m_dataFile->setFileName(prefix, QStringLiteral("ims"));
    if (!m_dataFile->open())
        RTE_THROW(RTE::Exception, QCoreApplication::translate("SetApi::ImageWriter", "Failed opening file '%1' for writing: %2")
                                      .arg(m_dataFile->currFilename(), m_dataFile->errorString()));
    if (!WriteImageHeaderToOpenedFile(m_toc, header, header2))
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Writing header to file '") + m_toc.fileName() + QStringLiteral("' failed."));
    if (m_decoderConfig.isValid())
        m_decoderConfig.save(prefix + QStringLiteral("-decoder.xml"));
}

void ImageWriter::Close()
{
    m_toc.close();
    if (m_dataFile)
        m_dataFile->close();
}

void ImageWriter::AppendFrame(const RTE::MemoryBlock& block)
{
    RTE_VERIFY(m_toc.isOpen(), QStringLiteral("Writer not opened."));
    RTE_VERIFY(m_dataFile->isOpen(), QStringLiteral("FrameData-file is not opened."));
    // Misuse throws inside write, while a failed disk operation comes back as a descriptor of size
    // 0.
    const FrameDescriptor descriptor = m_dataFile->write(static_cast<const char*>(block.get()), block.size());
    // The current frame is not counted yet, hence the + 1: with an index of 10 the flush falls on
    // frames 10, 20 and so on. Testing for 0 first also keeps the modulo from dividing by zero.
    const bool flushDue = m_flushIndex == 0 || (m_framesAppended + 1) % m_flushIndex == 0;
    if (descriptor.size == 0 || (flushDue && !m_dataFile->flush()))
        RTE_THROW(RTE::Exception, QCoreApplication::translate("SetApi::ImageWriter", "Failed to write image data to file '%1': %2")
                                      .arg(m_dataFile->currFilename(), m_dataFile->errorString()));
    // The entry goes only behind bytes that reached the file: it never names a frame that is not there.
    if (!WriteFrameDescriptorToOpenedFile(descriptor, m_toc)) {
        // Part of the entry may have been written; cutting it off lets the next entry start at a
        // whole multiple of the entry size.
        cutTocTo(m_framesAppended);
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Writer overflows harddisc capacity."));
    }
    ++m_framesAppended;
}

void ImageWriter::RollBackTo(unsigned int frames)
{
    RTE_VERIFY(m_toc.isOpen(), QStringLiteral("Writer not opened."));
    if (frames >= m_framesAppended)
        return;
    // The count follows only after the cut succeeded, so a throw leaves it unchanged. Later frames
    // go behind the abandoned bytes in the data file, and their entries take the freed places.
    cutTocTo(frames);
    m_framesAppended = frames;
}

void ImageWriter::cutTocTo(unsigned int frames)
{
    // The header stays whatever is cut: with 0 frames the table ends right behind it.
    const qint64 end = imsHeaderSize() + qint64(frames) * imsTocEntrySize();
    if (!m_toc.resize(end) || !m_toc.seek(end))
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Cutting file '") + m_toc.fileName() +
                                               QStringLiteral("' back failed: ") + m_toc.errorString());
}

void ImageWriter::SetFlushIndex(unsigned int n)
{
    m_flushIndex = n;
}

void ImageWriter::SetSplitFileSize(unsigned long long bytes)
{
    // 0 turns splitting off. Throws while the data file is open, so it belongs before Open.
    m_dataFile->setMaxFileSize(bytes);
}

void ImageWriter::setDecoderConfig(const DataObjects::FrameDecoder::DecoderConfiguration& configuration)
{
    // Open reads this for the codec's shape and the saved decoder file; setting it later changes
    // neither for the running stream.
    m_decoderConfig = configuration;
}

std::uint64_t ImageWriter::bytePerPixel() const
{
    return pixelForm(m_bitsPerPixel).bytesPerPixel;
}

QString ImageWriter::compressorName() const
{
    return m_dataFile->compressor();
}

bool ImageWriter::usesDecoders() const
{
    // Versions compare number by number, so 10.10.0 counts as newer than 10.2.0.
    return m_decoderConfig.isValid() && m_decoderConfig.minimalNoRixVersion >= QVersionNumber(10, 2, 0);
}

bool ImageWriter::writesTraces() const
{
    return false;
}

QString ImageWriter::GetCorrespondingReaderName() const
{
    return QStringLiteral("Images_16bit_8Bit");
}

QString ImageWriter::GetCorrespondingReaderType() const
{
    return QStringLiteral("Cohort.Recording.FrameReader");
}

QString ImageWriter::GetFormatDescription() const
{
    return QStringLiteral("Morvane image stream format");
}

QString ImageWriter::GetFilenameForTOC(const QString& prefix)
{
    // Index 0 belongs to the table of contents; data files count from 1.
    return QStringLiteral("%1-0.ims").arg(prefix);
}

QString ImageWriter::GetFilenameForFrameData(const QString& prefix, unsigned int n)
{
    return ImageWriterFile::makeFilenameFrom(prefix, QStringLiteral("ims"), n);
}

ImageWritingStrategy ImageWriter::writingStrategy()
{
    // Returns a copy made under the lock, which later changes to the strategy do not reach.
    const std::lock_guard lock(strategyMutex());
    return currentStrategy();
}

void ImageWriter::setWritingStrategy(const ImageWritingStrategy& strategy)
{
    const std::lock_guard lock(strategyMutex());
    // Tested before the assignment, so a refused strategy leaves the current one in force.
    if (strategy.compressionName.size() > qsizetype(Private::ImsCompressorNameSize))
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("Invalid argument: 'strategy.m_compressionName.length() > 32'"));
    ImageWritingStrategy& current = currentStrategy();
    current = strategy;
    if (current.maxChunkSize == 0)
        current.maxChunkSize = DefaultSplitSize;
    // 0 and 1 both mean a single thread and are stored as 1.
    if (current.compressionThreads < 2)
        current.compressionThreads = 1;
}

} // namespace SetApi
