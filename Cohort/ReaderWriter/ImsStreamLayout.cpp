/*
 * Converts the header and the entries of an IMS table of contents between structures in memory and
 * little-endian bytes, and holds the arithmetic that decides which pixel forms, codec shapes and
 * image sizes are accepted. The stream functions work at the file's current position, so the
 * header comes first and the entries follow one by one. A complete header read leaves the file at
 * the first entry. CountImagesByEntries works on a path instead and rewrites the whole table from
 * memory.
 */
#include "Cohort/ReaderWriter/ImsStreamLayout.h"

#include "Keel/Exception.h"
#include "Keel/I_Compression.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Stratum/Buffer2File.IM7/IM7Layout.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

namespace SetApi {

using Private::ImsHeaderBytes;

namespace {

// An unbuffered file takes fewer bytes than asked without reporting an error when the disk fills
// or a file-size limit cuts the write.
bool WroteAll(QFile& file, const char* data, std::size_t bytes)
{
    return file.write(data, qint64(bytes)) == qint64(bytes) && file.error() == QFileDevice::NoError;
}

} // namespace

qint64 imsHeaderSize()
{
    return qint64(Private::ImsHeaderSize);
}

qint64 imsTocEntrySize()
{
    return qint64(Private::ImsTocEntrySize);
}

bool WriteImageHeaderToOpenedFile(QFile& file, const ImageHeader& header, const ImageHeaderV2& header2)
{
    RTE_VERIFY(file.isOpen(), QStringLiteral("file is not opened"));
    RTE_VERIFY(file.isWritable(), QStringLiteral("Cannot write to file"));

    ImsHeaderBytes bytes{};
    // Version 2 is written only when one of its fields is in use: ImsWord, with depth 0 and type
    // 0, gives version 1, while ImsFloatForm, with depth 1 and type 1, gives 2.
    bytes.version = (header2.frameDepth != 0 || header2.dataType != 0) ? 2u : 1u;
    bytes.imageCount = header.imageCount;
    bytes.framesPerImage = header.framesPerImage;
    bytes.width = header.width;
    bytes.height = header.height;
    bytes.bitsPerPixel = header.bitsPerPixel;
    // The name ends at its first NUL or after 32 bytes. A name of 32 bytes is stored without a
    // terminator, so the reader has to add one.
    const std::size_t nameLength =
        std::min(Private::ImsCompressorNameSize, std::strlen(header.compressorName.c_str()));
    std::memcpy(bytes.compressorName, header.compressorName.data(), nameLength);
    bytes.frameDepth = header2.frameDepth;
    bytes.dataType = header2.dataType;
    bool written = WroteAll(file, reinterpret_cast<const char*>(&bytes), sizeof bytes);

    // The padding is measured from the file position, not from the bytes written here, so the
    // header must start at position 0. There the 64 bytes of fields are followed by 960 zeros.
    const qint64 position = file.pos();
    if (written && position < imsHeaderSize()) {
        const QByteArray zeros(int(imsHeaderSize() - position), '\0');
        written = WroteAll(file, zeros.constData(), std::size_t(zeros.size()));
    }
    return written;
}

ReadImageHeaderState ReadImageHeaderFromOpenedFile(ImageHeader& header, ImageHeaderV2& header2, QFile& file)
{
    // Starting at 1 lets an empty file pass the version test; its size then makes it
    // ImageHeaderIncomplete rather than ImageHeaderUnsupported.
    quint32_le version(1);
    file.read(reinterpret_cast<char*>(&version), sizeof version);
    if (version < 1 || version > 3)
        return ImageHeaderUnsupported;

    // Fields past the end of a short file keep what the structures held.
    ImsHeaderBytes bytes{};
    bytes.imageCount = header.imageCount;
    bytes.framesPerImage = header.framesPerImage;
    bytes.width = header.width;
    bytes.height = header.height;
    bytes.bitsPerPixel = header.bitsPerPixel;
    bytes.frameDepth = header2.frameDepth;
    bytes.dataType = header2.dataType;
    constexpr auto rest = sizeof bytes - sizeof bytes.version;
    file.read(reinterpret_cast<char*>(&bytes) + sizeof bytes.version, rest);

    header.imageCount = bytes.imageCount;
    header.framesPerImage = bytes.framesPerImage;
    header.width = bytes.width;
    header.height = bytes.height;
    header.bitsPerPixel = bytes.bitsPerPixel;
    // One byte more than the field, so that a name filling all 32 bytes is still terminated.
    char name[Private::ImsCompressorNameSize + 1] = {};
    std::memcpy(name, bytes.compressorName, Private::ImsCompressorNameSize);
    header.compressorName = name;
    header2.frameDepth = bytes.frameDepth;
    header2.dataType = bytes.dataType;

    // The size is tested first because seeking past the end of a file can succeed. When the result
    // is ImageHeaderIncomplete, the structures have been filled already.
    if (file.size() >= imsHeaderSize() && file.seek(imsHeaderSize()))
        return ImageHeaderOk;
    return ImageHeaderIncomplete;
}

ReadImageHeaderState ReadImageHeaderFromOpenedFile(ImageHeader& header, QFile& file)
{
    // The version number does not decide here: a version 2 header whose two extra fields are zero
    // is accepted. The caller's header is filled even when the result is ImageHeaderUnsupported
    // because of those fields.
    ImageHeaderV2 header2;
    const ReadImageHeaderState state = ReadImageHeaderFromOpenedFile(header, header2, file);
    if (state != ImageHeaderOk)
        return state;
    return (header2.frameDepth != 0 || header2.dataType != 0) ? ImageHeaderUnsupported : ImageHeaderOk;
}

bool WriteFrameDescriptorToOpenedFile(const FrameDescriptor& descriptor, QFile& file)
{
    char bytes[Private::ImsTocEntrySize];
    Private::EncodeTocEntry(descriptor, bytes);
    return WroteAll(file, bytes, sizeof bytes);
}

bool ReadFrameDescriptorFromOpenedFile(FrameDescriptor& descriptor, QFile& file)
{
    // These starting values survive a read that finds no more bytes. The end of the file is not an
    // error, so the result can be true there and callers must recognise it by the size of 0.
    quint32_le fileIndex(descriptor.fileIndex);
    quint64_le offset(descriptor.offset);
    quint64_le size(0);
    file.read(reinterpret_cast<char*>(&fileIndex), sizeof fileIndex);
    file.read(reinterpret_cast<char*>(&offset), sizeof offset);
    file.read(reinterpret_cast<char*>(&size), sizeof size);
    descriptor.fileIndex = fileIndex;
    descriptor.offset = offset;
    descriptor.size = size;
    return file.error() == QFileDevice::NoError;
}

namespace Private {

void EncodeTocEntry(const FrameDescriptor& descriptor, char (&bytes)[ImsTocEntrySize])
{
    qToLittleEndian<quint32>(descriptor.fileIndex, bytes);
    qToLittleEndian<quint64>(descriptor.offset, bytes + 4);
    qToLittleEndian<quint64>(descriptor.size, bytes + 12);
}

FrameDescriptor DecodeTocEntry(const char (&bytes)[ImsTocEntrySize])
{
    return {qFromLittleEndian<quint32>(bytes), qFromLittleEndian<quint64>(bytes + 4),
            qFromLittleEndian<quint64>(bytes + 12)};
}

std::uint32_t ImsStreamContents::readableImages() const
{
    // With 7 whole images, a header count of 10 gives 7, a count of 5 gives 5 and a count of 0
    // gives 7.
    return headerImageCount == 0 ? wholeImages : std::min(headerImageCount, wholeImages);
}

bool ImsStreamContents::saysWhatItHolds() const
{
    return (headerImageCount == 0 || headerImageCount == wholeImages) && entryImages == wholeImages &&
           bytesPastImages == 0;
}

void CountImagesByEntries(const QString& toc, std::uint64_t images, std::uint32_t framesPerImage)
{
    // The table is read and checked completely before anything is written, so a failed read or a
    // table that is too short leaves the file untouched.
    QFile file(toc);
    if (!RTE::FileSystem::OpenToRead(file))
        RTE_THROW(RTE::FileWriteError, toc);
    QByteArray bytes = file.readAll();
    // Taken before close, which can reset the error state.
    const bool read = file.error() == QFileDevice::NoError;
    file.close();
    // For 3 images of 2 frames this is 1024 + 3 * 2 * 20 = 1144 bytes. The 64-bit image count
    // comes first, so the product is not computed in 32 bits.
    const std::uint64_t kept = ImsHeaderSize + images * framesPerImage * ImsTocEntrySize;
    if (!read || std::uint64_t(bytes.size()) < kept)
        RTE_THROW(RTE::FileWriteError, toc);
    qToLittleEndian<std::uint32_t>(0, bytes.data() + offsetof(ImsHeaderBytes, imageCount));
    bytes.truncate(qsizetype(kept));
    if (!RTE::FileSystem::SaveBytes(toc, bytes))
        RTE_THROW(RTE::FileWriteError, toc);
}

std::uint32_t ImsBytesPerPixel(std::uint32_t bitsPerPixel, std::uint32_t dataType)
{
    switch (dataType) {
    case ImsInteger:
        // Only integer data depends on the bits per pixel; the other forms carry 0 there. A depth
        // such as 12 gives 0, which callers must take as a refusal and not as a size.
        return (bitsPerPixel == 8 || bitsPerPixel == 16) ? bitsPerPixel / 8 : 0;
    case ImsFloat:
        return 4;
    case ImsDouble:
        return 8;
    case ImsBool:
        return 1;
    default:
        return 0;
    }
}

ImsCodecShape ImsRawFrameShape(std::uint32_t width, std::uint32_t height)
{
    return {width, height};
}

ImsCodecShape ImsEncodedFrameShape(std::uint64_t encodedBytes)
{
    // Columns count 16-bit words, so an odd last byte is not covered: 7 bytes give 3 columns.
    return {encodedBytes / 2, 1};
}

bool ImsImagesHeld(std::uint64_t frames, std::uint64_t width, std::uint64_t height, std::uint64_t planes,
                   std::uint64_t elementBytes, std::uint64_t storedBytes)
{
    using namespace BufferApi::IM7;
    std::uint64_t pixels = 0;
    std::uint64_t plane = 0;
    std::uint64_t frame = 0;
    std::uint64_t made = 0;
    std::uint64_t held = 0;
    // Builds up the memory needed from plane to frame to all frames, adding the object cost at
    // each level. For 100 x 50 pixels of 2 bytes, a plane takes 10000 bytes plus
    // ObjectCost::Plane. An overflow on this side gives false. An overflow of the stored side
    // gives true, because the need is already known to fit in 64 bits and the limit lies beyond
    // that.
    return !__builtin_mul_overflow(width, height, &pixels) && !__builtin_mul_overflow(pixels, elementBytes, &plane) &&
           !__builtin_add_overflow(plane, ObjectCost::Plane, &plane) && !__builtin_mul_overflow(planes, plane, &frame) &&
           !__builtin_add_overflow(frame, ObjectCost::Frame, &frame) && !__builtin_mul_overflow(frames, frame, &made) &&
           (__builtin_mul_overflow(storedBytes, LargestExpansion, &held) || made <= held);
}

void SetImsCodecShape(RTE::I_Compression& codec, const ImsCodecShape& shape)
{
    // Checked before the casts below, which would otherwise turn a larger value into a wrong or
    // negative int; the codec keeps its settings when this throws.
    RTE_VERIFY(shape.columns <= std::uint64_t(INT_MAX) && shape.rows <= std::uint64_t(INT_MAX),
               QStringLiteral("Frame size too large for compression."));
    codec.SetParameters({{"Columns", int(shape.columns)}, {"Rows", int(shape.rows)}});
}

} // namespace Private
} // namespace SetApi
