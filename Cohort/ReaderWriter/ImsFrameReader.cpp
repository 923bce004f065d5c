/*
 * Reads frames back from a stream made of a table-of-contents file and numbered data files. Open()
 * has to come first: it reads the header, sets up the codec named there, decodes the entries,
 * measures them against the data files and loads an optional decoder. The typed LoadFrame() and
 * LoadPlane() overloads pass their buffer on as a pointer with a capacity in bytes. The untyped
 * ones find the entry, check it against the data file, read and unpack it, and widen 8-bit pixels
 * to 16 bits. Close() must come before another Open().
 */
#include "Cohort/ReaderWriter/ImsFrameReader.h"

#include "Cohort/ReaderWriter/ImageWriter.h"

#include "Keel/Exception.h"
#include "Keel/I_Compression.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/PluginFactory.h"
#include "Keel/UnmanagedMemory.h"

#include "Tessera/FrameDecoders/DecoderConfiguration.h"
#include "Tessera/FrameDecoders/FrameDecoders.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <map>

namespace SetApi {

namespace {

constexpr std::uint64_t MaxBytes = std::numeric_limits<std::uint64_t>::max();

// Bytes of count values of the given size; throws for counts beyond 64 bits.
std::uint64_t Bytes(std::uint64_t count, std::uint64_t size)
{
    // The test divides, since the product could already have wrapped by the time it was compared;
    // a size of 0 is let through first so that nothing is divided by it.
    RTE_VERIFY(size == 0 || count <= MaxBytes / size, QStringLiteral("Frame size too large."));
    return count * size;
}

void OpenReadOnly(QFile& file)
{
    if (!RTE::FileSystem::OpenToRead(file))
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Open file error for read-only mode for ") + file.fileName());
}

// Whether the stored bytes of the entry lie in a data file of the size.
bool LiesIn(const FrameDescriptor& entry, std::uint64_t size)
{
    // Compares by subtraction because offset + size could wrap: an offset of 2^64 - 1 with a size
    // of 2 would sum to 1 and seem to fit. The first half keeps the subtraction from going below
    // zero.
    return entry.offset <= size && entry.size <= size - entry.offset;
}

// The zeros of a frame beyond the bytes that its stored block filled.
void ZeroBeyond(void* destination, std::uint64_t filled, std::uint64_t frameBytes)
{
    if (filled < frameBytes)
        std::memset(static_cast<char*>(destination) + filled, 0, std::size_t(frameBytes - filled));
}

} // namespace

ImsFrameReader::ImsFrameReader() = default;

ImsFrameReader::~ImsFrameReader()
{
    Close();
}

void ImsFrameReader::Open(const QString& prefix)
{
    // A non-empty prefix marks the reader as open. It stays set when a later step throws, so
    // Close() has to come before the next attempt.
    RTE_VERIFY(m_prefix.isEmpty(), QStringLiteral("Reader is already opened."));
    m_prefix = prefix;
    const QString toc = ImageWriter::GetFilenameForTOC(prefix);
    QFile file(toc);
    OpenReadOnly(file);

    // An unsupported header does not throw: the caller learns of it from IsValidVersion(), and as
    // no entries are read, checkIndices() refuses a load. An incomplete header does throw.
    switch (ReadImageHeaderFromOpenedFile(m_header, m_header2, file)) {
    case ImageHeaderUnsupported:
        m_validVersion = false;
        return;
    case ImageHeaderIncomplete:
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Reading header from ") + toc + QStringLiteral(" failed."));
    case ImageHeaderOk:
        break;
    }
    if (m_header2.dataType == Private::ImsInteger && m_header.bitsPerPixel != 8 && m_header.bitsPerPixel != 16)
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Header mismatch of bits_per_pixel [bpp] property: header denotes ") +
                      QString::number(m_header.bitsPerPixel) + QStringLiteral(" [bpp] reader supports only 16 and 8."));
    RTE_VERIFY(m_header2.dataType <= Private::ImsBool,
               QStringLiteral("Unsupported data type %1 in header of %2.").arg(m_header2.dataType).arg(toc));
    // Images are groups of entries: a group of none would never end.
    RTE_VERIFY(m_header.framesPerImage != 0,
               QStringLiteral("Header of %1 denotes 0 frames per image.").arg(toc));

    if (!m_header.compressorName.empty())
        InitializeCompressionPlugin();
    // Has to follow the header: it reads on from where the file position stands, and it divides by
    // framesPerImage, checked above.
    SetupFrameOffsetsAndSizes(file);
    const std::map<std::uint32_t, std::uint64_t> fileSizes = dataFileSizes();
    checkFramesHeld(std::uint64_t(file.size()), fileSizes);
    countWholeImages(fileSizes);
    initFrameDecoder(prefix);
    // Kept before the next lines replace a count of 0 with the number of images the entries make
    // up, so m_contents still shows what the header said.
    m_contents.headerImageCount = m_header.imageCount;
    if (m_header.imageCount == 0)
        m_header.imageCount = m_contents.entryImages;
    m_validVersion = true;
}

void ImsFrameReader::Close()
{
    m_prefix.clear();
    m_header = ImageHeader();
    m_header2 = ImageHeaderV2();
    m_toc.clear();
    m_imagesHeld = 0;
    m_contents = Private::ImsStreamContents();
    m_codec.reset();
}

void ImsFrameReader::InitializeCompressionPlugin()
{
    std::shared_ptr<RTE::I_Plugin> plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObject(RTE::I_Compression::Category, m_header.compressorName);
    // The cast yields null both for a plugin that was not made and for one that is no codec, so
    // one check covers both.
    m_codec = std::dynamic_pointer_cast<RTE::I_Compression>(plugin);
    if (!m_codec)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Missing or unsupported compression plugin ") +
                                               QString::fromLatin1(m_header.compressorName));
    // The shape of a raw frame suits streams without a decoder; with one, LoadFrame() sets the
    // shape of the encoded block before it unpacks.
    Private::SetImsCodecShape(*m_codec, Private::ImsRawFrameShape(m_header.width, m_header.height));
}

void ImsFrameReader::SetupFrameOffsetsAndSizes(QFile& file)
{
    // Only whole entries count, and an image only when all its entries are whole; a read that
    // fails part-way leaves the images read before.
    const QByteArray bytes = file.readAll();
    // The division drops a last entry that was cut short. With 4 frames per image, 10 whole
    // entries and part of another give 2 images; the 2 spare entries and the part are counted in
    // bytesPastImages.
    const std::uint64_t entries = std::uint64_t(bytes.size()) / Private::ImsTocEntrySize;
    m_toc.resize(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
        char entry[Private::ImsTocEntrySize];
        std::memcpy(entry, bytes.constData() + i * Private::ImsTocEntrySize, Private::ImsTocEntrySize);
        m_toc[i] = Private::DecodeTocEntry(entry);
    }
    m_imagesHeld = entries / m_header.framesPerImage;
    // m_imagesHeld keeps the full 64-bit count for the index checks; the count in m_contents is
    // capped at the largest 32-bit value instead of being cut to its low bits.
    m_contents.entryImages = std::uint32_t(std::min<std::uint64_t>(m_imagesHeld, 0xFFFFFFFFu));
    m_contents.bytesPastImages =
        std::uint64_t(bytes.size()) - m_imagesHeld * m_header.framesPerImage * Private::ImsTocEntrySize;
}

// Counts the images from the start whose entries all lie within their data files, up to the first
// that fails this. If a whole image follows such a gap, wholeImageBeyond is set and the search
// ends. For the images whole, whole, cut, whole the result is 2 with wholeImageBeyond true.
void ImsFrameReader::countWholeImages(const std::map<std::uint32_t, std::uint64_t>& fileSizes)
{
    const std::uint64_t perImage = m_header.framesPerImage;
    std::uint64_t whole = 0;
    bool gap = false;
    for (std::uint64_t image = 0; image < m_imagesHeld && !m_contents.wholeImageBeyond; ++image) {
        const auto first = m_toc.begin() + std::ptrdiff_t(image * perImage);
        // The call to at() finds a size for every entry, because dataFileSizes() builds its map
        // from the same m_toc.
        const bool held = std::all_of(first, first + std::ptrdiff_t(perImage), [&](const FrameDescriptor& entry) {
            return LiesIn(entry, fileSizes.at(entry.fileIndex));
        });
        if (!held)
            gap = true;
        else if (gap)
            m_contents.wholeImageBeyond = true;
        else
            ++whole;
    }
    m_contents.wholeImages = std::uint32_t(std::min<std::uint64_t>(whole, 0xFFFFFFFFu));
}

// Asks for a file's size once, however many entries name it. Index 0 gets size 0 without a look at
// the disk, so an entry that names it lies in it only with offset 0 and size 0. QFileInfo reports
// 0 for a missing file too.
std::map<std::uint32_t, std::uint64_t> ImsFrameReader::dataFileSizes() const
{
    std::map<std::uint32_t, std::uint64_t> sizes;
    for (const FrameDescriptor& entry : m_toc)
        if (sizes.find(entry.fileIndex) == sizes.end())
            sizes.emplace(entry.fileIndex,
                          entry.fileIndex == 0
                              ? 0
                              : std::uint64_t(QFileInfo(ImageWriter::GetFilenameForFrameData(m_prefix, entry.fileIndex)).size()));
    return sizes;
}

void ImsFrameReader::checkFramesHeld(std::uint64_t tocBytes,
                                     const std::map<std::uint32_t, std::uint64_t>& fileSizes) const
{
    // A stream without entries holds no image, so nothing is ever made from its header.
    if (m_toc.empty())
        return;
    const QString toc = ImageWriter::GetFilenameForTOC(m_prefix);
    RTE_VERIFY(m_header.framesPerImage <= m_toc.size(),
               QStringLiteral("Header of %1 denotes %2 frames per image, more than the %3 entries of its table of "
                              "contents.")
                   .arg(toc)
                   .arg(m_header.framesPerImage)
                   .arg(m_toc.size()));
    // One image of frames as the buffers hold them (8-bit pixels widened) must fit in the files.
    std::uint64_t held = tocBytes;
    // The cap keeps the sum from wrapping: held and a file size are each at most 2^63 - 1, and two
    // such values add up to less than 2^64.
    for (const auto& file : fileSizes)
        held = std::min(held + file.second, MaxBytes / 2);
    // Integer pixels count as 2 bytes even when stored as 8 bits, as loading widens them.
    const std::uint64_t element = IsWordData() ? 2 : Private::ImsBytesPerPixel(m_header.bitsPerPixel, m_header2.dataType);
    // The INT_MAX limits let width and height be cast to int for QSize later.
    RTE_VERIFY(m_header.width <= INT_MAX && m_header.height <= INT_MAX &&
                   Private::ImsImagesHeld(m_header.framesPerImage, m_header.width, m_header.height, GetFrameDepth(),
                                          element, held),
               QStringLiteral("Header of %1 denotes frames of %2 x %3 pixels in %4 plane(s), %5 per image: more than "
                              "the stream's files hold.")
                   .arg(toc)
                   .arg(m_header.width)
                   .arg(m_header.height)
                   .arg(GetFrameDepth())
                   .arg(m_header.framesPerImage));
}

void ImsFrameReader::initFrameDecoder(const QString& prefix)
{
    // Dropped first, so that a stream without a decoder file does not use the decoder of the
    // stream before.
    m_decoder.reset();
    const QString path = prefix + QStringLiteral("-decoder.xml");
    if (!QFile::exists(path))
        return;
    using namespace DataObjects::FrameDecoder;
    const DecoderConfiguration configuration = DecoderConfiguration::load(path);
    std::optional<std::unique_ptr<I_FrameDecoder>> decoder;
    if (frameDecoders().exists(configuration.id))
        decoder = frameDecoders().create(configuration.id);
    if (!decoder || !*decoder)
        RTE_THROW(RTE::LogicError, QStringLiteral("Cannot create frame decoder '%1'. Use at least NoRix %2!")
                                       .arg(configuration.label, configuration.minimalNoRixVersion.toString()));
    m_decoder = std::move(*decoder);
}

bool ImsFrameReader::IsValidVersion() const
{
    return m_validVersion;
}

unsigned int ImsFrameReader::GetFrameWidth() const
{
    return m_header.width;
}

unsigned int ImsFrameReader::GetFrameHeight() const
{
    return m_header.height;
}

QSize ImsFrameReader::frameSize() const
{
    return QSize(int(m_header.width), int(m_header.height));
}

unsigned int ImsFrameReader::GetFramesPerImageCount() const
{
    return m_header.framesPerImage;
}

unsigned int ImsFrameReader::GetImageCount() const
{
    return m_contents.readableImages();
}

const Private::ImsStreamContents& ImsFrameReader::contents() const
{
    return m_contents;
}

void ImsFrameReader::CountWholeImagesByEntries() const
{
    Private::CountImagesByEntries(ImageWriter::GetFilenameForTOC(m_prefix), m_contents.wholeImages,
                                  m_header.framesPerImage);
}

QList<QFileInfo> ImsFrameReader::GetExternalDataFiles() const
{
    return {};
}

unsigned int ImsFrameReader::GetFrameDepth() const
{
    // 0 and 1 both mean a single plane.
    return m_header2.frameDepth <= 1 ? 1 : m_header2.frameDepth;
}

bool ImsFrameReader::IsWordData() const
{
    // True for 8-bit integer streams as well, since they are handed out as 16-bit words.
    return m_header2.dataType == Private::ImsInteger;
}

bool ImsFrameReader::IsFloatData() const
{
    return m_header2.dataType == Private::ImsFloat;
}

bool ImsFrameReader::IsDoubleData() const
{
    return m_header2.dataType == Private::ImsDouble;
}

bool ImsFrameReader::IsBoolData() const
{
    return m_header2.dataType == Private::ImsBool;
}

// Goes back to the disk on each call, so files removed or cut short since Open() are noticed.
// Every entry is tested, also those past the last whole image.
bool ImsFrameReader::IsDataConsistent() const
{
    if (m_prefix.isEmpty() || !QFile::exists(ImageWriter::GetFilenameForTOC(m_prefix)))
        return false;
    if (!m_contents.saysWhatItHolds())
        return false;
    const std::map<std::uint32_t, std::uint64_t> fileSizes = dataFileSizes();
    return std::all_of(m_toc.begin(), m_toc.end(),
                       [&](const FrameDescriptor& entry) { return LiesIn(entry, fileSizes.at(entry.fileIndex)); });
}

FrameDescriptor ImsFrameReader::descriptor(unsigned int imageIndex, unsigned int frameIndex) const
{
    // Entries lie image after image: with 4 frames per image, frame 2 of image 3 is entry 3 * 4 +
    // 2 = 14. The index is widened before the product so that it cannot wrap in 32 bits. Nothing
    // is checked here; callers run checkIndices() first.
    return m_toc[std::uint64_t(imageIndex) * m_header.framesPerImage + frameIndex];
}

void ImsFrameReader::checkIndices(unsigned int imageIndex, unsigned int frameIndex) const
{
    // Measured against the images that have entries, not GetImageCount(), so an image whose data
    // is partly missing can still be asked for; its frames are checked against the data file on
    // loading.
    RTE_VERIFY(imageIndex < m_imagesHeld, QStringLiteral("Image index out of range."));
    RTE_VERIFY(frameIndex < m_header.framesPerImage, QStringLiteral("Frame index out of range."));
}

std::uint64_t ImsFrameReader::pixelCount() const
{
    // Widened first: 65536 x 65536 would come to 0 in 32 bits.
    return std::uint64_t(m_header.width) * m_header.height;
}

std::uint64_t ImsFrameReader::rawBytes(std::uint64_t capacity) const
{
    // The size of a frame as stored, before any widening, capped at the caller's buffer because
    // ZeroBeyond() writes up to this limit.
    return std::min(capacity, Bytes(pixelCount(), Private::ImsBytesPerPixel(m_header.bitsPerPixel, m_header2.dataType)));
}

bool ImsFrameReader::holdsEncodedFrame(std::uint64_t size) const
{
    // A decoder that throws for this frame size is treated like a short block: the destination is
    // cleared first, and the decoder still runs.
    try {
        return size >= m_decoder->encodedSize(QSize(int(m_header.width), int(m_header.height)));
    } catch (const RTE::Exception&) {
        return false;
    }
}

void ImsFrameReader::throwCorrupt(unsigned int imageIndex, unsigned int frameIndex) const
{
    RTE_THROW(RTE::VerificationFailed, QStringLiteral("Corrupt data for imageIndex %1 and frameIndex %2 in %3")
                                           .arg(imageIndex)
                                           .arg(frameIndex)
                                           .arg(m_prefix));
}

// The type is checked here because the untyped overload sees only bytes and would fill a buffer of
// another element type.
void ImsFrameReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, unsigned short* destination)
{
    RTE_VERIFY(IsWordData(), QStringLiteral("No word image data in stream."));
    LoadFrame(imageIndex, frameIndex, static_cast<void*>(destination), Bytes(pixelCount(), sizeof *destination));
}

void ImsFrameReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, bool* destination)
{
    RTE_VERIFY(IsBoolData(), QStringLiteral("No bool image data in stream."));
    LoadFrame(imageIndex, frameIndex, static_cast<void*>(destination), Bytes(pixelCount(), sizeof *destination));
}

void ImsFrameReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, double* destination)
{
    RTE_VERIFY(IsDoubleData(), QStringLiteral("No double image data in stream."));
    LoadFrame(imageIndex, frameIndex, static_cast<void*>(destination), Bytes(pixelCount(), sizeof *destination));
}

void ImsFrameReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, float* destination)
{
    RTE_VERIFY(IsFloatData(), QStringLiteral("No float image data in stream."));
    LoadFrame(imageIndex, frameIndex, static_cast<void*>(destination), Bytes(pixelCount(), sizeof *destination));
}

// The caller picks the overload that matches the stream's data type; only the size of the buffer
// in bytes goes on to the untyped method.
void ImsFrameReader::LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                               bool* destination)
{
    LoadPlane(imageIndex, planeIndex, frameIndex, static_cast<void*>(destination), Bytes(pixelCount(), sizeof *destination));
}

void ImsFrameReader::LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                               double* destination)
{
    LoadPlane(imageIndex, planeIndex, frameIndex, static_cast<void*>(destination), Bytes(pixelCount(), sizeof *destination));
}

void ImsFrameReader::LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                               float* destination)
{
    LoadPlane(imageIndex, planeIndex, frameIndex, static_cast<void*>(destination), Bytes(pixelCount(), sizeof *destination));
}

void ImsFrameReader::LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                               unsigned short* destination)
{
    LoadPlane(imageIndex, planeIndex, frameIndex, static_cast<void*>(destination), Bytes(pixelCount(), sizeof *destination));
}

// Codec and decoder make four ways to load: with neither, the block is read straight into the
// destination; a codec alone unpacks into it; a decoder alone decodes the stored block; both
// together unpack into a buffer of the encoded size and decode from there.
void ImsFrameReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, void* destination,
                               std::uint64_t capacity)
{
    RTE_VERIFY(destination, QStringLiteral("No memory for loading frame provided"));
    checkIndices(imageIndex, frameIndex);
    RTE_VERIFY(GetFrameDepth() == 1, QStringLiteral("Can't load multi planes with LoadFrame."));

    const FrameDescriptor entry = descriptor(imageIndex, frameIndex);
    QFile file(ImageWriter::GetFilenameForFrameData(m_prefix, entry.fileIndex));
    OpenReadOnly(file);
    // Nothing is allocated or read for bytes the data file does not hold.
    const std::uint64_t fileSize = std::uint64_t(file.size());
    if (entry.offset > fileSize || entry.size > fileSize - entry.offset)
        throwCorrupt(imageIndex, frameIndex);
    RTE_VERIFY(file.seek(qint64(entry.offset)), QStringLiteral("Corrupt data in image"));
    auto readStored = [&](char* target) {
        if (std::uint64_t(file.read(target, qint64(entry.size))) != entry.size)
            throwCorrupt(imageIndex, frameIndex);
    };
    const std::uint64_t pixels = pixelCount();
    // A decoder writes width x height 16-bit values.
    auto decode = [&](const char* source, std::uint64_t size) {
        // Checked whatever pixel size the header gives, as the decoder's output takes 2 bytes per
        // pixel: 1000 pixels need 2000 bytes.
        RTE_VERIFY(Bytes(pixels, 2) <= capacity, QStringLiteral("Invalid data format"));
        // A decoder writes the pixels of the groups it is given, so a short block decodes into zeros.
        if (!holdsEncodedFrame(size))
            ZeroBeyond(destination, 0, Bytes(pixels, 2));
        const RTE::UnmanagedMemory target(destination, Bytes(pixels, 2));
        m_decoder->decode(Mv::span<const unsigned char>{reinterpret_cast<const unsigned char*>(source), size}, target);
    };

    if (!m_codec && !m_decoder) {
        if (entry.size > capacity)
            throwCorrupt(imageIndex, frameIndex);
        readStored(static_cast<char*>(destination));
        ZeroBeyond(destination, entry.size, rawBytes(capacity));
    } else if (m_codec && !m_decoder) {
        QByteArray stored(qsizetype(entry.size), Qt::Uninitialized);
        readStored(stored.data());
        const std::uint64_t expected =
            Bytes(pixels, Private::ImsBytesPerPixel(m_header.bitsPerPixel, m_header2.dataType));
        RTE_VERIFY(expected <= capacity, QStringLiteral("Invalid data format"));
        // Goes in as the room for the frame and is compared afterwards with the same number: an
        // unpacked frame must be complete, whereas a short uncompressed block is filled up with
        // zeros.
        std::size_t length = expected;
        const int code = m_codec->Decompress(stored.constData(), std::size_t(entry.size), destination, &length);
        RTE_VERIFY(code == 0 && length == expected, QStringLiteral("Decompression failed."));
    } else if (!m_codec) {
        QByteArray stored(qsizetype(entry.size), Qt::Uninitialized);
        readStored(stored.data());
        decode(stored.constData(), entry.size);
    } else {
        QByteArray stored(qsizetype(entry.size), Qt::Uninitialized);
        readStored(stored.data());
        // A decoder yields 16-bit values, which cannot stand for float or double pixels.
        RTE_VERIFY(m_header2.dataType != Private::ImsFloat && m_header2.dataType != Private::ImsDouble,
                   QStringLiteral("Invalid data format"));
        RTE_VERIFY(Bytes(pixels, 2) <= capacity, QStringLiteral("Invalid data format"));
        const std::uint64_t encoded =
            m_decoder->encodedSize(QSize(int(m_header.width), int(m_header.height)));
        // What the codec unpacks here is the encoded block, not the pixels, so the shape set when
        // the stream was opened does not fit.
        Private::SetImsCodecShape(*m_codec, Private::ImsEncodedFrameShape(encoded));
        QByteArray unpacked(qsizetype(encoded), Qt::Uninitialized);
        std::size_t length = encoded;
        const int code = m_codec->Decompress(stored.constData(), std::size_t(entry.size), unpacked.data(), &length);
        RTE_VERIFY(code == 0 && length == encoded, QStringLiteral("Decompression failed"));
        decode(unpacked.constData(), encoded);
    }
    if (m_header.bitsPerPixel == 8)
        Unpack8BitDataTo16BitData(static_cast<unsigned char*>(destination), capacity);
}

// The planes of a frame lie one behind another, each led by its length as 8 little-endian bytes,
// so reaching one means stepping over those before it. A single-plane frame has no such lengths
// and goes to LoadFrame().
void ImsFrameReader::LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                               void* destination, std::uint64_t capacity)
{
    RTE_VERIFY(planeIndex < GetFrameDepth(), QStringLiteral("Plane index out of range"));
    if (GetFrameDepth() == 1)
        return LoadFrame(imageIndex, frameIndex, destination, capacity);

    RTE_VERIFY(destination, QStringLiteral("No memory for loading frame provided"));
    checkIndices(imageIndex, frameIndex);
    const FrameDescriptor entry = descriptor(imageIndex, frameIndex);
    QFile file(ImageWriter::GetFilenameForFrameData(m_prefix, entry.fileIndex));
    OpenReadOnly(file);
    const std::uint64_t fileSize = std::uint64_t(file.size());
    RTE_VERIFY(entry.offset <= fileSize && file.seek(qint64(entry.offset)), QStringLiteral("Corrupt data in image"));

    auto throwCorruptPlane = [&](unsigned int plane) {
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Corrupt data for imageIndex %1 and frameIndex %2 and planeIndex %3 in %4")
                      .arg(imageIndex)
                      .arg(frameIndex)
                      .arg(plane)
                      .arg(m_prefix));
    };
    // The length of a plane that must lie within the data file.
    auto readLength = [&](unsigned int plane) {
        quint64_le length(0);
        if (file.read(reinterpret_cast<char*>(&length), sizeof length) != qint64(sizeof length))
            throwCorruptPlane(plane);
        const std::uint64_t start = std::uint64_t(file.pos());
        if (length > fileSize - start)
            throwCorruptPlane(plane);
        return std::uint64_t(length);
    };
    // For plane 2, after planes of 100 and 80 bytes, the loop passes 8 + 100 + 8 + 80 = 196 bytes,
    // and the length of plane 2 is read there.
    for (unsigned int plane = 0; plane < planeIndex; ++plane) {
        const std::uint64_t length = readLength(plane);
        RTE_VERIFY(file.seek(file.pos() + qint64(length)), QStringLiteral("Corrupt data in image"));
    }
    const std::uint64_t length = readLength(planeIndex);
    if (!m_codec) {
        if (length > capacity)
            throwCorruptPlane(planeIndex);
        if (std::uint64_t(file.read(static_cast<char*>(destination), qint64(length))) != length)
            throwCorruptPlane(planeIndex);
        ZeroBeyond(destination, length, rawBytes(capacity));
    } else {
        QByteArray stored(qsizetype(length), '\0');
        if (std::uint64_t(file.read(stored.data(), qint64(length))) != length)
            throwCorruptPlane(planeIndex);
        const std::uint64_t expected =
            Bytes(pixelCount(), Private::ImsBytesPerPixel(m_header.bitsPerPixel, m_header2.dataType));
        RTE_VERIFY(expected <= capacity, QStringLiteral("Invalid data format"));
        std::size_t unpacked = expected;
        const int code = m_codec->Decompress(stored.constData(), std::size_t(length), destination, &unpacked);
        RTE_VERIFY(code == 0 && unpacked == expected, QStringLiteral("Decompression with failed."));
    }
    if (m_header.bitsPerPixel == 8)
        Unpack8BitDataTo16BitData(static_cast<unsigned char*>(destination), capacity);
}

void ImsFrameReader::Unpack8BitDataTo16BitData(unsigned char* destination, std::uint64_t capacity) const
{
    const std::uint64_t n = pixelCount();
    RTE_VERIFY(Bytes(n, 2) <= capacity, QStringLiteral("No word image data in stream."));
    // With 3 pixels, word 2 fills bytes 4 and 5 and word 1 fills bytes 2 and 3, whose pixel is
    // already read; starting with word 0 would overwrite byte 1 before pixel 1 was read.
    auto* words = reinterpret_cast<unsigned short*>(destination);
    // From the last pixel down, so every byte is read before its place is overwritten.
    for (std::uint64_t k = n; k-- > 0;)
        words[k] = destination[k];
}

} // namespace SetApi
