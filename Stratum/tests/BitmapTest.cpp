/*
 * Tests the bitmap reader, the conversion of its memory block to a buffer, and two helpers,
 * CheckExport and GetBitshift. Fixtures are described as a Bitmap, turned into file bytes by
 * BuildBitmap, read by Read through an in-memory file and converted by Decode in a chosen colour
 * mode; Pixel and Colour then fetch single results. Expected values follow from the stored bytes
 * by hand calculation. Refusals are checked by their message text.
 */
#include "BitmapBuilder.h"
#include "Stratum/Buffer2File.IM7/B2FIOHelpers.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bitmap_test_file {

using namespace B2FIOHelpers;
using namespace BufferApi;
using bmptest::Bitmap;
using bmptest::BuildBitmap;
using bmptest::Bytes;

namespace {

// The reader's block is released with std::free, where a plain unique_ptr would use delete.
struct FreeBlock
{
    void operator()(void* block) const { std::free(block); }
};
using Block = std::unique_ptr<tagBITMAPINFOHEADER, FreeBlock>;

// Reads the bytes as a bitmap file.
Block Read(const Bytes& bytes)
{
    std::vector<std::uint8_t> copy = bytes.data();
    copy.push_back(0); // fmemopen needs a buffer even for an empty file
    // The size passed is that of the original bytes, so the extra zero is not part of the file.
    // The stream reads from copy, which therefore has to live until closer, declared after it, has
    // closed the stream.
    FILE* file = ::fmemopen(copy.data(), bytes.size(), "rb");
    struct Close
    {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<FILE, Close> closer(file);
    return Block(ReadBMPtoMem(file));
}

std::unique_ptr<I_Buffer> Decode(const Bitmap& bitmap, RgbColorMode_t mode)
{
    Block block = Read(BuildBitmap(bitmap));
    // The block is freed on return, so the buffer must not refer to it.
    return std::unique_ptr<I_Buffer>(CreateBufferFromBitmap(block.get(), mode));
}

Bytes RowOf(std::initializer_list<unsigned> bytes)
{
    Bytes row;
    for (unsigned b : bytes)
        row.U8(b);
    return row;
}

double Pixel(const I_Buffer& buffer, unsigned x, unsigned y)
{
    return dynamic_cast<I_FrameImage*>(buffer.GetFrame(0))->GetPixel(x, y, 0);
}

RgbQuad Colour(const I_Buffer& buffer, unsigned x, unsigned y)
{
    return dynamic_cast<I_FrameRGB32*>(buffer.GetFrame(0))->GetRgb(x, y, 0);
}

std::string Text(RgbQuad q)
{
    // Red first, the reverse of the blue, green, red order in which the files store a pixel.
    return std::to_string(q.rgbRed) + "," + std::to_string(q.rgbGreen) + "," + std::to_string(q.rgbBlue) + "," +
           std::to_string(q.rgbReserved);
}

Bitmap Plain(std::uint16_t bits, std::int32_t width, std::int32_t height)
{
    Bitmap b;
    b.bits = bits;
    b.width = width;
    b.height = height;
    // Empty rows are enough: BuildBitmap fills each up to its padded length with zeros. A negative
    // height needs as many rows as a positive one.
    for (std::int32_t y = 0; y < (height < 0 ? -height : height); ++y)
        b.rows.push_back(Bytes());
    return b;
}

TEST(Bitmap, RowStrideAndSizes)
{
    struct Case
    {
        std::uint16_t bits;
        std::int32_t width, height;
        std::uint32_t stride;
    };
    // Strides round up to whole 4-byte words: 3 pixels of 24 bits are 9 bytes, so 12; 9 pixels of
    // 4 bits are 36 bits, so 8. Depths 1 and 2 report 0, which makes the size 0 too.
    for (const Case& c : {Case{24, 3, 2, 12}, Case{24, -3, -2, 12}, Case{4, 5, 1, 4}, Case{4, 9, 2, 8},
                          Case{8, 5, 1, 8}, Case{16, 3, 1, 8}, Case{32, 3, 1, 12}, Case{1, 20, 2, 0},
                          Case{2, 20, 2, 0}}) {
        Bitmap b = Plain(c.bits, c.width, c.height);
        if (c.bits <= 8)
            b.palette.assign(c.bits == 8 ? 256 : 1u << c.bits, {0, 0, 0, 0});
        Block block = Read(BuildBitmap(b));
        ASSERT_TRUE(block) << c.bits;
        std::uint32_t width = 0, height = 0, stride = 0;
        const std::uint32_t size = GetBitmapSize(block.get(), width, height, stride);
        EXPECT_EQ(width, std::uint32_t(std::abs(c.width)));
        EXPECT_EQ(height, std::uint32_t(std::abs(c.height)));
        EXPECT_EQ(stride, c.stride) << c.bits << " bits, width " << c.width;
        EXPECT_EQ(size, c.stride * height);
    }
}

TEST(Bitmap, ColourModesOfATrueColourPixel)
{
    Bitmap white = Plain(24, 1, 1);
    white.rows[0] = RowOf({255, 255, 255});
    // Sum adds the three channels, 3 * 255 = 765. Index and an unknown mode give the same for a
    // pixel without a colour table.
    EXPECT_EQ(Pixel(*Decode(white, RgbColorMode_Sum), 0, 0), 765.0);
    // The weights 587, 299 and 114 add up to 1000, so white gives 255 * 1000 / 4 = 63750.
    EXPECT_EQ(Pixel(*Decode(white, RgbColorMode_Luminance), 0, 0), 63750.0);
    EXPECT_EQ(Pixel(*Decode(white, RgbColorMode_Index), 0, 0), 765.0);
    EXPECT_EQ(Pixel(*Decode(white, RgbColorMode_t(9)), 0, 0), 765.0);
    EXPECT_EQ(Text(Colour(*Decode(white, RgbColorMode_RGB), 0, 0)), "255,255,255,0");

    Bitmap mixed = Plain(24, 1, 1);
    mixed.rows[0] = RowOf({10, 20, 30}); // blue, green, red
    // Integer division: 11740 + 8970 + 1140 = 21850, and a quarter of that is cut to 5462.
    EXPECT_EQ(Pixel(*Decode(mixed, RgbColorMode_Luminance), 0, 0), (20 * 587 + 30 * 299 + 10 * 114) / 4);
    EXPECT_EQ(Text(Colour(*Decode(mixed, RgbColorMode_RGB), 0, 0)), "30,20,10,0");
}

TEST(Bitmap, SixteenAndThirtyTwoBitForms)
{
    Bitmap r555 = Plain(16, 2, 1);
    r555.rows[0] = RowOf({0xFF, 0x7F, 0x1F, 0x7C}); // 0x7FFF, then red 31 only (0x7C1F: red 31, blue 31)
    auto rgb = Decode(r555, RgbColorMode_RGB);
    // Channels keep their 5-bit range and are not stretched to 255.
    EXPECT_EQ(Text(Colour(*rgb, 0, 0)), "31,31,31,0");
    EXPECT_EQ(Text(Colour(*rgb, 1, 0)), "31,0,31,0");
    EXPECT_EQ(Pixel(*Decode(r555, RgbColorMode_Sum), 0, 0), 93.0);

    Bitmap r565 = Plain(16, 1, 1);
    r565.headerSize = 108;
    r565.compression = 3;
    r565.redMask = 0xF800;
    r565.greenMask = 0x07E0;
    r565.blueMask = 0x001F;
    r565.rows[0] = RowOf({0xFF, 0xFF});
    // The reader recognises the 5-6-5 masks and replaces the file's compression 3 by a code of its
    // own.
    EXPECT_EQ(Read(BuildBitmap(r565))->compression, 1025u);
    EXPECT_EQ(Text(Colour(*Decode(r565, RgbColorMode_RGB), 0, 0)), "31,63,31,0");
    EXPECT_EQ(Pixel(*Decode(r565, RgbColorMode_Sum), 0, 0), 125.0);

    Bitmap quad = Plain(32, 1, 1);
    quad.rows[0] = RowOf({1, 2, 3, 4});
    EXPECT_EQ(Text(Colour(*Decode(quad, RgbColorMode_RGB), 0, 0)), "3,2,1,4");
    EXPECT_EQ(Pixel(*Decode(quad, RgbColorMode_Sum), 0, 0), 6.0);

    Bitmap xbgr = quad;
    xbgr.headerSize = 124;
    xbgr.compression = 3;
    xbgr.redMask = 0xFF000000;
    xbgr.greenMask = 0x00FF0000;
    xbgr.blueMask = 0x0000FF00;
    EXPECT_EQ(Read(BuildBitmap(xbgr))->compression, 1026u);
    // The bytes 1, 2, 3, 4 form 0x04030201, so the masks pick red 4, green 3 and blue 2; the
    // lowest byte belongs to no mask and is dropped.
    EXPECT_EQ(Text(Colour(*Decode(xbgr, RgbColorMode_RGB), 0, 0)), "4,3,2,0");
    EXPECT_EQ(Pixel(*Decode(xbgr, RgbColorMode_Sum), 0, 0), 9.0);

    // Masks of another form leave the compression as the file gives it, which is refused.
    Bitmap other = xbgr;
    other.redMask = 0xFF;
    EXPECT_EQ(MessageOf([&] { Decode(other, RgbColorMode_Sum); }), QStringLiteral("Bitmap compression not supported"));
}

TEST(Bitmap, ColourTables)
{
    Bitmap indexed = Plain(8, 3, 1);
    indexed.coloursUsed = 10;
    // Entry i has blue i, green 2i and red 3i, so entry 9 sums to 9 + 18 + 27 = 54.
    for (unsigned i = 0; i < 10; ++i)
        indexed.palette.push_back({std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i), std::uint8_t(99)});
    indexed.rows[0] = RowOf({9, 0, 4});
    EXPECT_EQ(Pixel(*Decode(indexed, RgbColorMode_Sum), 0, 0), 54.0);
    EXPECT_EQ(Pixel(*Decode(indexed, RgbColorMode_Index), 2, 0), 4.0);
    EXPECT_EQ(Pixel(*Decode(indexed, RgbColorMode_Luminance), 0, 0), (18 * 587 + 27 * 299 + 9 * 114) / 4);
    EXPECT_EQ(Text(Colour(*Decode(indexed, RgbColorMode_RGB), 2, 0)), "12,8,4,99");

    // Without a count of colours used the table has the full 256 entries.
    Bitmap full = indexed;
    full.coloursUsed = 0;
    full.palette.resize(256, {1, 1, 1, 0});
    // 200 lies behind the ten old entries, so it hits one added by resize: 1 + 1 + 1 = 3.
    full.rows[0] = RowOf({200, 0, 0});
    EXPECT_EQ(Pixel(*Decode(full, RgbColorMode_Sum), 0, 0), 3.0);

    // An index beyond the table is refused rather than read past it.
    Bitmap beyond = indexed;
    beyond.rows[0] = RowOf({200, 0, 0});
    for (RgbColorMode_t mode : {RgbColorMode_Sum, RgbColorMode_Luminance, RgbColorMode_RGB, RgbColorMode_Index})
        EXPECT_EQ(MessageOf([&] { Decode(beyond, mode); }),
                  QStringLiteral("Colour index of the bitmap beyond its colour table"));

    Bitmap nibbles = Plain(4, 3, 1);
    for (unsigned i = 0; i < 16; ++i)
        nibbles.palette.push_back({std::uint8_t(i), 0, 0, 0});
    // The high half of a byte is the left pixel: 0x5A gives 5, then 10. The last half byte is
    // padding, as the width is 3.
    nibbles.rows[0] = RowOf({0x5A, 0x30});
    auto values = Decode(nibbles, RgbColorMode_Index);
    EXPECT_EQ(Pixel(*values, 0, 0), 5.0);
    EXPECT_EQ(Pixel(*values, 1, 0), 10.0);
    EXPECT_EQ(Pixel(*values, 2, 0), 3.0);
    nibbles.coloursUsed = 4;
    nibbles.palette.resize(4);
    EXPECT_EQ(MessageOf([&] { Decode(nibbles, RgbColorMode_Sum); }),
              QStringLiteral("Colour index of the bitmap beyond its colour table"));

    // One bit per pixel: the table is read, the pixels are not decoded.
    Bitmap mono = Plain(1, 9, 2);
    mono.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Set bits would select the white entry, so a result of 0 shows that they were not looked at.
    mono.rows = {RowOf({0xFF, 0xFF}), RowOf({0xFF, 0xFF})};
    auto zeros = Decode(mono, RgbColorMode_Sum);
    EXPECT_EQ(zeros->GetFrame(0)->GetSizeX(), 9u);
    EXPECT_EQ(Pixel(*zeros, 8, 1), 0.0);
}

TEST(Bitmap, RowOrderFollowsTheSignOfTheHeight)
{
    Bitmap b = Plain(8, 1, 3);
    b.palette.assign(256, {0, 0, 0, 0});
    for (unsigned i = 0; i < 256; ++i)
        b.palette[i][0] = std::uint8_t(i);
    // A positive height stores the bottom row first, so the last stored row, 3, ends up at y = 0;
    // a negative one keeps the stored order.
    b.rows = {RowOf({1}), RowOf({2}), RowOf({3})};
    auto bottomUp = Decode(b, RgbColorMode_Index);
    EXPECT_EQ(Pixel(*bottomUp, 0, 0), 3.0);
    EXPECT_EQ(Pixel(*bottomUp, 0, 2), 1.0);
    b.height = -3;
    auto topDown = Decode(b, RgbColorMode_Index);
    EXPECT_EQ(Pixel(*topDown, 0, 0), 1.0);
    EXPECT_EQ(Pixel(*topDown, 0, 2), 3.0);

    // Pixel data may lie anywhere behind the table.
    b.gap = 7;
    EXPECT_EQ(Pixel(*Decode(b, RgbColorMode_Index), 0, 1), 2.0);
}

// Every read is checked: what the headers announce must be in the file, and nothing is
// allocated from sizes the file cannot hold.
TEST(Bitmap, DamagedFilesAreRefused)
{
    Bitmap good = Plain(24, 3, 2);
    // The whole file is 14 + 40 header bytes and two rows of 12, 78 bytes in all.
    const Bytes file = BuildBitmap(good);
    auto cut = [&file](std::size_t size) {
        Bytes part;
        part.Raw(file.data().data(), size);
        return part;
    };
    auto patched = [&file](std::size_t offset, std::uint64_t value, unsigned size) {
        Bytes copy = file;
        copy.Patch(offset, value, size);
        return copy;
    };
    const QString invalid = QStringLiteral("File is no valid Windows Bitmap");
    const QString noData = QStringLiteral("Can't read bitmap data");
    // The cuts end inside the file header, the information header and the last row. The patches
    // hit, by offset, 0 the signature, 10 the pixel data position, 14 the header size, 18 the
    // width, 22 the height and 28 the bits per pixel. 0x80000000 is the height whose sign cannot
    // be flipped in 32 bits.
    const std::vector<std::pair<Bytes, QString>> cases = {
        {Bytes(), QStringLiteral("Can't read bitmap header")},
        {cut(13), QStringLiteral("Can't read bitmap header")},
        {cut(30), QStringLiteral("Can't read bitmap info")},
        {patched(14, 52, 4), invalid},
        {patched(14, 0, 4), invalid},
        {patched(0, 0x4D43, 2), invalid},
        {patched(28, 0, 2), invalid},
        {cut(file.size() - 1), noData},
        {patched(10, 0xFFFFFFF0u, 4), noData},
        {patched(18, 0x7FFFFFFF, 4), noData},
        {patched(22, 0x80000000u, 4), noData},
        {patched(22, 0x7FFFFFFF, 4), noData},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(MessageOf([&] { Read(cases[i].first); }), cases[i].second) << "case " << i;

    // A v4 header cut short, and a colour table the file does not hold.
    Bitmap v4 = good;
    v4.headerSize = 108;
    Bytes shortV4;
    // The file header and a 108-byte header need 122 bytes; 100 end inside the latter.
    shortV4.Raw(BuildBitmap(v4).data().data(), 100);
    EXPECT_EQ(MessageOf([&] { Read(shortV4); }), QStringLiteral("Can't read bitmap info"));
    Bitmap table = Plain(8, 1, 1);
    // A count of 0 colours announces 256 entries, 1024 bytes, of which 3 entries are there.
    table.palette.resize(3);
    EXPECT_EQ(MessageOf([&] { Read(BuildBitmap(table)); }), QStringLiteral("Can't read bitmap info"));

    // One bit per pixel announces rows as well, though they are not decoded.
    Bitmap mono = Plain(1, 100000, 100000);
    mono.palette.resize(2);
    // Drops the rows, as BuildBitmap would otherwise pad them to 12500 bytes each, 1.25 GB in
    // total.
    mono.rows.clear();
    EXPECT_EQ(MessageOf([&] { Read(BuildBitmap(mono)); }), noData);

    EXPECT_EQ(MessageOf([] { ReadBMPtoMem(nullptr); }), QStringLiteral("Can't read bitmap header"));
}

TEST(Bitmap, BlocksWithUnsupportedCompressionOrHeaderAreRefused)
{
    Bitmap b = Plain(24, 1, 1);
    for (std::uint32_t compression : {1u, 2u, 3u, 1027u}) {
        b.compression = compression;
        EXPECT_EQ(MessageOf([&] { Decode(b, RgbColorMode_Sum); }), QStringLiteral("Bitmap compression not supported"));
    }
    for (std::uint32_t compression : {0u, 1024u}) {
        b.compression = compression;
        EXPECT_TRUE(Decode(b, RgbColorMode_Sum));
    }
    Block block = Read(BuildBitmap(Plain(24, 1, 1)));
    // Changed after reading, so this reaches the converter's own check of the header size and not
    // the reader's.
    block->size = 52;
    EXPECT_EQ(MessageOf([&] { CreateBufferFromBitmap(block.get(), RgbColorMode_Sum); }),
              QStringLiteral("File is no valid Windows Bitmap"));
    EXPECT_EQ(MessageOf([] { CreateBufferFromBitmap(nullptr, RgbColorMode_Sum); }), QStringLiteral("No bitmap given."));
}

// The fuzzing seeds span depths, pixel forms, header sizes and row orders; each is a
// bitmap the reader takes in every mode.
TEST(Bitmap, SeedFilesDecode)
{
    for (const auto& [name, bytes] : bmptest::SeedBitmaps()) {
        Block block = Read(bytes);
        ASSERT_TRUE(block) << name;
        // The one block serves all four modes, so a conversion must leave it fit for the next.
        for (RgbColorMode_t mode : {RgbColorMode_Sum, RgbColorMode_Luminance, RgbColorMode_RGB, RgbColorMode_Index}) {
            std::unique_ptr<I_Buffer> buffer(CreateBufferFromBitmap(block.get(), mode));
            ASSERT_EQ(buffer->GetNumberOfFrames(), 1u) << name;
            EXPECT_EQ(buffer->GetFrame(0)->GetSizeX(), 5u) << name;
            EXPECT_EQ(buffer->GetFrame(0)->GetSizeY(), 3u) << name;
        }
    }
}

TEST(Bitmap, ExportChecks)
{
    std::uint32_t x = 0, y = 0, z = 0, frames = 0, rows = 0;
    // Starts as true so that the first check proves it is written.
    bool rgb = true;
    auto check = [&](const I_Buffer* buffer) { CheckExport("BMP", buffer, x, y, z, frames, rows, rgb); };

    auto images = ImageBuffer(2, 4, 3, 2);
    check(images.get());
    EXPECT_EQ(x, 4u);
    EXPECT_EQ(y, 3u);
    EXPECT_EQ(z, 2u);
    EXPECT_EQ(frames, 2u);
    EXPECT_EQ(rows, 12u);
    EXPECT_FALSE(rgb);
    images->CreateRGBFrame(1, 1, 1);
    check(images.get());
    EXPECT_TRUE(rgb);
    // Three frames now, each counted with the 3 * 2 rows of the first one, although the added
    // frame has a single row.
    EXPECT_EQ(rows, 18u);

    std::unique_ptr<I_Buffer> empty(CreateBuffer());
    auto vectors = ImageBuffer(1);
    vectors->CreateVectorFrame2C(2, 2, 1, 1, DT_FLOAT, 1, 1, 1);
    EXPECT_EQ(MessageOf([&] { check(nullptr); }), QStringLiteral("BMP file: Missing buffer."));
    EXPECT_EQ(MessageOf([&] { check(empty.get()); }), QStringLiteral("BMP file: No frames to be exported."));
    EXPECT_EQ(MessageOf([&] { check(vectors.get()); }), QStringLiteral("BMP file: Can't export non-image frames."));

    auto flat = ImageBuffer(1, 4, 0);
    try {
        check(flat.get());
        FAIL() << "no exception";
    } catch (const RTE::VerificationFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("BMP file: Can't export empty frames."));
    }
}

TEST(Bitmap, Bitshift)
{
    // A non-zero request is answered without the buffer by one less: 5 becomes 4, and INT_MIN
    // wraps to INT_MAX.
    EXPECT_EQ(GetBitshift(nullptr, 5), 4);
    EXPECT_EQ(GetBitshift(nullptr, -3), -4);
    EXPECT_EQ(GetBitshift(nullptr, INT_MIN), INT_MAX);
    EXPECT_EQ(GetBitshift(nullptr, 0), 0);
    struct Case
    {
        E_DataType type;
        double maximum;
        int shift;
    };
    // The expected shift is the smallest n with maximum <= 256 * 2^n, at most 8. 4095 fits 256 *
    // 16, so 4; 70000 would need 9 and gets 8. Fractions are dropped first: 512.9 counts as 512
    // and fits n = 1, whereas 513 needs 2.
    for (const Case& c : {Case{DT_WORD, 4095, 4}, Case{DT_WORD, 257, 1}, Case{DT_WORD, 256, 0}, Case{DT_WORD, 65535, 8},
                          Case{DT_WORD, 0, 0}, Case{DT_INT32, 70000, 8}, Case{DT_INT32, -5, 0},
                          Case{DT_FLOAT, 512.9, 1}, Case{DT_FLOAT, 513, 2}}) {
        auto buffer = ImageBuffer(2, 2, 2, 1, c.type);
        // The maximum sits in the last pixel of the second frame, so a search that stops early
        // misses it.
        dynamic_cast<I_FrameImage*>(buffer->GetFrame(1))->SetPixel(1, 1, 0, c.maximum);
        dynamic_cast<I_FrameImage*>(buffer->GetFrame(0))->SetPixel(0, 0, 0, c.maximum < 0 ? c.maximum : 1.0);
        EXPECT_EQ(GetBitshift(buffer.get(), 0), c.shift) << c.maximum;
    }
}

} // namespace

} // namespace bitmap_test_file
