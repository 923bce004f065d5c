/*
 * Reads frames of an MRAW recording from one raw file, with sizes, bit depth and counts taken from
 * XML side files. The loader must load the side file first, because it names the folder of the raw
 * file and gives the numbers from which each frame's position is computed. A frame request becomes
 * a frame number, then a byte offset checked against the file size, and only then a read or an
 * unpacking into the caller's memory. The stream reader wraps one loader and checks indices and
 * bit depth before passing a request on.
 */
#include "Cohort/MRaw/MRawReader.h"

#include "Cohort/Cine/cinereader.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <bit>

namespace SetApi::MRAW {

// Frames of 16 bits are read straight into the caller's words with no byte swap, so a big-endian
// build would deliver swapped values.
static_assert(std::endian::native == std::endian::little, "16-bit MRAW values are read as little-endian words");

namespace {

const QString MissingFrame = QStringLiteral("Frame data missing in file or invalid frame index.");

} // namespace

// For 1024 pixels this gives 1024 bytes at 8 bits, 1536 at 12, 3072 at 24 and 2048 at any other
// depth.
std::uint64_t frameBytes(std::uint64_t pixels, std::uint32_t bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8:
        return pixels;
    case 12:
        return pixels * 3 / 2;
    case 24:
        return pixels * 3;
    default:
        return pixels * 2;
    }
}

// ---- Loader

Loader::Loader(const QString& path)
{
    if (!path.isEmpty())
        load(path, QString());
}

Loader::~Loader() = default;

std::uint64_t Loader::pixels() const
{
    return std::uint64_t(m_metaData.imageWidth) * m_metaData.imageHeight;
}

void Loader::load(const QString& path, const QString& sideFilePath)
{
    m_metaData.load(sideFilePath.isEmpty() ? path + QStringLiteral(".xml") : sideFilePath);
    const QFileInfo info(path);
    // The path carries no extension: "/data/run1" with the raw data path "raw" gives
    // "/data/raw/run1.mraw", while "." stays in the set's own folder.
    const QString base =
        info.absolutePath() + QLatin1Char('/') + m_metaData.rawDataPath + QLatin1Char('/') + info.fileName();
    if (m_metaData.rawDataPath != QStringLiteral(".") && !m_recordingMetaData.isValid())
        m_recordingMetaData.load(base + QStringLiteral(".xml"));
    const QString rawPath = base + QStringLiteral(".mraw");
    m_file.setFileName(rawPath);
    if (!RTE::FileSystem::OpenToRead(m_file))
        RTE_THROW(RTE::Exception, QCoreApplication::translate("MRawReader", "Could not open MRAW file: ") + rawPath);
}

void Loader::loadFrame(std::uint32_t imageIndex, std::uint32_t frameIndex, std::uint16_t* destination)
{
    // A set may be a cut from a longer recording whose raw file starts earlier. With start images
    // 100 and 40 the shift is 60, so image 3, frame 1 at two frames per image is raw frame 2 * 63
    // + 1 = 127.
    const std::uint32_t shift =
        m_recordingMetaData.isValid() ? m_metaData.startImage - m_recordingMetaData.startImage : 0;
    // A frame number past 64 bits lies past every file.
    std::uint64_t frame = 0;
    RTE_VERIFY(!__builtin_mul_overflow(std::uint64_t(m_metaData.framesPerImage), std::uint64_t(imageIndex) + shift,
                                       &frame) &&
                   !__builtin_add_overflow(frame, std::uint64_t(frameIndex), &frame),
               MissingFrame);
    const std::uint32_t bits = m_metaData.bitsPerPixel;
    const std::uint64_t bytes = frameBytes(pixels(), bits);
    // The offset is checked before anything is written, so a frame past the end leaves the
    // destination untouched.
    const std::uint64_t offset = frameOffset(frame, bytes);
    if (bits != 8 && bits != 12) {
        // 16-bit values, and the three bytes of a 24-bit pixel, go to their place as stored.
        readFrame(offset, destination, bytes);
        return;
    }
    // 8-bit values are widened; 12-bit ones come two from each whole group of three bytes,
    // packed as in Cine files.
    RTE_VERIFY(Cine::readValues(m_file.handle(), offset, bits == 8 ? Cine::Packing::Bytes : Cine::Packing::Packed12,
                                std::size_t(bits == 8 ? bytes : bytes / 3 * 2), destination),
               MissingFrame);
}

std::uint64_t Loader::frameOffset(std::uint64_t frame, std::uint64_t bytes)
{
    std::uint64_t offset = 0;
    // The offset is compared first, which keeps the subtraction from wrapping. In a file of 10000
    // bytes with frames of 1536, frame 5 starts at 7680 and fits; frame 6 starts at 9216 with only
    // 784 bytes left and is refused.
    RTE_VERIFY(m_file.isOpen() && !__builtin_mul_overflow(frame, bytes, &offset) &&
                   offset <= std::uint64_t(m_file.size()) && bytes <= std::uint64_t(m_file.size()) - offset,
               MissingFrame);
    return offset;
}

void Loader::readFrame(std::uint64_t offset, void* destination, std::uint64_t bytes)
{
    // A short read counts as a failure, and a frame of zero bytes needs only the seek to succeed.
    RTE_VERIFY(m_file.seek(qint64(offset)) &&
                   (bytes == 0 || m_file.read(static_cast<char*>(destination), qint64(bytes)) == qint64(bytes)),
               MissingFrame);
}

// ---- StreamReader

StreamReader::StreamReader() = default;
StreamReader::~StreamReader() = default;

std::string StreamReader::GetPluginName() const
{
    return PluginName;
}

std::string StreamReader::GetPluginType() const
{
    return Category;
}

std::string StreamReader::GetPluginDescription() const
{
    return Description;
}

void StreamReader::Open(const QString& path)
{
    m_loader.load(path, QString());
}

bool StreamReader::IsValidVersion() const
{
    return m_loader.metaDataVersionSupported();
}

unsigned int StreamReader::GetFrameWidth() const
{
    return unsigned(m_loader.frameWidth());
}

unsigned int StreamReader::GetFrameHeight() const
{
    return unsigned(m_loader.frameHeight());
}

QSize StreamReader::frameSize() const
{
    return {m_loader.frameWidth(), m_loader.frameHeight()};
}

unsigned int StreamReader::GetFramesPerImageCount() const
{
    return unsigned(m_loader.frameFramesPerImage());
}

unsigned int StreamReader::GetImageCount() const
{
    return m_loader.imageCount();
}

// Looks at the side file's image count alone; a raw file too short for that count shows up when a
// missing frame is loaded.
bool StreamReader::IsDataConsistent() const
{
    return GetImageCount() != 0;
}

QList<QFileInfo> StreamReader::GetExternalDataFiles() const
{
    return {};
}

void StreamReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, unsigned short* destination)
{
    RTE_VERIFY(m_loader.isOpen(), QStringLiteral("MRAW reader is not open"));
    RTE_VERIFY(IsDataConsistent(), QStringLiteral("MRAW recording holds no images"));
    RTE_VERIFY(imageIndex < GetImageCount(), QStringLiteral("Image index %1 out of range").arg(imageIndex));
    RTE_VERIFY(frameIndex < GetFramesPerImageCount(), QStringLiteral("Frame index %1 out of range").arg(frameIndex));
    // Callers provide one 16-bit value per pixel, so 1024 pixels of 24 bits would write 3072 bytes
    // into room for 2048.
    RTE_VERIFY(m_loader.bitsPerPixel() != 24,
               QStringLiteral("MRAW frames of 24 bits per pixel hold three bytes per pixel and cannot be loaded as frames"));
    m_loader.loadFrame(imageIndex, frameIndex, destination);
}

} // namespace SetApi::MRAW
