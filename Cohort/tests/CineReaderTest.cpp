// Cine movie files assembled from the layout tables, read back through the loader and through
// the frame reader of Cine recordings.
#include "CameraFileFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/Cine/cinereader.h"

#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace cine_reader_test_file {

namespace {

using namespace CameraFixtures;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;
using SideStreamTest::WriteBytes;
using SetApi::Cine::Image;
using SetApi::Cine::Lanes;
using SetApi::Cine::Loader;
using SetApi::Cine::Normalization;
using SetApi::Cine::StreamReader;

using Values = std::vector<std::uint16_t>;

// Values of image k: distinct, within 12 bits so every form holds them.
Values CineValues(std::size_t count, int k)
{
    // The factor 131 is odd, so the formula passes through all 4096 codes before one repeats:
    // image 0 starts 7, 138, 269 and image 1 starts at 984. Frames of more than 4096 values
    // therefore repeat codes, but images 1 and 2 still differ at each place.
    Values values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = std::uint16_t((k * 977 + int(i) * 131 + 7) % 4096);
    return values;
}

// Runs of the given length in reverse order: what the camera stores for unpacked 16-bit frames.
Values RunsReversed(const Values& values, std::size_t run)
{
    // A run is one row, so the order of the values inside a row stays: {1, 2, 3, 4, 5, 6} in runs
    // of 2 becomes {5, 6, 3, 4, 1, 2}. Applying it twice gives the values back. The run must not
    // be zero, and values past the last whole run are dropped.
    Values reversed;
    // The test comes before the decrement, so the unsigned counter visits the last run first and
    // run 0 last without an index below zero.
    for (std::size_t r = values.size() / run; r-- > 0;)
        reversed.insert(reversed.end(), values.begin() + std::ptrdiff_t(r * run), values.begin() + std::ptrdiff_t((r + 1) * run));
    return reversed;
}

// Saves under the default name go to one path in the folder, so a test that needs two movies at
// the same time has to name them or use two folders.
QString SaveCine(const Folder& folder, const QByteArray& bytes, const QString& name = QStringLiteral("movie.cine"))
{
    const QString path = folder.Path(name);
    WriteBytes(path, bytes);
    return path;
}

// Brings both sample widths to one type, so that a test can compare an image with the same kind of
// list whether its values came back in values8 or in values16.
Values Widened(const Image& image)
{
    return image.is16Bit ? image.values16 : Values(image.values8.begin(), image.values8.end());
}

// Each case builds a movie from known values and reads each image twice, once as an Image and once
// into a plain buffer, which must agree. The sizes include single pixels and odd widths and
// counts, where row padding or a half-used packed byte would show.
TEST(CineReader, RoundTripTable)
{
    struct Case
    {
        std::uint16_t bitCount;
        std::uint32_t compression;
        std::int32_t width;
        std::int32_t height;
        int images;
    };
    const Case cases[] = {
        {8, 0, 1, 3, 1},  {8, 0, 3, 3, 3},  {8, 0, 4, 2, 2},    {16, 0, 1, 3, 1},    {16, 0, 3, 5, 3},
        {16, 0, 4, 2, 2}, {16, 1024, 3, 3, 2}, {16, 1024, 4, 2, 1}, {16, 1024, 1, 1, 3}, {24, 0, 3, 2, 2},
        {24, 0, 1, 1, 1}, {48, 0, 3, 2, 2}, {48, 0, 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, compression " << c.compression << ", " << c.width
                                        << "x" << c.height << ", " << c.images << " images");
        // Values in one row, not pixels: 24 and 48 bits hold three values per pixel. A 24-bit
        // image 3 wide and 2 high has runs of 9 and 18 values in all.
        const std::size_t run = std::size_t(c.width) * (c.bitCount == 24 || c.bitCount == 48 ? 3 : 1);
        const std::size_t count = run * std::size_t(c.height);
        CineShape shape;
        // A negative first number shows that image numbers are signed and that reads go by number,
        // not by position: three images here are numbers -2, -1 and 0.
        shape.firstImage = -2;
        shape.width = c.width;
        shape.height = c.height;
        shape.bitCount = c.bitCount;
        shape.compression = c.compression;
        // Two 12-bit values share three bytes, and an odd last one takes two. Nine values need (27
        // + 1) / 2 = 14 bytes. The other forms are read with a size of 0 in the header.
        shape.bitmapImageSize = c.compression == 1024 ? std::uint32_t((count * 3 + 1) / 2) : 0;
        std::vector<Values> expected;
        for (int k = 0; k < c.images; ++k) {
            expected.push_back(CineValues(count, k));
            // The stored form follows the bit count first and the compression second. Only the
            // unpacked 16-bit and 48-bit forms go in with their rows reversed; bytes and packed
            // values go in upright.
            if (c.bitCount == 8 || c.bitCount == 24)
                shape.images.push_back(Octets(expected.back()));
            else if (c.compression == 1024)
                shape.images.push_back(Packed12(expected.back()));
            else
                shape.images.push_back(Words(RunsReversed(expected.back(), run)));
            // A byte keeps only the low 8 bits of the 12-bit test values, so the expectation is
            // cut down in the same way: 984 is 0x3D8 and is read back as 0xD8, which is 216.
            if (c.bitCount == 8 || c.bitCount == 24)
                for (std::uint16_t& v : expected.back())
                    v &= 0xFF;
        }
        Folder folder;
        Loader loader(SaveCine(folder, CineFile(shape)));
        ASSERT_TRUE(loader);
        EXPECT_EQ(loader.size(), std::uint32_t(c.images));
        EXPECT_EQ(loader.frameWidth(), c.width);
        EXPECT_EQ(loader.frameHeight(), c.height);
        EXPECT_EQ(loader.is16Bit(), c.bitCount == 16 || c.bitCount == 48);
        EXPECT_EQ(loader.valueCount(), count);
        for (int k = 0; k < c.images; ++k) {
            const Image image = loader(shape.firstImage + k);
            EXPECT_EQ(image.is16Bit, loader.is16Bit());
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            // Just one of the two vectors may be filled. This looks at the one that does not
            // belong to the image's width and requires it to be empty.
            EXPECT_EQ(image.is16Bit ? image.values8.size() : image.values16.size(), 0u);
            EXPECT_EQ(Widened(image), expected[std::size_t(k)]);
            // One value more than the frame holds. The mark 0xBEEF is above 4095, so no test value
            // can be mistaken for it, and it changes if the reader writes past the frame.
            Values read(count + 1, 0xBEEF);
            loader.read(shape.firstImage + k, read.data());
            EXPECT_EQ(read.back(), 0xBEEF);
            // The mark is removed after its check, so that what remains has the length of the
            // expected image.
            read.pop_back();
            EXPECT_EQ(read, expected[std::size_t(k)]);
        }
    }
}

// Ten one-pixel images numbered 100 to 109 hold the bytes 0 to 9, so the value read tells which
// image was fetched: number 105 must give 5.
TEST(CineReader, ImageNumbersCountFromTheFirst)
{
    CineShape shape;
    shape.firstImage = 100;
    shape.width = 1;
    shape.height = 1;
    shape.bitCount = 8;
    for (int k = 0; k < 10; ++k)
        shape.images.push_back(QByteArray(1, char(k)));
    Folder folder;
    Loader loader(SaveCine(folder, CineFile(shape)));
    for (int n = 100; n < 110; ++n)
        EXPECT_EQ(loader(n).values8, std::vector<std::uint8_t>{std::uint8_t(n - 100)});
    // 99 and 110 lie just outside the range. The other two do not fit 32 signed bits: 4294967396
    // is 2^32 + 100 and would turn into the valid number 100 if the index were narrowed before the
    // range check.
    for (const std::int64_t n : {99LL, 110LL, -2147483649LL, 4294967396LL})
        EXPECT_EQ(MessageOf([&] { loader(n); }), "Frame index out of bounds") << n;
    EXPECT_EQ(loader(105).values8, std::vector<std::uint8_t>{5}) << "a refused read leaves the loader usable";
}

// Each refusal here comes from the constructor, before any image is asked for. One good file is
// damaged in a different place each time, so that the message shows which check caught it.
TEST(CineReader, RefusedFiles)
{
    Folder folder;
    CineShape shape;
    shape.images = {Words({1, 2, 3, 4, 5, 6})};
    const QByteArray good = CineFile(shape);
    const QString missing = folder.Path("missing.cine");
    EXPECT_EQ(MessageOf([&] { Loader loader(missing); }), "Can't open file " + missing);
    // No bytes, one byte of the two-letter mark, and a whole file whose mark has its letters
    // swapped: too short and wrong give the same message.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("C"), QByteArray("IC") + good.mid(2)})
        EXPECT_EQ(MessageOf([&] { Loader loader(SaveCine(folder, bytes)); }), "File is not a CINE file");
    // Forty bytes still begin with the right mark, so the file passes the first check and fails on
    // the length of its headers.
    EXPECT_EQ(MessageOf([&] { Loader loader(SaveCine(folder, good.left(40))); }), "Cine file header is incomplete");

    QByteArray negative = good;
    // Four bytes are replaced by four, so the rest of the file keeps its place and only the frame
    // size turns negative.
    negative.replace(48, 4, QByteArray(Bytes().i32(-2)));
    EXPECT_EQ(MessageOf([&] { Loader loader(SaveCine(folder, negative)); }), "Invalid frame size in Cine file");

    QByteArray cutTable = good;
    // The count of images becomes a hundred million while the file holds the offset of one, so the
    // table would run far past the end of the file. The loader has to notice this instead of
    // reading on.
    cutTable.replace(20, 4, QByteArray(Bytes().u32(100000000)));
    EXPECT_EQ(MessageOf([&] { Loader loader(SaveCine(folder, cutTable)); }), "Cine image offsets table is incomplete");
}

// The search for the setup mark tolerates a gap of up to 4096 bytes. The cases sit on both sides
// of that limit: 4096 is found and 4097 is refused.
TEST(CineReader, SetupMarkWithinReach)
{
    Folder folder;
    for (const std::uint32_t gap : {0u, 1u, 4095u, 4096u}) {
        CineShape shape;
        shape.markGap = gap;
        // Exposures are stored as fractions of 2^32 seconds, so 1 << 31 is read as 0.5. Finding it
        // shows that the blocks behind the setup are located correctly whatever the gap is.
        shape.blocks = {CineExposureBlock({1u << 31})};
        shape.images = {Words({1, 2, 3, 4, 5, 6})};
        Loader loader(SaveCine(folder, CineFile(shape)));
        EXPECT_EQ(loader.setup().exposures, std::vector<float>{0.5f}) << gap;
    }
    CineShape far;
    far.markGap = 4097;
    const QString path = SaveCine(folder, CineFile(far));
    // Callers may catch the failure by its own type. The block after this one catches the same
    // failure as std::exception, so the type must keep deriving from it and carry its text in
    // what().
    EXPECT_THROW(Loader{path}, SetApi::Cine::exceptionMarkNotFound);
    try {
        Loader loader(path);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Mark not found in Cine file");
    }
    EXPECT_EQ(MessageOf([&] { Loader loader(path); }), "Mark not found in Cine file");
}

// Reads the fixed setup fields and then the tagged blocks that follow them, and afterwards checks
// where the walk through those blocks ends.
TEST(CineReader, SetupFieldsAndTaggedBlocks)
{
    Folder folder;
    CineShape shape;
    shape.width = 7;
    shape.height = 5;
    shape.realBitsPerPixel = 12;
    shape.blackLevel = -3;
    shape.whiteLevel = 4000;
    // A block of type 1000 holds nothing the reader keeps, and the one of type 1007 is empty. Both
    // must be stepped over by their size, or the time stamps and exposures between them would be
    // lost.
    shape.blocks = {CineTaggedBlock(1000, "skipped"), CineTimeStampBlock({{0, 10}, {1u << 31, 10}, {0, 12}}),
                   CineExposureBlock({1u << 31, 1u << 30}), CineTaggedBlock(1007, {})};
    Loader loader(SaveCine(folder, CineFile(shape)));
    const SetApi::Cine::Setup& setup = loader.setup();
    EXPECT_EQ(int(setup.imageWidth), 7);
    EXPECT_EQ(int(setup.imageHeight), 5);
    EXPECT_EQ(unsigned(setup.realBitsPerPixel), 12u);
    EXPECT_EQ(int(setup.blackLevel), -3);
    EXPECT_EQ(int(setup.whiteLevel), 4000);
    // The rectangle keeps the low 16 bits of each stored value.
    EXPECT_EQ(std::vector<unsigned>(setup.autoExposureRect, setup.autoExposureRect + 4),
              (std::vector<unsigned>{3, 5, 0xFFFE, 0xFFFF}));
    EXPECT_STREQ(setup.description, "recorded by hand");
    EXPECT_EQ(unsigned(setup.trailing[0]), 0xA1B2C3D4u);
    EXPECT_EQ(unsigned(setup.trailing[1]), 7u);
    // Each stamp is a pair of a fraction of 2^32 and whole seconds, and the result counts from the
    // first one: 10, 10.5 and 12 seconds become 0, 0.5 and 2.
    EXPECT_EQ(setup.timeStamps, (std::vector<double>{0.0, 0.5, 2.0}));
    EXPECT_EQ(setup.exposures, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(int(loader.fileHeader().firstImageNumber), 0);
    EXPECT_EQ(int(loader.bitmapHeader().bitCount), 16);

    // What ends the walk: an unknown type, a size below a head's, a block past the end of the file.
    const std::vector<QByteArray> enders = {CineTaggedBlock(999, {}), CineTaggedBlock(1008, {}),
                                            Bytes().u32(4).u16(1000).u16(0),
                                            Bytes().u32(1u << 30).u16(1003).u16(0).u32(1u << 31)};
    for (const QByteArray& ender : enders) {
        CineShape ended;
        // The same kind of block stands before and after the ender with different values, so the
        // result tells how far the walk went: 0.25 alone means it stopped, while 0.5 could only
        // come from the block behind.
        ended.blocks = {CineExposureBlock({1u << 30}), ender, CineExposureBlock({1u << 31})};
        ended.images = {Words({1, 2, 3, 4, 5, 6})};
        Loader walked(SaveCine(folder, CineFile(ended)));
        EXPECT_EQ(walked.setup().exposures, std::vector<float>{0.25f});
        // Ending the walk early is no error: the image must still be found and read, with its
        // three rows of two values turned upright.
        EXPECT_EQ(Widened(walked(0)), (Values{5, 6, 3, 4, 1, 2}));
    }
}

// Checks the packed layouts bit by bit on a few bytes, then the rules for the stored size and the
// forms that are refused when an image is read.
TEST(CineReader, PackedForms)
{
    std::uint16_t ten[4] = {};
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    SetApi::Cine::unpack10Bit(bytes, 4, ten);
    // The values lie in the bytes with their highest bits first. 01 02 03 04 05 split into tens of
    // bits gives 0000000100, 0000100000, 0011000001 and 0000000101, which are 4, 32, 193 and 5.
    EXPECT_EQ(Values(ten, ten + 4), (Values{4, 32, 193, 5}));
    const std::uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    SetApi::Cine::unpack10Bit(ones, 4, ten);
    EXPECT_EQ(Values(ten, ten + 4), (Values{1023, 1023, 1023, 1023}));
    // Sizes round up to whole bytes: four values of 10 bits fill 40 bits or 5 bytes, one value
    // needs 2 bytes, and three values of 12 bits are 36 bits and need 5.
    EXPECT_EQ(SetApi::Cine::packed10BitSize(4), 5u);
    EXPECT_EQ(SetApi::Cine::packed10BitSize(1), 2u);
    EXPECT_EQ(SetApi::Cine::packed12BitSize(3), 5u);

    Folder folder;
    CineShape twelve;
    twelve.width = 2;
    twelve.height = 1;
    twelve.compression = 1024;
    twelve.bitmapImageSize = 3;
    // Three bytes hold two values, the middle byte split between them: 12 34 56 is 0x123 followed
    // by 0x456.
    twelve.images = {QByteArray("\x12\x34\x56", 3)};
    EXPECT_EQ(Widened(Loader(SaveCine(folder, CineFile(twelve)))(0)), (Values{0x123, 0x456}));

    // The stored size must be the bitmap's, and hold the values.
    CineShape differs = twelve;
    // Here the frame's own size says 4 and the bitmap header says 3, so the two disagree although
    // the pixels are all there.
    differs.storedImageSize = 4;
    CineShape small = twelve;
    // Here both sizes agree on 2 bytes, but two 12-bit values need 3. Agreement alone is not
    // enough to accept the frame.
    small.bitmapImageSize = 2;
    small.images = {QByteArray("\x12\x34", 2)};
    for (const CineShape& shape : {differs, small}) {
        // Opening succeeds in both cases. The size belongs to the single image, so the refusal
        // comes only when that image is read.
        Loader loader(SaveCine(folder, CineFile(shape)));
        EXPECT_EQ(MessageOf([&] { loader(0); }), "Something wrong with 12 bit image data in cine file.");
    }

    // Packed 10-bit values need the linearisation table that this reader does not have.
    CineShape packed10 = twelve;
    packed10.compression = 256;
    packed10.bitmapImageSize = 3;
    // The file itself opens, so its headers stay readable. Only the request for an image throws.
    Loader loader(SaveCine(folder, CineFile(packed10)));
    EXPECT_THROW(loader(0), RTE::NotImplemented);
    EXPECT_EQ(MessageOf([&] { loader(0); }),
              "Packed 10-bit Cine images cannot be read: their linearisation table is not available");
    // 8-bit frames are plain bytes whatever the compression says.
    packed10.bitCount = 8;
    // The image is 2 x 1, so it takes the first two bytes as its values and leaves the third,
    // 0x56, unread.
    EXPECT_EQ(Widened(Loader(SaveCine(folder, CineFile(packed10)))(0)), (Values{0x12, 0x34}));
}

// Every 12-bit code at even and at odd places, each beside others.
Values EveryTwelveBitCode()
{
    // Two values share three bytes, and the even and the odd one are split differently, so each
    // code has to appear in both positions.
    Values codes(2 * 4096);
    for (std::size_t k = 0; k < 4096; ++k) {
        codes[2 * k] = std::uint16_t(k);
        // 2731 is odd, so these values also pass through all 4096 codes, in another order than the
        // even places: the list begins 0, 1365, 1, 0. Neighbours that differ reveal bits taken
        // from the wrong value.
        codes[2 * k + 1] = std::uint16_t((k * 2731 + 1365) % 4096);
    }
    return codes;
}

// Unpacked and widened in lanes and value by value, from bytes at odd places in memory to values at
// odd places, from the first value on and from later ones, in counts that leave values past the
// last whole step of the lanes.
TEST(CineReader, UnpackAndWidenGiveEveryValueInLanesAndValueByValue)
{
    const Values codes = EveryTwelveBitCode();
    // The factor 7 below is odd, so any 256 values in a row contain each byte once. The 19 extra
    // values keep the total, 787, from being a multiple of 16, which leaves a remainder for the
    // value-by-value end of the loop.
    Values bytes(3 * 256 + 19);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint16_t((i * 7 + 3) % 256);
    struct Form
    {
        bool packed;
        // A reference to the lists above, which therefore have to outlive the forms.
        const Values& values;
        QByteArray stored;
        // The first values of the cases: packed ones start a group of three bytes.
        std::vector<std::size_t> firsts;
    };
    const Form forms[] = {{true, codes, Packed12(codes), {0, 2, 46}}, {false, bytes, Octets(bytes), {0, 1, 37}}};
    for (const Form& form : forms)
        for (const Lanes lanes : {Lanes::Available, Lanes::Scalar})
            for (const std::size_t at : {0, 1, 3}) {
                // The bytes are moved 0, 1 or 3 places into the buffer, so that the source address
                // is not always aligned for the lanes.
                std::vector<std::uint8_t> memory(at + std::size_t(form.stored.size()));
                std::copy(form.stored.begin(), form.stored.end(), memory.begin() + std::ptrdiff_t(at));
                for (const std::size_t first : form.firsts)
                    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(16),
                                                    std::size_t(17), std::size_t(33), form.values.size() - first}) {
                        // One mark before and one behind the output. Writing from the second
                        // element on puts the target at an odd place too, and both marks must
                        // survive, even for a count of zero.
                        Values values(count + 2, 0xBEEF);
                        // Packed values advance three bytes for every two values, so value 46
                        // begins at byte 69. This holds only for even first values, as an odd one
                        // begins in the middle of a byte.
                        const std::uint8_t* const from = memory.data() + at + (form.packed ? first / 2 * 3 : first);
                        (form.packed ? SetApi::Cine::unpack12Bit : SetApi::Cine::widen8Bit)(from, count,
                                                                                          values.data() + 1, lanes);
                        // The braces make a list of one element with this value. Parentheses would
                        // make a list of that many zeros.
                        Values expected{0xBEEF};
                        expected.insert(expected.end(), form.values.begin() + std::ptrdiff_t(first),
                                        form.values.begin() + std::ptrdiff_t(first + count));
                        expected.push_back(0xBEEF);
                        EXPECT_TRUE(values == expected) << (form.packed ? "12" : "8") << " bits, lanes " << int(lanes)
                                                        << ", at " << at << ", from " << first << ", " << count
                                                        << " values";
                    }
            }
}

// Shows the order of rows with small images that can be checked by eye: words are stored bottom
// row first and come back turned, bytes come back as stored.
TEST(CineReader, RowOrder)
{
    Folder folder;
    CineShape words;
    words.width = 2;
    words.height = 3;
    words.images = {Words({1, 2, 3, 4, 5, 6})};
    EXPECT_EQ(Widened(Loader(SaveCine(folder, CineFile(words)))(0)), (Values{5, 6, 3, 4, 1, 2}));
    CineShape bytes = words;
    bytes.bitCount = 8;
    bytes.images = {Octets({1, 2, 3, 4, 5, 6})};
    EXPECT_EQ(Widened(Loader(SaveCine(folder, CineFile(bytes)))(0)), (Values{1, 2, 3, 4, 5, 6}));
    // With 48 bits a row of one pixel is three words. The two rows change places, but the three
    // values inside each pixel keep their order.
    CineShape wide = words;
    wide.bitCount = 48;
    wide.width = 1;
    wide.height = 2;
    wide.images = {Words({1, 2, 3, 4, 5, 6})};
    EXPECT_EQ(Widened(Loader(SaveCine(folder, CineFile(wide)))(0)), (Values{4, 5, 6, 1, 2, 3}));
}

// Images that cannot be delivered: an annotation that names a packing style, a frame without
// values, and frames that the file does not hold completely. All these files open, and the trouble
// shows only on reading.
TEST(CineReader, DamagedImages)
{
    Folder folder;
    CineShape annotated;
    annotated.annotationSize = 12;
    // The explicit length keeps the zero byte and the letter behind it in the annotation. The
    // message ends at the zero, so it must show "ab" and nothing of the rest.
    annotated.annotation = QByteArray("ab\0d", 4);
    annotated.images = {Words({1, 2, 3, 4, 5, 6})};
    Loader loader(SaveCine(folder, CineFile(annotated)));
    EXPECT_EQ(MessageOf([&] { loader(0); }), "Optional packing style of cine images not implemented yet: ab");
    // A size of 4 without any annotation bytes is refused in the same way, and the style in the
    // message is then empty.
    annotated.annotationSize = 4;
    annotated.annotation.clear();
    Loader below(SaveCine(folder, CineFile(annotated)));
    EXPECT_EQ(MessageOf([&] { below(0); }), "Optional packing style of cine images not implemented yet: ");

    CineShape empty;
    empty.width = 0;
    empty.images = {QByteArray()};
    // The file says 16 bits, yet an image without values comes back as the plain empty Image, so
    // is16Bit is false here and both vectors are empty.
    const Image nothing = Loader(SaveCine(folder, CineFile(empty)))(0);
    EXPECT_FALSE(nothing.is16Bit);
    EXPECT_TRUE(nothing.values8.empty() && nothing.values16.empty());

    // A frame the file does not hold whole is refused, not padded; the count is held against the
    // file before anything is sized for it.
    for (const std::uint16_t bitCount : {8, 16}) {
        CineShape cut;
        cut.bitCount = bitCount;
        cut.images = {bitCount == 8 ? Octets({1, 2, 3, 4, 5, 6}) : Words({1, 2, 3, 4, 5, 6})};
        QByteArray file = CineFile(cut);
        // The last frame ends the file, so dropping a single byte leaves that frame incomplete
        // while the headers and offsets stay as they were.
        file.chop(1);
        Loader shortened(SaveCine(folder, file));
        EXPECT_EQ(MessageOf([&] { shortened(0); }), "Frame data missing in Cine file") << bitCount;
        CineShape huge = cut;
        // The product is about 4.6e18 values, which no buffer could hold. The refusal must come
        // from comparing that count with the length of the file, not from a failed allocation.
        huge.width = 2147483647;
        huge.height = 2147483647;
        Loader giant(SaveCine(folder, CineFile(huge)));
        EXPECT_EQ(MessageOf([&] { giant(0); }), "Frame data missing in Cine file");
        // Room for two values only: any write by the refused read would show here or run past the
        // buffer.
        Values values(2, 0xBEEF);
        EXPECT_EQ(MessageOf([&] { giant.read(0, values.data()); }), "Frame data missing in Cine file");
        EXPECT_EQ(values, (Values{0xBEEF, 0xBEEF}));
    }
}

// Cuts a movie of two images at almost each possible length. Whatever the cut, the loader must
// either throw its own kind of exception or deliver complete images.
TEST(CineReader, EveryPrefixIsRefusedOrReadWhole)
{
    CineShape shape;
    shape.blocks = {CineTimeStampBlock({{0, 1}, {5, 1}}), CineExposureBlock({9})};
    shape.images = {Words({1, 2, 3, 4, 5, 6}), Words({7, 8, 9, 10, 11, 12})};
    const QByteArray file = CineFile(shape);
    Folder folder;
    const QString path = folder.Path("prefix.cine");
    // Prefixes ending among the setup fields all meet the same refusal: a sample of them will do.
    const qsizetype fieldsFrom = CineSetupOffset + 2 + 64, fieldsTo = CineSetupOffset + 2 + CineSetupFieldBytes - 64;
    // Advances byte by byte, except by 61 in the middle of the setup fields. The step is smaller
    // than the 64 bytes kept at the end of the fields, so it cannot jump over the boundary behind
    // them. The complete file is left out, as both images could be read from it.
    for (qsizetype size = 0; size < file.size(); size += size > fieldsFrom && size < fieldsTo ? 61 : 1) {
        WriteBytes(path, file.left(size));
        int read = 0;
        // Only RTE::Exception counts as a proper refusal. Any other exception leaves the try block
        // and fails the test.
        try {
            Loader loader(path);
            for (int n = 0; n < 2; ++n)
                read += loader(n).values16.size() == 6 ? 1 : 0;
        } catch (const RTE::Exception&) {
        }
        // A cut that falls into the second frame may still let the first one be read, so a count
        // of 1 is allowed. Two whole images from a shortened file would mean that one was made up.
        ASSERT_LT(read, 2) << size;
    }
}

// ---- The frame reader of Cine recordings

struct Recording
{
    // Has to stay before path: members are initialised in the order of their declaration, and the
    // constructor asks the folder for the path.
    Folder folder;
    QString path; // of the recording, without suffix

    // Builds what a StreamReader opens: a side file cam1.xml and a movie cam1.cine in the
    // directory that the side file names relative to itself. The index list gives the first image
    // number for each recorded image, each number followed by a semicolon.
    Recording(const CineShape& shape, const QByteArray& indexList, int frameCount, const QByteArray& rawDataPath = ".")
        : path(folder.Path("cam1"))
    {
        WriteBytes(path + ".xml", SideStreamFixtures::TextElementsFile(
                                      "CineMetaData", {{"Version", "2"},
                                                       {"RawDataPath", rawDataPath},
                                                       {"FrameCount", QByteArray::number(frameCount)},
                                                       {"ImageIndexList", indexList}}));
        // Creates the directory for the movie, for instance "raw", before it is written. The
        // default "." is the folder itself.
        QDir(folder.Path({})).mkpath(QString::fromUtf8(rawDataPath));
        WriteBytes(folder.Path(QString::fromUtf8(rawDataPath) + "/cam1.cine"), CineFile(shape));
    }
};

// Images 10 to 34 of 2 x 1 pixels, each holding its number and 1000 + its number.
CineShape NumberedImages()
{
    CineShape shape;
    shape.firstImage = 10;
    shape.width = 2;
    shape.height = 1;
    // The number in the pixels makes a wrong mapping visible at once: image 21 must read 21 and
    // 1021. One row per image keeps the order of rows out of these tests.
    for (int n = 10; n < 35; ++n)
        shape.images.push_back(Words({std::uint16_t(n), std::uint16_t(1000 + n)}));
    return shape;
}

// The first frame of a recording of the shape's first image, read into count values and one
// more behind them that holds 0xBEEF unless the reader writes past the frame.
Values FirstFrame(const CineShape& shape, std::size_t count)
{
    // The list names image 10, so the shape's firstImage has to be 10, as it is in shapes derived
    // from NumberedImages.
    Recording recording(shape, "10;", 1);
    StreamReader reader;
    reader.Open(recording.path);
    Values values(count + 1, 0xBEEF);
    reader.LoadFrame(0, 0, values.data());
    // The mark comes back with the frame, so an expected list must end in 0xBEEF as well.
    return values;
}

// A recorded image with its frame is turned into a Cine image number: the number listed for the
// image plus the index of the frame. Image 2, frame 1 of this recording is therefore 30 + 1 = 31.
TEST(CineStreamReader, SideFileMapsImagesOntoCineNumbers)
{
    Recording recording(NumberedImages(), "10;20;30;", 2, "raw");
    StreamReader reader;
    const RTE::I_Plugin& plugin = reader;
    EXPECT_EQ(plugin.GetPluginName(), "CINE");
    EXPECT_EQ(plugin.GetPluginType(), "Cohort.Recording.FrameReader");
    EXPECT_EQ(plugin.GetPluginDescription(), "Reads Vision Research cine X format.");
    // Both answers are false until Open has succeeded, and the name, type and description are
    // available before that.
    EXPECT_FALSE(reader.IsValidVersion());
    EXPECT_FALSE(reader.IsDataConsistent());

    reader.Open(recording.path);
    EXPECT_TRUE(reader.IsValidVersion());
    EXPECT_TRUE(reader.IsDataConsistent());
    EXPECT_EQ(reader.GetImageCount(), 3u);
    EXPECT_EQ(reader.GetFramesPerImageCount(), 2u);
    EXPECT_EQ(reader.GetFrameWidth(), 2u);
    EXPECT_EQ(reader.GetFrameHeight(), 1u);
    EXPECT_EQ(reader.frameSize(), QSize(2, 1));
    const QList<QFileInfo> files = reader.GetExternalDataFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].absoluteFilePath(), QFileInfo(recording.folder.Path("raw/cam1.cine")).absoluteFilePath());

    const std::pair<unsigned, unsigned> reads[] = {{0, 0}, {1, 1}, {2, 0}, {2, 1}};
    for (const auto& [image, frame] : reads) {
        Values values(3, 0xBEEF);
        reader.LoadFrame(image, frame, values.data());
        // Works because the list is 10, 20, 30. The levels of the shape leave the values unscaled,
        // so the stored numbers can be compared directly.
        const std::uint16_t n = std::uint16_t(10 * (image + 1) + frame);
        EXPECT_EQ(values, (Values{n, std::uint16_t(1000 + n), 0xBEEF})) << image << " " << frame;
    }
}

// Each refusal has its own message and leaves the caller's buffer as it was. The checks run from a
// closed reader over wrong indices to recordings whose content cannot be loaded.
TEST(CineStreamReader, RefusedFrames)
{
    Values values(2, 0xBEEF);
    StreamReader closed;
    EXPECT_EQ(MessageOf([&] { closed.LoadFrame(0, 0, values.data()); }), "Cine reader is not open");
    EXPECT_EQ(closed.GetExternalDataFiles().size(), 1);

    Recording recording(NumberedImages(), "10;20;33;", 3);
    StreamReader reader;
    reader.Open(recording.path);
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(3, 0, values.data()); }), "Image index 3 out of range");
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 3, values.data()); }), "Frame index 3 out of range");
    // Both indices are within what the side file promises, but 33 + 2 = 35 lies behind the last
    // image, 34. This is caught by the movie's own range check, hence the different wording.
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(2, 2, values.data()); }), "Frame index out of bounds");
    EXPECT_EQ(values, (Values{0xBEEF, 0xBEEF}));

    Recording none(NumberedImages(), "", 1);
    StreamReader empty;
    // An empty list does not stop Open. The recording is only reported as inconsistent, and the
    // refusal waits for the first LoadFrame.
    empty.Open(none.path);
    EXPECT_FALSE(empty.IsDataConsistent());
    EXPECT_EQ(MessageOf([&] { empty.LoadFrame(0, 0, values.data()); }), "Cine recording holds no images");

    for (const std::uint16_t bitCount : {24, 48}) {
        CineShape three = NumberedImages();
        three.bitCount = bitCount;
        // Twelve words are 24 bytes, more than the 6 or 12 bytes that two pixels of three values
        // need. The refusal is thus about the form and not about missing data.
        three.images = {Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})};
        Recording wide(three, "10;", 1);
        StreamReader triple;
        triple.Open(wide.path);
        EXPECT_EQ(MessageOf([&] { triple.LoadFrame(0, 0, values.data()); }),
                  "Cine frames of three values per pixel cannot be loaded as frames");
        // The caller's buffer has one value per pixel, so three values per pixel would have run
        // past its end.
        EXPECT_EQ(values, (Values{0xBEEF, 0xBEEF}));
    }

    Folder folder;
    StreamReader noSideFile;
    EXPECT_EQ(MessageOf([&] { noSideFile.Open(folder.Path("nothing")); }), "No metadata available for cine reader!");
}

// The scale is 2^bits / (white - black), applied after subtracting black, limited to 0 and 2^bits
// - 1, and then truncated. For 12 bits between 64 and 4064 this is 1.024, so 998 gives 956.416 and
// is stored as 956.
TEST(CineStreamReader, NormalisationTable)
{
    struct Case
    {
        std::uint32_t compression;
        std::uint32_t bits;
        std::int32_t black;
        std::int32_t white;
        std::vector<std::pair<double, std::uint16_t>> values;
    };
    const Case cases[] = {
        {256, 0, 0, 0, {{2, 0}, {64, 0}, {998, 956}, {4064, 4095}, {4095, 4095}}},
        {0, 12, 64, 4064, {{2, 0}, {64, 0}, {998, 956}, {4064, 4095}, {4095, 4095}}},
        {0, 16, 0, 65535, {{0, 0}, {32768, 32768}, {65534, 65534}, {65535, 65535}}},
        {0, 8, 0, 255, {{0, 0}, {100, 100}, {255, 255}}},
    };
    for (const Case& c : cases) {
        // The braces set the remaining header fields to zero, so that only the compression differs
        // between cases. With 256 the levels in the setup are not used: zeros give the same
        // results as 12 bits between 64 and 4064.
        SetApi::Cine::BitmapHeader bitmap{};
        bitmap.compression = c.compression;
        SetApi::Cine::Setup setup;
        setup.realBitsPerPixel = c.bits;
        setup.blackLevel = c.black;
        setup.whiteLevel = c.white;
        const Normalization normalization = Normalization::forFile(bitmap, setup);
        for (const auto& [stored, expected] : c.values)
            EXPECT_EQ(std::uint16_t(normalization(stored)), expected) << c.compression << " " << c.bits << " " << stored;
    }

    // Through the reader: 12 bits between 64 and 4064.
    CineShape shape = NumberedImages();
    shape.realBitsPerPixel = 12;
    shape.blackLevel = 64;
    shape.whiteLevel = 4064;
    shape.images = {Words({998, 64}), Words({4064, 2})};
    Recording recording(shape, "10;", 2);
    StreamReader reader;
    reader.Open(recording.path);
    Values values(2);
    reader.LoadFrame(0, 0, values.data());
    // 64 is the black level and gives 0. In the next frame 4064 computes to 4096 and is limited to
    // 4095, and 2 lies below black and is limited to 0.
    EXPECT_EQ(values, (Values{956, 0}));
    reader.LoadFrame(0, 1, values.data());
    EXPECT_EQ(values, (Values{4095, 0}));

    // 8-bit and packed 12-bit frames pass through the same scaling.
    CineShape bytes = NumberedImages();
    bytes.bitCount = 8;
    bytes.realBitsPerPixel = 8;
    bytes.whiteLevel = 255;
    bytes.images = {Octets({0xFF, 100})};
    EXPECT_EQ(FirstFrame(bytes, 2), (Values{255, 100, 0xBEEF}));
    CineShape packed = shape;
    packed.compression = 1024;
    packed.bitmapImageSize = 3;
    packed.images = {Packed12({998, 4064})};
    EXPECT_EQ(FirstFrame(packed, 2), (Values{956, 4095, 0xBEEF}));
}

// Levels whose scaling is the identity, fits single precision, or does not (16 bits between 0
// and 65535 puts 127 values apart from double precision), fits integer lanes with a fraction of 16
// or 32 bits, or neither (16 bits between 1000 and 60000, a negative black level), and extreme ones.
struct Levels
{
    std::uint32_t compression;
    std::uint32_t bits;
    std::int32_t black;
    std::int32_t white;
};
// Shared by the tests below, so a new entry is checked against the formula in lanes and in whole
// frames. Between 0 and 65536 the factor is exactly 1, while between 7 and 8 it is 65536, so
// stored values above 7 all reach the upper limit.
const Levels EveryKindOfLevels[] = {
    {0, 12, 64, 4064}, {0, 16, 0, 65535}, {0, 16, 0, 65536}, {0, 16, 1000, 60000}, {0, 10, 32, 1000},
    {0, 12, 0, 4095},  {0, 12, -5, 4000}, {0, 8, 0, 255},     {0, 16, 7, 8},        {0, 0, 0, 1},
    {0, 14, -2000000000, 2000000000},     {256, 0, 0, 0},     {0, 14, 256, 16000},  {0, 12, 100, 4000},
    {0, 16, 0, 4063},
};

Normalization NormalizationOf(const Levels& levels)
{
    // Goes through the same forFile as the reader, so the expectations depend on the headers in
    // the way a real file does.
    SetApi::Cine::BitmapHeader bitmap{};
    bitmap.compression = levels.compression;
    SetApi::Cine::Setup setup;
    setup.realBitsPerPixel = levels.bits;
    setup.blackLevel = levels.black;
    setup.whiteLevel = levels.white;
    return Normalization::forFile(bitmap, setup);
}

// Every stored value from 0 to 65535.
Values EveryValue()
{
    // Element i holds i. That is why a list normalized from this one can be used as a table
    // indexed by the stored value.
    Values values(65536);
    std::iota(values.begin(), values.end(), std::uint16_t(0));
    return values;
}

// The formula's value of each stored value, truncated as the frames' values are.
Values Normalized(const Normalization& normalization, const Values& stored)
{
    Values values;
    values.reserve(stored.size());
    for (const std::uint16_t v : stored)
        values.push_back(std::uint16_t(normalization(double(v))));
    return values;
}

// The formula applied to one value at a time is the reference, and normalize must match it for all
// 65536 stored values, without any tolerance.
TEST(CineStreamReader, LanesGiveTheValuesOfTheFormula)
{
    const Values stored = EveryValue();
    for (const Levels& levels : EveryKindOfLevels) {
        const Normalization normalization = NormalizationOf(levels);
        const Values expected = Normalized(normalization, stored);
        // The extra element catches a write past the count.
        Values values(stored.size() + 1, 0xBEEF);
        SetApi::Cine::normalize(normalization, stored.data(), stored.size(), values.data());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), values.begin()))
            << levels.bits << " bits between " << levels.black << " and " << levels.white;
        EXPECT_EQ(values.back(), 0xBEEF);
        // From an odd place and to one, a count that leaves values past the last whole step.
        SetApi::Cine::normalize(normalization, stored.data() + 1, stored.size() - 1, values.data() + 1);
        EXPECT_TRUE(std::equal(expected.begin() + 1, expected.end(), values.begin() + 1))
            << levels.bits << " bits between " << levels.black << " and " << levels.white << ", shifted";
    }
}

TEST(CineStreamReader, FramesOfEveryValueMatchTheFormula)
{
    // 32 x 2048 values, so that the rows arrive in more than one call.
    const Values upright = EveryValue();
    for (const Levels& levels : EveryKindOfLevels) {
        // Compression 256 means packed 10-bit images, which the loader refuses, so no frame could
        // be compared.
        if (levels.compression != 0)
            continue;
        CineShape shape = NumberedImages();
        shape.width = 32;
        shape.height = 2048;
        shape.realBitsPerPixel = levels.bits;
        shape.blackLevel = levels.black;
        shape.whiteLevel = levels.white;
        // Words are stored bottom row first. Reversing the rows here makes the loaded frame come
        // out in the order 0 to 65535, which the expectation assumes.
        shape.images = {Words(RunsReversed(upright, 32))};
        Values expected = Normalized(NormalizationOf(levels), upright);
        expected.push_back(0xBEEF);
        EXPECT_EQ(FirstFrame(shape, upright.size()), expected) << levels.bits << " bits between " << levels.black << " and " << levels.white;
    }
}

// Integer lanes are an option that integerScaling either offers or declines. Where it offers them,
// their results must equal the table exactly, so levels that cannot meet this have to be declined.
TEST(CineStreamReader, IntegerLanesOnlyWhereTheyGiveTheTable)
{
    struct Case
    {
        Levels levels;
        bool integer;
    };
    const Case cases[] = {
        {{0, 12, 64, 4064}, true},   {{0, 12, 0, 4095}, true},   {{0, 10, 32, 1000}, true},
        {{0, 8, 0, 255}, true},      {{0, 14, 256, 16000}, true}, {{0, 12, 100, 4000}, true},
        {{0, 16, 0, 4063}, true},    {{256, 0, 0, 0}, true},     {{0, 16, 1000, 60000}, false},
        {{0, 12, -5, 4000}, false},  {{0, 16, 7, 8}, false},     {{0, 14, -2000000000, 2000000000}, false},
    };
    const Values stored = EveryValue();
    for (const Case& c : cases) {
        const Normalization normalization = NormalizationOf(c.levels);
        const Values table = Normalized(normalization, stored);
        // Needs the table with all 65536 entries, as it is handed over as a bare pointer without a
        // length.
        const std::optional<SetApi::Cine::IntegerScaling> integer =
            SetApi::Cine::integerScaling(normalization, table.data());
        const auto label = [&c] {
            return std::to_string(c.levels.bits) + " bits between " + std::to_string(c.levels.black) + " and " +
                   std::to_string(c.levels.white);
        };
        // Checked in both directions: an unexpected refusal would only make reading slower, and
        // nothing in the values would reveal it.
        ASSERT_EQ(integer.has_value(), c.integer) << label();
        if (!integer)
            continue;
        // From an odd place, to one, and a count that leaves values past the last whole step.
        Values values(stored.size() + 1, 0xBEEF);
        // Fills elements 1 to 65535 of 65537, so the first and the last keep their marks and show
        // a write on either side.
        SetApi::Cine::scaleIntegers(*integer, stored.data() + 1, stored.size() - 1, values.data() + 1);
        EXPECT_TRUE(std::equal(table.begin() + 1, table.end(), values.begin() + 1)) << label();
        EXPECT_EQ(values.front(), 0xBEEF);
        EXPECT_EQ(values.back(), 0xBEEF);
    }
}

// Values stored as bytes, packed 12-bit values and words, read from a file at an odd place, in
// several pieces, as they are and through the integer lanes, the other lanes and the table, each in
// lanes and value by value.
TEST(CineStreamReader, StoredValuesReadInEveryPackingAndConversion)
{
    using SetApi::Cine::LaneScaling;
    using SetApi::Cine::Packing;
    using SetApi::Cine::Precision;
    // More values than one read takes (262144), every 16-bit value among them.
    Values all(262144 + 35);
    // 40503 is odd, so any 65536 values in a row are all different once cut to 16 bits. The order
    // jumps about, so a piece that lands in the wrong place is noticed.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = std::uint16_t(i * 40503 + 17);
    struct Form
    {
        Packing packing;
        // The bits that the packing can hold. Values are cut to them before they are stored, so
        // what is written and what is expected agree.
        std::uint16_t mask;
    };
    const Form forms[] = {{Packing::Bytes, 0xFF}, {Packing::Packed12, 0xFFF}, {Packing::Words, 0xFFFF}};
    // As they are, and through levels whose scaling fits integer lanes with a fraction of 16 bits, of
    // 32 bits, or none, each also in double lanes.
    struct Conversion
    {
        const char* name;
        std::optional<LaneScaling> scaling;
        Values map;
    };
    // Six conversions result: one without scaling, an integer and a double one for each of the
    // first two levels, and only a double one for the last, where integerScaling offers nothing.
    std::vector<Conversion> conversions = {{"none", std::nullopt, {}}};
    for (const Levels& level : {Levels{0, 12, 64, 4064}, Levels{0, 12, 100, 4000}, Levels{0, 16, 1000, 60000}}) {
        const Normalization normalization = NormalizationOf(level);
        Values map = Normalized(normalization, EveryValue());
        if (const auto integer = SetApi::Cine::integerScaling(normalization, map.data()))
            conversions.push_back({"integer", LaneScaling{normalization, Precision::Double, integer}, map});
        conversions.push_back({"double", LaneScaling{normalization, Precision::Double, std::nullopt}, map});
    }
    Folder folder;
    for (const Form& form : forms) {
        Values stored = all;
        for (std::uint16_t& v : stored)
            v &= form.mask;
        const QByteArray bytes = form.packing == Packing::Bytes      ? Octets(stored)
                                 : form.packing == Packing::Packed12 ? Packed12(stored)
                                                                     : Words(stored);
        const QString path = folder.Path("values");
        // Three bytes in front put the values at offset 3, so that words begin at an odd place in
        // the file.
        WriteBytes(path, QByteArray("abc") + bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const Conversion& conversion : conversions)
            for (const Lanes lanes : {Lanes::Available, Lanes::Scalar})
                for (const std::size_t count : {stored.size(), std::size_t(1), std::size_t(17)}) {
                    Values values(count + 1, 0xBEEF);
                    const bool scaled = conversion.scaling.has_value();
                    // The table and the scaling belong together: both are given or both are null.
                    // Each call names offset 3 itself, so calls can follow each other on one open
                    // file.
                    ASSERT_TRUE(SetApi::Cine::readValues(file.handle(), 3, form.packing, count, values.data(),
                                                         scaled ? conversion.map.data() : nullptr,
                                                         scaled ? &*conversion.scaling : nullptr, lanes));
                    Values expected(stored.begin(), stored.begin() + std::ptrdiff_t(count));
                    // The table is indexed by the stored value after masking, the same value that
                    // the reader unpacks from the file.
                    if (scaled)
                        for (std::uint16_t& v : expected)
                            v = conversion.map[v];
                    expected.push_back(0xBEEF);
                    EXPECT_TRUE(values == expected) << "packing " << int(form.packing) << ", " << conversion.name
                                                    << ", lanes " << int(lanes) << ", " << count << " values";
                }
        // A file that ends before the last value is refused before anything is written.
        Values untouched(stored.size(), 0xBEEF);
        // One byte further on, the same count needs one byte more than the file has. The result is
        // false, and the output must still hold only marks.
        EXPECT_FALSE(SetApi::Cine::readValues(file.handle(), 4, form.packing, stored.size(), untouched.data()));
        EXPECT_EQ(untouched, Values(stored.size(), 0xBEEF));
    }
}

// Rows of any length at any place in the file, in frames small and large enough to be written
// around the cache or read in several pieces, of every form of stored values, through integer
// lanes, the other lanes and as they are.
TEST(CineStreamReader, FramesOfOddWidthsAtOddPlaces)
{
    const Levels levels[] = {{0, 12, 64, 4064}, {0, 12, 100, 4000}, {0, 16, 1000, 60000}, {0, 16, 0, 65535}};
    // From 5 values up to 2047 x 1025 = 2098175, which is more than one read takes. None of the
    // widths is a multiple of a lane step, so rows do not begin at aligned places.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 5}, {3, 4}, {2047, 3}, {2047, 1025}};
    // Words are stored bottom row first; packed 12-bit values and bytes top row first.
    struct Form
    {
        std::uint16_t bitCount;
        std::uint32_t compression;
        std::uint16_t mask;
    };
    const Form forms[] = {{16, 0, 0xFFFF}, {16, 1024, 0x0FFF}, {8, 0, 0x00FF}};
    for (const auto& [width, height] : sizes) {
        for (const Form& form : forms) {
            // Every value of the form in 65536 places running.
            Values upright(std::size_t(width) * std::size_t(height));
            // Here too the odd factor spreads the values, so that neighbouring rows and pieces
            // differ.
            for (std::size_t i = 0; i < upright.size(); ++i)
                upright[i] = std::uint16_t(i * 40503 + 17) & form.mask;
            const QByteArray stored = form.bitCount == 8        ? Octets(upright)
                                      : form.compression == 1024 ? Packed12(upright)
                                                                 : Words(RunsReversed(upright, std::size_t(width)));
            for (const Levels& level : levels) {
                // The levels come from the setup and not from the packing, so bytes are scaled by
                // 12-bit levels as well: 255 between 64 and 4064 becomes 195.
                Values expected = Normalized(NormalizationOf(level), upright);
                expected.push_back(0xBEEF);
                // The gap is all that differs between the two shapes, and it serves to change the
                // place of the pixels in the file.
                for (const std::uint32_t markGap : {0u, 1u}) {
                    CineShape shape = NumberedImages();
                    shape.width = width;
                    shape.height = height;
                    shape.bitCount = form.bitCount;
                    shape.compression = form.compression;
                    // Only the packed form is checked against this size. Five values take (15 + 1)
                    // / 2 = 8 bytes.
                    shape.bitmapImageSize = form.compression == 1024 ? std::uint32_t(stored.size()) : 0;
                    shape.realBitsPerPixel = level.bits;
                    shape.blackLevel = level.black;
                    shape.whiteLevel = level.white;
                    shape.markGap = markGap;
                    shape.images = {stored};
                    EXPECT_TRUE(FirstFrame(shape, upright.size()) == expected)
                        << form.bitCount << " bits, compression " << form.compression << ", " << level.bits
                        << " bits between " << level.black << " and " << level.white << ", " << width << " x "
                        << height << ", mark gap " << markGap;
                }
            }
        }
    }
}

// The file loses one byte after Open has read its headers. The first frame lies before the cut and
// must still load; the second is incomplete and must be refused.
TEST(CineStreamReader, FileShortenedAfterOpen)
{
    CineShape shape = NumberedImages();
    shape.width = 64;
    shape.height = 64;
    shape.images = {Words(CineValues(64 * 64, 1)), Words(CineValues(64 * 64, 2))};
    Recording recording(shape, "10;11;", 1);
    StreamReader reader;
    reader.Open(recording.path);
    ASSERT_TRUE(QFile::resize(recording.folder.Path("cam1.cine"), CineFile(shape).size() - 1));
    Values values(64 * 64);
    reader.LoadFrame(0, 0, values.data());
    // The test values were stored without reversing them, so the upright frame has them with the
    // rows of 64 turned round.
    EXPECT_EQ(values, RunsReversed(CineValues(64 * 64, 1), 64));
    Values untouched(64 * 64, 0xBEEF);
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(1, 0, untouched.data()); }), "Frame data missing in Cine file");
    EXPECT_EQ(untouched, Values(64 * 64, 0xBEEF));
}

// Another process may shorten a Cine file that is open: a frame that the file no longer holds
// whole is refused before anything is written, in every stored form and through every way of
// reading, while the frames before the cut still read whole. The frames are large enough to be
// read in several pieces.
TEST(CineStreamReader, FileShortenedBetweenOpenAndRead)
{
    // 307200 values per frame, more than the 262144 that one read takes. A cut near the end
    // therefore lies in a later piece, after an earlier one could already have been delivered.
    constexpr std::int32_t width = 512, height = 600;
    constexpr std::size_t count = std::size_t(width) * height;
    struct Form
    {
        const char* name;
        std::uint16_t bitCount;
        std::uint32_t compression;
        std::uint16_t mask;
    };
    const Form forms[] = {{"16-bit", 16, 0, 0xFFFF}, {"packed 12-bit", 16, 1024, 0x0FFF}, {"8-bit", 8, 0, 0x00FF}};
    // Where the file ends now, counted back from the end of the second frame's pixels.
    struct Cut
    {
        const char* name;
        qsizetype bytesLost;
    };
    // The frame reader, the loader into a caller's buffer, and the loader returning an Image.
    enum class Way { LoadFrame, Read, Image };
    for (const Form& form : forms) {
        std::vector<Values> upright;
        CineShape shape = NumberedImages();
        shape.width = width;
        shape.height = height;
        shape.bitCount = form.bitCount;
        shape.compression = form.compression;
        shape.images.clear();
        for (int k = 1; k <= 2; ++k) {
            Values values = CineValues(count, k);
            for (std::uint16_t& v : values)
                v &= form.mask;
            upright.push_back(values);
            shape.images.push_back(form.bitCount == 8        ? Octets(values)
                                   : form.compression == 1024 ? Packed12(values)
                                                              : Words(RunsReversed(values, std::size_t(width))));
        }
        // Both frames have the same size, so the first one can speak for both: 460800 bytes for
        // 307200 packed values.
        shape.bitmapImageSize = form.compression == 1024 ? std::uint32_t(shape.images[0].size()) : 0;
        const qsizetype pixelBytes = shape.images[1].size();
        // The last byte; all but the first byte of the pixels; the pixels and half of the frame's head.
        const Cut cuts[] = {{"last byte", 1}, {"pixels but one byte", pixelBytes - 1}, {"into the head", pixelBytes + 6}};
        for (const Cut& cut : cuts) {
            for (const Way way : {Way::LoadFrame, Way::Read, Way::Image}) {
                const std::string label = std::string(form.name) + ", " + cut.name + ", way " + std::to_string(int(way));
                // Built anew for each combination, because the cut below damages the file for
                // good.
                Recording recording(shape, "10;11;", 1);
                const QString cine = recording.folder.Path("cam1.cine");
                StreamReader reader;
                reader.Open(recording.path);
                // Both readers open the file before it is shortened. Opening it afterwards would
                // test the checks of the constructor instead.
                Loader loader(cine);
                ASSERT_TRUE(QFile::resize(cine, CineFile(shape).size() - cut.bytesLost)) << label;
                // The frame reader counts images from 0 through the list, while the loader expects
                // the Cine number, hence the 10 added for it.
                const auto read = [&](unsigned int index, Values& values) {
                    if (way == Way::LoadFrame) {
                        reader.LoadFrame(index, 0, values.data());
                    } else if (way == Way::Read) {
                        loader.read(10 + index, values.data());
                    } else {
                        const Values image = Widened(loader(10 + index));
                        // Reached only when the loader returned an image. A refusal leaves the
                        // values as they were, as in the other two ways.
                        std::copy(image.begin(), image.end(), values.begin());
                    }
                };
                Values first(count, 0xBEEF);
                read(0, first);
                EXPECT_TRUE(first == upright[0]) << label;
                Values untouched(count, 0xBEEF);
                EXPECT_EQ(MessageOf([&] { read(1, untouched); }), "Frame data missing in Cine file") << label;
                EXPECT_TRUE(untouched == Values(count, 0xBEEF)) << label;
            }
        }
    }
}

TEST(CineStreamReader, FramesComeUprightAndScaled)
{
    // 12 bits between 64 and 4064: stored value v becomes trunc(1.024 v - 65.536), within 0 to 4095.
    const auto scaled = [](std::uint16_t v) {
        // 1.024 is 4096 / 4000 and 65.536 is 64 times that.
        const double y = v * 1.024 - 65.536;
        // The limits are applied before the conversion, because a negative or too large double has
        // no defined result as a 16-bit integer.
        return std::uint16_t(y < 0 ? 0 : y > 4095 ? 4095 : y);
    };
    // Odd and even heights: an odd one has a middle row that stays in place when rows are turned,
    // and with 3 values per row it gives packed frames with an odd count.
    for (const std::int32_t height : {1, 2, 3, 4}) {
        for (const std::uint32_t compression : {0u, 1024u}) {
            CineShape shape = NumberedImages();
            shape.width = 3;
            shape.height = height;
            shape.realBitsPerPixel = 12;
            shape.blackLevel = 64;
            shape.whiteLevel = 4064;
            shape.compression = compression;
            const Values upright = CineValues(std::size_t(3 * height), height);
            // Three values take 5 bytes and six take 9. The size is also set for the unpacked
            // shape, whose frames load whatever it says.
            shape.bitmapImageSize = std::uint32_t((upright.size() * 3 + 1) / 2);
            shape.images = {compression == 0 ? Words(RunsReversed(upright, 3)) : Packed12(upright)};
            Values expected;
            for (const std::uint16_t v : upright)
                expected.push_back(scaled(v));
            expected.push_back(0xBEEF);
            EXPECT_EQ(FirstFrame(shape, upright.size()), expected) << height << " rows, compression " << compression;
        }
    }
}

// Equal levels would leave a range of zero to divide by, reversed ones a negative range, and 17
// bits do not fit the 16-bit values of a frame. Open refuses all three.
TEST(CineStreamReader, UnusableLevelsRefuseOpen)
{
    struct Case
    {
        std::uint32_t bits;
        std::int32_t black;
        std::int32_t white;
        const char* message;
    };
    const Case cases[] = {
        {12, 100, 100, "Cine file has no usable black and white levels (100, 100)"},
        {12, 200, 100, "Cine file has no usable black and white levels (200, 100)"},
        {17, 0, 65535, "Cine files of 17 bits per pixel are not supported"},
    };
    for (const Case& c : cases) {
        CineShape shape = NumberedImages();
        shape.realBitsPerPixel = c.bits;
        shape.blackLevel = c.black;
        shape.whiteLevel = c.white;
        Recording recording(shape, "10;", 1);
        StreamReader reader;
        EXPECT_EQ(MessageOf([&] { reader.Open(recording.path); }), c.message);
        // A refused Open leaves the reader closed: it claims neither a valid version nor
        // consistent data, and loading fails as if Open had not been called.
        EXPECT_FALSE(reader.IsDataConsistent());
        EXPECT_FALSE(reader.IsValidVersion());
        Values values(2, 7);
        EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 0, values.data()); }), "Cine reader is not open");
    }
}

} // namespace

} // namespace cine_reader_test_file
