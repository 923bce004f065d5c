/*
 * Reads Windows bitmap files into one memory block, turns such a block into an image buffer, and
 * checks and measures buffers before an export. ReadBMPtoMem builds the block from information
 * header, colour table and pixel rows, without the file header and without gaps.
 * CreateBufferFromBitmap and GetBitmapSize derive the sizes again from the block's own header
 * through LayoutOf, so they agree with the reader on where the pixels begin. The compression field
 * of a block can differ from the file's, because the reader records recognised colour masks there.
 * CheckExport and GetBitshift work on a buffer alone.
 */
#include "Stratum/Buffer2File.IM7/B2FIOHelpers.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Stratum/C_PlaneMinMaxHistogram.h"
#include "Stratum/C_PlaneRGB.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameRGB32.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace B2FIOHelpers {

using namespace BufferApi;

// The block holds the file's bytes and is read in place.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::size_t fileHeaderSize = 14;
constexpr std::uint16_t magic = 0x4D42; // "BM"

[[noreturn]] void Fail(const char* message)
{
    RTE_THROW(RTE::Exception, QString::fromLatin1(message));
}

// The 124-byte header array in ReadBMPtoMem is sized for the largest of these, so a further size
// needs a change there too.
bool IsInfoHeaderSize(std::uint32_t size)
{
    return size == 40 || size == 108 || size == 124;
}

std::uint64_t Magnitude(std::int32_t value)
{
    // Widening before the negation matters for -2147483648, whose positive counterpart does not
    // fit in a signed 32-bit integer.
    return value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value);
}

// The sizes of a block's parts, from its information header.
struct Layout
{
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t stride;
    std::uint32_t colours;
    std::uint64_t pixelOffset;
    std::uint64_t pixelBytes;
};

// Bit counts without a case get a stride of 0, so their pixelBytes is 0 and the block ends after
// the colour table. Nothing is checked here; ReadBMPtoMem compares the results with the file size.
Layout LayoutOf(const tagBITMAPINFOHEADER& header)
{
    Layout layout{};
    layout.width = Magnitude(header.width);
    layout.height = Magnitude(header.height);
    const std::uint64_t w = layout.width;
    switch (header.bitCount) {
    case 4:
        // Two pixels share a byte and an odd last pixel takes a whole one: 5 pixels need 3 bytes.
        layout.stride = (w + (w & 1)) / 2;
        break;
    case 8:
        layout.stride = w;
        break;
    case 16:
        layout.stride = 2 * w;
        break;
    case 24:
        layout.stride = 3 * w;
        break;
    case 32:
        layout.stride = 4 * w;
        break;
    default:
        layout.stride = 0;
        break;
    }
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and get a
    // stride of 16.
    layout.stride = (layout.stride + 3) / 4 * 4;
    const std::uint32_t defaultColours = header.bitCount == 1   ? 2
                                         : header.bitCount == 4 ? 16
                                         : header.bitCount == 8 ? 256
                                                                : 0;
    // The header's count matters only where it shortens the table; 0 or a count from the default
    // upwards gives the full table. Above 8 bits the default is 0, so the count is ignored and the
    // pixels follow the header directly.
    layout.colours = header.coloursUsed != 0 && header.coloursUsed < defaultColours ? header.coloursUsed
                                                                                    : defaultColours;
    // A 40-byte header with 256 colours of four bytes each puts the pixels at 40 + 1024 = 1064.
    layout.pixelOffset = std::uint64_t(header.size) + 4ull * layout.colours;
    layout.pixelBytes = layout.stride * layout.height;
    return layout;
}

std::uint32_t ReadU32(const unsigned char* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

struct FreeBlock
{
    // Blocks come from malloc, so the default delete of unique_ptr would not match.
    void operator()(void* block) const { std::free(block); }
};

// False on a short read, whether from the end of the file or an error. Zero bytes succeed without
// a read, as for the pixels of a 1-bit bitmap.
bool ReadExactly(FILE* file, void* destination, std::uint64_t bytes)
{
    return bytes == 0 || std::fread(destination, 1, std::size_t(bytes), file) == bytes;
}

} // namespace

tagBITMAPINFOHEADER* ReadBMPtoMem(FILE* file)
{
    if (!file)
        Fail("Can't read bitmap header");
    unsigned char fileHeader[fileHeaderSize];
    // This read and the next go on from the current position while later ones seek first, so the
    // file must stand at its start on entry.
    if (std::fread(fileHeader, 1, sizeof fileHeader, file) != sizeof fileHeader)
        Fail("Can't read bitmap header");
    unsigned char info[124];
    if (std::fread(info, 1, 40, file) != 40)
        Fail("Can't read bitmap info");
    tagBITMAPINFOHEADER header;
    std::memcpy(&header, info, sizeof header);

    std::uint32_t compression = header.compression;
    // The colour masks lie behind the first 40 bytes, so a larger header is read again as a whole.
    // Two sets of masks are recognised; with others the file's own compression value stays, and
    // CreateBufferFromBitmap refuses it unless it is one of those it accepts.
    if (header.size == 108 || header.size == 124) {
        RTE::FileSystem::SetPosition(file, fileHeaderSize);
        if (std::fread(info, 1, header.size, file) != header.size)
            Fail("Can't read bitmap info");
        const std::uint32_t red = ReadU32(info + 40);
        const std::uint32_t green = ReadU32(info + 44);
        const std::uint32_t blue = ReadU32(info + 48);
        if (red == 0xF800 && green == 0x07E0 && blue == 0x001F)
            compression = BitmapCompression565;
        else if (red == 0xFF000000 && green == 0x00FF0000 && blue == 0x0000FF00)
            compression = BitmapCompressionXBGR;
    } else if (header.size != 40) {
        Fail("File is no valid Windows Bitmap");
    }
    std::uint16_t signature;
    std::memcpy(&signature, fileHeader, sizeof signature);
    // Bit count 0 announces embedded JPEG or PNG data, which a bitmap read here cannot hold.
    if (signature != magic || header.bitCount == 0)
        Fail("File is no valid Windows Bitmap");

    // Everything the headers announce must be in the file before anything is allocated.
    const Layout layout = LayoutOf(header);
    const std::uint64_t fileSize = RTE::FileSystem::GetSize(file);
    if (fileHeaderSize + layout.pixelOffset > fileSize)
        Fail("Can't read bitmap info");
    const std::uint64_t dataOffset = ReadU32(fileHeader + 10);
    // Rows as the file stores them, also for depths whose pixels are not kept in the block.
    const std::uint64_t rowBytes = (layout.width * header.bitCount + 31) / 32 * 4;
    // The first test keeps the subtraction from wrapping, and dividing by the row size avoids a
    // product with the height that could overflow. The last limit lets GetBitmapSize return
    // pixelBytes in 32 bits.
    if (dataOffset > fileSize || (rowBytes != 0 && layout.height > (fileSize - dataOffset) / rowBytes) ||
        layout.pixelBytes > std::numeric_limits<std::uint32_t>::max())
        Fail("Can't read bitmap data");

    std::unique_ptr<unsigned char, FreeBlock> block(
        static_cast<unsigned char*>(std::malloc(std::size_t(layout.pixelOffset + layout.pixelBytes))));
    if (!block)
        return nullptr;
    RTE::FileSystem::SetPosition(file, fileHeaderSize);
    if (!ReadExactly(file, block.get(), layout.pixelOffset))
        Fail("Can't read bitmap info");
    // The file may leave a gap between colour table and pixels, so the rows are fetched from the
    // offset in the file header and placed directly behind the table.
    RTE::FileSystem::SetPosition(file, dataOffset);
    if (!ReadExactly(file, block.get() + layout.pixelOffset, layout.pixelBytes))
        Fail("Can't read bitmap data");
    // Has to follow the read that fills the block's header, which would otherwise put the file's
    // own value back.
    std::memcpy(block.get() + offsetof(tagBITMAPINFOHEADER, compression), &compression, sizeof compression);
    return reinterpret_cast<tagBITMAPINFOHEADER*>(block.release());
}

BufferApi::I_Buffer* CreateBufferFromBitmap(const tagBITMAPINFOHEADER* bitmap, RgbColorMode_t mode)
{
    if (!bitmap)
        Fail("No bitmap given.");
    const std::uint32_t compression = bitmap->compression;
    if (compression != 0 && compression != BitmapCompressionPlain && compression != BitmapCompression565 &&
        compression != BitmapCompressionXBGR)
        Fail("Bitmap compression not supported");
    if (!IsInfoHeaderSize(bitmap->size))
        Fail("File is no valid Windows Bitmap");

    // The block carries no length, so the caller must pass one that really holds the table and
    // rows its header announces.
    const Layout layout = LayoutOf(*bitmap);
    const auto* bytes = reinterpret_cast<const unsigned char*>(bitmap);
    const RgbQuad* table = reinterpret_cast<const RgbQuad*>(bytes + bitmap->size);
    const unsigned char* pixels = bytes + layout.pixelOffset;
    const unsigned width = unsigned(layout.width);
    const unsigned height = unsigned(layout.height);

    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    I_PlaneRGB* colours = nullptr;
    I_Plane<unsigned short>* values = nullptr;
    if (mode == RgbColorMode_RGB) {
        I_FrameRGB32* frame = buffer->CreateRGBFrame(width, height, 1);
        colours = frame ? dynamic_cast<I_PlaneRGB*>(frame->GetImagePlane(0)) : nullptr;
    } else {
        I_FrameImage* frame = buffer->CreateImageFrame(width, height, 1, DT_WORD);
        values = frame ? dynamic_cast<I_Plane<unsigned short>*>(frame->GetImagePlane(0)) : nullptr;
    }
    // From here on exactly one of the two pointers is set, and the lambdas below choose the kind
    // of output by testing colours.
    if (!colours && !values)
        Fail("Not enough free memory available.");

    // The division by 4 keeps luminance within 16 bits: white with 255 in each colour gives 255000
    // / 4 = 63750. The plain sum reaches 765 for the same pixel.
    auto grey = [mode](unsigned red, unsigned green, unsigned blue) {
        if (mode == RgbColorMode_Luminance)
            return static_cast<unsigned short>((green * 587 + red * 299 + blue * 114) / 4);
        return static_cast<unsigned short>(red + green + blue);
    };
    auto put = [&](unsigned x, unsigned y, unsigned red, unsigned green, unsigned blue) {
        if (colours) {
            RgbQuad quad{};
            quad.rgbBlue = static_cast<unsigned char>(blue);
            quad.rgbGreen = static_cast<unsigned char>(green);
            quad.rgbRed = static_cast<unsigned char>(red);
            colours->SetRgb(x, y, quad);
        } else {
            values->Set(x, y, grey(red, green, blue));
        }
    };
    auto putIndex = [&](unsigned x, unsigned y, unsigned index) {
        // A shortened table makes this reachable: with 10 colours in a 4-bit bitmap, index 12
        // raises, also in RgbColorMode_Index, where the entry itself is not used.
        if (index >= layout.colours)
            Fail("Colour index of the bitmap beyond its colour table");
        const RgbQuad entry = table[index];
        if (colours)
            colours->SetRgb(x, y, entry);
        else if (mode == RgbColorMode_Index)
            values->Set(x, y, static_cast<unsigned short>(index));
        else
            values->Set(x, y, grey(entry.rgbRed, entry.rgbGreen, entry.rgbBlue));
    };

    // Other depths are not decoded; the frame keeps its zeros. Rows of no pixels hold
    // nothing to decode either, however many there are.
    const std::uint16_t bits = bitmap->bitCount;
    if ((bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) || width == 0)
        return buffer.release();
    for (unsigned y = 0; y < height; ++y) {
        // Positive heights store the rows bottom-up.
        const unsigned stored = bitmap->height > 0 ? height - 1 - y : y;
        const unsigned char* row = pixels + std::size_t(stored) * layout.stride;
        for (unsigned x = 0; x < width; ++x) {
            switch (bits) {
            case 4: {
                const unsigned char pair = row[x / 2];
                // The left pixel of a pair is in the high four bits: byte 0x3A gives 3 and then
                // 10.
                putIndex(x, y, x % 2 == 0 ? pair >> 4 : pair & 0x0F);
                break;
            }
            case 8:
                putIndex(x, y, row[x]);
                break;
            case 16: {
                const unsigned v = unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8;
                // The components keep their 5 or 6 bits and are not stretched to 8, so a pixel of
                // 0xFFFF sums to 31 + 63 + 31 = 125 in 5-6-5 form and to 93 otherwise.
                if (compression == BitmapCompression565)
                    put(x, y, v >> 11, (v >> 5) & 63, v & 31);
                else
                    put(x, y, (v >> 10) & 31, (v >> 5) & 31, v & 31);
                break;
            }
            case 24: {
                const unsigned char* p = row + 3 * std::size_t(x);
                put(x, y, p[2], p[1], p[0]);
                break;
            }
            case 32: {
                const unsigned char* p = row + 4 * std::size_t(x);
                if (compression == BitmapCompressionXBGR) {
                    put(x, y, p[3], p[2], p[1]);
                } else if (colours) {
                    // The quad is copied whole, so its remaining byte goes to SetRgb as stored,
                    // whereas put passes it as zero.
                    RgbQuad quad;
                    std::memcpy(&quad, p, sizeof quad);
                    colours->SetRgb(x, y, quad);
                } else {
                    put(x, y, p[2], p[1], p[0]);
                }
                break;
            }
            default:
                break;
            }
        }
    }
    return buffer.release();
}

std::uint32_t GetBitmapSize(const tagBITMAPINFOHEADER* bitmap, std::uint32_t& width, std::uint32_t& height,
                            std::uint32_t& stride)
{
    width = height = stride = 0;
    if (!bitmap)
        return 0;
    // Depths that LayoutOf has no case for report their width and height but a stride and size of
    // 0.
    const Layout layout = LayoutOf(*bitmap);
    width = std::uint32_t(layout.width);
    height = std::uint32_t(layout.height);
    stride = std::uint32_t(layout.stride);
    return std::uint32_t(layout.pixelBytes);
}

void CheckExport(const std::string& typeName, const BufferApi::I_Buffer* buffer, std::uint32_t& sizeX,
                 std::uint32_t& sizeY, std::uint32_t& sizeZ, std::uint32_t& frameCount, std::uint32_t& rowCount,
                 bool& rgb)
{
    auto fail = [&typeName](const char* text) {
        RTE_THROW(RTE::Exception, QString::fromStdString(typeName) + QString::fromLatin1(text));
    };
    if (!buffer)
        fail(" file: Missing buffer.");
    frameCount = buffer->GetNumberOfFrames();
    if (frameCount == 0)
        fail(" file: No frames to be exported.");
    // The cast also fails for a null frame, so frame 0 can be used below without a further test.
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const I_Frame* frame = buffer->GetFrame(i);
        if (!dynamic_cast<const I_FrameImage*>(frame))
            fail(" file: Can't export non-image frames.");
        rgb = dynamic_cast<const I_FrameRGB32*>(frame) != nullptr;
    }
    const I_Frame* first = buffer->GetFrame(0);
    sizeX = first->GetSizeX();
    sizeY = first->GetSizeY();
    sizeZ = first->GetSizeZ();
    // The frame count is known to be nonzero, so a product of 0 points to an empty Y or Z size.
    // That case raises VerificationFailed, unlike the other failures here.
    const std::uint64_t rows = std::uint64_t(sizeY) * sizeZ * frameCount;
    if (rows == 0)
        RTE_THROW(RTE::VerificationFailed, QString::fromStdString(typeName) + " file: Can't export empty frames.");
    if (rows > std::numeric_limits<std::uint32_t>::max())
        fail(" file: Too many rows to be exported.");
    rowCount = std::uint32_t(rows);
}

int GetBitshift(const BufferApi::I_Buffer* buffer, int request)
{
    // Subtracting as unsigned keeps the smallest int from overflowing; a request of 1 means no
    // shift.
    if (request != 0)
        return int(unsigned(request) - 1u);
    C_PlaneMinMaxHistogram range(100.0);
    const unsigned frames = buffer ? buffer->GetNumberOfFrames() : 0;
    for (unsigned i = 0; i < frames; ++i)
        range.Process(buffer->GetFrame(i), I_FrameImage::COMPONENT_PIXEL);
    range.Finish(C_PlaneMinMaxHistogram::CMMode_MinMax);
    const double maximum = range.GetMax();
    // The clamp bounds the loop below: 65535 ends at shift 8, where 256 << 8 is 65536. A maximum
    // of 4095 gives 4, since 2048 is still too small and 4096 is enough.
    const unsigned m = maximum <= 0.0 ? 0u : maximum >= 65535.0 ? 65535u : unsigned(maximum);
    int shift = 0;
    while ((256u << shift) < m)
        ++shift;
    return shift;
}

} // namespace B2FIOHelpers
