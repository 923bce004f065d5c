#pragma once

// IMS streams, little-endian:
//   "<prefix>-0.ims"  table of contents: the 1024-byte header, then one 20-byte entry per frame
//   "<prefix>-<n>.ims" data files 1, 2, ...: stored frames back to back, no header
// Header: version u32, image count u32, frames per image u32, width u32, height u32,
// bits per pixel u32, codec name 32 Latin-1 bytes NUL-padded, frame depth u32, data type u32,
// zero bytes up to 1024. Entry: file index u32, offset u64, size u64.
// The writer and the reader of IMS streams take the layout and the rules they share from here.

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <string>

class QFile;
class QString;

namespace RTE {
class I_Compression;
}

namespace SetApi {

struct ImageHeader
{
    std::uint32_t imageCount = 0;
    std::uint32_t framesPerImage = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::string compressorName;
};

struct ImageHeaderV2
{
    std::uint32_t frameDepth = 0;
    std::uint32_t dataType = 0;
};

// All zero: nothing was stored.
struct FrameDescriptor
{
    std::uint32_t fileIndex = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;

    bool operator==(const FrameDescriptor&) const = default;
};

enum ReadImageHeaderState
{
    ImageHeaderOk = 0,
    ImageHeaderUnsupported = 1,
    ImageHeaderIncomplete = 2,
};

qint64 imsHeaderSize();
qint64 imsTocEntrySize();

// Each works on an open file at its current position. The header writer throws
// RTE::VerificationFailed for a closed or read-only file; the others report write errors as false.
bool WriteImageHeaderToOpenedFile(QFile& file, const ImageHeader& header, const ImageHeaderV2& header2);
ReadImageHeaderState ReadImageHeaderFromOpenedFile(ImageHeader& header, ImageHeaderV2& header2, QFile& file);
// For callers that know only version-1 streams: refuses nonzero version-2 fields.
ReadImageHeaderState ReadImageHeaderFromOpenedFile(ImageHeader& header, QFile& file);
bool WriteFrameDescriptorToOpenedFile(const FrameDescriptor& descriptor, QFile& file);
// At the end of the file the size becomes 0 and the other fields keep their values.
bool ReadFrameDescriptorFromOpenedFile(FrameDescriptor& descriptor, QFile& file);

namespace Private {

constexpr std::size_t ImsHeaderSize = 1024;
constexpr std::size_t ImsTocEntrySize = 20;
constexpr std::size_t ImsCompressorNameSize = 32;
constexpr std::size_t ImsPlaneLengthSize = 8;

#pragma pack(push, 1)
struct ImsHeaderBytes
{
    quint32_le version;
    quint32_le imageCount;
    quint32_le framesPerImage;
    quint32_le width;
    quint32_le height;
    quint32_le bitsPerPixel;
    char compressorName[ImsCompressorNameSize];
    quint32_le frameDepth;
    quint32_le dataType;
};
#pragma pack(pop)

// A table-of-contents entry: u32 file index, u64 offset and u64 size, little-endian and unpadded,
// so that the 64-bit fields lie off their alignment; they are read and written byte-wise.
void EncodeTocEntry(const FrameDescriptor& descriptor, char (&bytes)[ImsTocEntrySize]);
FrameDescriptor DecodeTocEntry(const char (&bytes)[ImsTocEntrySize]);

// What a table of contents holds beside what its header says. Only whole entries count, and an
// image only when all its entries are whole.
struct ImsStreamContents
{
    // As the header says; 0 lets the entries count.
    std::uint32_t headerImageCount = 0;
    // Images of whole entries.
    std::uint32_t entryImages = 0;
    // Images from the first on whose entries are whole and whose frames lie in the data files.
    std::uint32_t wholeImages = 0;
    // Bytes of the table past the entries of its entry images: a cut entry, and the entries of an
    // image that holds fewer than its frames.
    std::uint64_t bytesPastImages = 0;
    // An image whose frames lie in the data files follows one whose frames do not: the table
    // cannot be made to hold its whole images and nothing else.
    bool wholeImageBeyond = false;

    // The images offered: the whole ones, no more than the header counts.
    std::uint32_t readableImages() const;
    // The header counts the whole images (or lets the entries count), and the table holds their
    // entries and nothing else.
    bool saysWhatItHolds() const;
};

// Makes the table of contents at the path hold `images` images of `framesPerImage` entries and
// nothing past them, its header's image count 0, so that the entries count. The file is replaced
// whole, keeping its mode; RTE::FileWriteError naming it when it cannot be, or when it no longer
// holds the entries of those images.
void CountImagesByEntries(const QString& toc, std::uint64_t images, std::uint32_t framesPerImage);

static_assert(offsetof(ImsHeaderBytes, compressorName) == 24);
static_assert(offsetof(ImsHeaderBytes, frameDepth) == 56);
static_assert(sizeof(ImsHeaderBytes) == 64);

// The data type field.
enum ImsDataType : std::uint32_t
{
    ImsInteger = 0,
    ImsFloat = 1,
    ImsDouble = 2,
    ImsBool = 3,
};

// What the header says of a pixel form, and its bytes per pixel in a raw frame.
struct ImsPixelForm
{
    std::uint32_t bitsPerPixel;
    std::uint32_t dataType;
    std::uint32_t frameDepth;
    std::uint32_t bytesPerPixel;
};

constexpr ImsPixelForm ImsWord{16, ImsInteger, 0, 2};
constexpr ImsPixelForm ImsByte{8, ImsInteger, 0, 1};
constexpr ImsPixelForm ImsFloatForm{0, ImsFloat, 1, 4};
constexpr ImsPixelForm ImsDoubleForm{0, ImsDouble, 1, 8};
constexpr ImsPixelForm ImsBoolForm{0, ImsBool, 1, 1};

// Bytes per pixel of a raw frame as the header describes it: by the data type, and by the bits
// per pixel for integer data; 0 for a form no writer produces.
std::uint32_t ImsBytesPerPixel(std::uint32_t bitsPerPixel, std::uint32_t dataType);

// The shape a codec works on. Writer and reader hand a codec the same shape, so codecs that pack
// row by row (DEZ, FixedBitsOfWord) unpack what they packed: a raw frame is width columns by height
// rows, an encoded camera frame one row of its encoded words.
struct ImsCodecShape
{
    std::uint64_t columns;
    std::uint64_t rows;
};
ImsCodecShape ImsRawFrameShape(std::uint32_t width, std::uint32_t height);
ImsCodecShape ImsEncodedFrameShape(std::uint64_t encodedBytes);
// Hands the codec exactly "Columns" and "Rows"; throws RTE::VerificationFailed for a shape beyond
// the codec's integer settings.
void SetImsCodecShape(RTE::I_Compression& codec, const ImsCodecShape& shape);

// What images read from streams may take in memory: their frames and planes as buffer objects
// and their pixels at the given bytes each must fit in the stored bytes of the files they come
// from at the largest expansion of any codec, so that a header cannot make images out of nothing.
// False also for sizes past 64 bits.
bool ImsImagesHeld(std::uint64_t frames, std::uint64_t width, std::uint64_t height, std::uint64_t planes,
                   std::uint64_t elementBytes, std::uint64_t storedBytes);

} // namespace Private
} // namespace SetApi
