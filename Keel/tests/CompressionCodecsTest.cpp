/*
 * Checks the codec plugins through their common interface: exact packed bytes, round trips, size
 * bounds, result codes with their texts, and the guard bytes behind the output. Code 0 means
 * success, and the size argument carries the capacity in and the written size out. The Zlib tests
 * use zlib's own compress and uncompress as the reference, and create RTE::C_Zlib directly where
 * they set the number of threads. Most tests go through Pack and Apply; those that need a null
 * destination or a size unlike the real buffer call the codec themselves.
 */
#include "CodecTestSupport.h"
#include "ZlibFlushedStream.h"

#include "Keel/CompressionZlib.h"

#include <zlib.h>

namespace compression_codecs_test_file {

using namespace CodecTest;

namespace
{

const char* const AllCodecs[] = {"12bit", "FixedBitsOfWord", "DEZ", "LZ4", "Uncompressed", "Zlib"};

TEST(Codecs, ShareNullDestinationAndBaseTexts)
{
    const std::uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const char* name : AllCodecs)
    {
        SCOPED_TRACE(name);
        // One row of four words matches the 8 input bytes, for codecs that take their layout from
        // the parameters.
        auto codec = MakeCodec(name, {{"Columns", 4}, {"Rows", 1}});
        ASSERT_TRUE(codec);
        // Room enough, so that the null destination is the only reason to refuse.
        std::size_t size = 100;
        EXPECT_EQ(codec->Compress(in, 8, nullptr, &size), 1);
        EXPECT_EQ(codec->Decompress(in, 8, nullptr, &size), 1);
        EXPECT_EQ(codec->GetErrorText(0), "No error");
        EXPECT_EQ(codec->GetErrorText(1), "No destination memory defined.");
    }
}

TEST(Codecs, WithoutParametersIgnoreEveryMap)
{
    for (const char* name : {"12bit", "LZ4", "Uncompressed", "Zlib"})
    {
        // The keys belong to other codecs and hold several types; none may show up in
        // GetParameters.
        auto codec = MakeCodec(name, {{"Columns", 4}, {"Rows", 2}, {"FixedBits", 12}, {"Size", 5ULL}});
        EXPECT_TRUE(codec->GetParameters().empty()) << name;
    }
}

TEST(TwelveBit, PacksTwoWordsInThreeBytes)
{
    auto codec = MakeCodec("12bit");
    const Result packed = Pack(*codec, FromWords({0x0ABC, 0x0123}));
    ASSERT_EQ(packed.code, 0);
    // The first word gives its low byte BC and puts its top digit A in the high half of the middle
    // byte. The second word, 0x123, puts its middle digit 2 in the low half, and the last byte
    // holds its lowest digit 3 above its highest digit 1.
    EXPECT_EQ(packed.output, (Bytes{0xBC, 0xA2, 0x31}));
    const Result unpacked = Apply(*codec, Direction::Decompress, packed.output, 4);
    ASSERT_EQ(unpacked.code, 0);
    EXPECT_EQ(ToWords(unpacked.output), (std::vector<std::uint16_t>{0x0ABC, 0x0123}));
}

TEST(TwelveBit, DropsTheTopFourBitsAndPacksALastWordInTwoBytes)
{
    auto codec = MakeCodec("12bit");
    const Result packed = Pack(*codec, FromWords({0xFABC, 0x1123, 0xF456}));
    ASSERT_EQ(packed.code, 0);
    // Two words take three bytes and the single last word two.
    ASSERT_EQ(packed.size, 5u);
    EXPECT_EQ(packed.output[3], 0x56);
    // The last word 0x456 leaves its low byte 56 first, then its top digit 4 in the high half of a
    // byte whose low half stays zero.
    EXPECT_EQ(packed.output[4], 0x40);
    const Result unpacked = Apply(*codec, Direction::Decompress, packed.output, 6);
    ASSERT_EQ(unpacked.code, 0);
    EXPECT_EQ(unpacked.size, 6u);
    EXPECT_EQ(ToWords(unpacked.output), (std::vector<std::uint16_t>{0x0ABC, 0x0123, 0x0456}));
}

TEST(TwelveBit, RefusesOddSourcesAndPackedSizesOfRemainderOne)
{
    auto codec = MakeCodec("12bit");
    const Result odd = Apply(*codec, Direction::Compress, Bytes(5, 0), 100);
    EXPECT_EQ(odd.code, 2);
    EXPECT_EQ(codec->GetErrorText(2), "Source size must be multiple of 2 (for words).");
    // Packed sizes leave a remainder of 0 or 2 when divided by 3. Four bytes would be one pair and
    // a single byte, too little for a 12-bit word.
    const Result bad = Apply(*codec, Direction::Decompress, Bytes(4, 0), 100);
    EXPECT_EQ(bad.code, -3);
    // A refusal leaves the size at the capacity that was passed in.
    EXPECT_EQ(bad.size, 100u);
    EXPECT_NE(codec->GetErrorText(-3), "No error");
}

// One row of words and the bytes it must pack to under the given parameters.
struct FixedBitsCase
{
    const char* label;
    int bits;
    // Lowest bit of the field: each word is shifted right by this before it is packed.
    int start;
    // What happens to a shifted value too large for the field: true keeps its low bits, false
    // replaces it by the largest value that fits.
    bool wrapping;
    std::vector<std::uint16_t> words; // one row
    Bytes packed;
};

// GoogleTest finds this through the namespace of the type and prints the label instead of the raw
// bytes of the struct.
void PrintTo(const FixedBitsCase& c, std::ostream* os)
{
    *os << c.label;
}

class FixedBitsVectors : public ::testing::TestWithParam<FixedBitsCase>
{
};

TEST_P(FixedBitsVectors, Pack)
{
    const FixedBitsCase& c = GetParam();
    // The layout comes from the case itself: one row with as many columns as there are words.
    auto codec = MakeCodec("FixedBitsOfWord", {{"FixedBits", c.bits},
                                               {"FixedStart", c.start},
                                               {"FixedWrapping", c.wrapping},
                                               {"Columns", int(c.words.size())},
                                               {"Rows", 1}});
    const Result packed = Pack(*codec, FromWords(c.words));
    ASSERT_EQ(packed.code, 0);
    EXPECT_EQ(packed.output, c.packed);
}

// With 8 bits from bit 4, 0x1000 shifts to 0x100, which clamps to FF or wraps to 00; an odd row
// ends with a zero byte to fill its 16-bit word. With 12 bits, 1 and 2 form 0x002001, stored low
// byte first as 01 20 00. 5000 is 0x1388 and clamps to 0xFFF or wraps to 0x388. Words beyond a
// group of four are only shifted: 0xFFFF >> 2 is stored whole as FF 3F. With 16 bits the start has
// no effect.
INSTANTIATE_TEST_SUITE_P(
    Rows, FixedBitsVectors,
    ::testing::Values(
        FixedBitsCase{"Bits8FieldFits", 8, 4, false, {0x0FF0, 0x0FF0}, {0xFF, 0xFF}},
        FixedBitsCase{"Bits8Clamps", 8, 4, false, {0x0FF0, 0x1000}, {0xFF, 0xFF}},
        FixedBitsCase{"Bits8Wraps", 8, 4, true, {0x0FF0, 0x1000}, {0xFF, 0x00}},
        // The odd last value of a row is clamped like every other one.
        FixedBitsCase{"Bits8OddLastClamps", 8, 4, false, {0x0010, 0x0020, 0x1000}, {0x01, 0x02, 0xFF, 0x00}},
        FixedBitsCase{"Bits8OddLastWraps", 8, 4, true, {0x0010, 0x0020, 0x1000}, {0x01, 0x02, 0x00, 0x00}},
        FixedBitsCase{"Bits12Group", 12, 0, false, {1, 2, 3, 4}, {0x01, 0x20, 0x00, 0x03, 0x40, 0x00}},
        FixedBitsCase{"Bits12Clamps", 12, 0, false, {5000, 0, 0, 0}, {0xFF, 0x0F, 0, 0, 0, 0}},
        FixedBitsCase{"Bits12Wraps", 12, 0, true, {5000, 0, 0, 0}, {0x88, 0x03, 0, 0, 0, 0}},
        FixedBitsCase{"Bits12TailIsWholeShiftedWords",
                      12,
                      2,
                      false,
                      {4, 8, 12, 16, 0xFFFF},
                      {0x01, 0x20, 0x00, 0x03, 0x40, 0x00, 0xFF, 0x3F}},
        FixedBitsCase{"Bits16Unchanged", 16, 4, false, {0x1234, 0xFFFF}, {0x34, 0x12, 0xFF, 0xFF}}));

TEST(FixedBitsOfWord, RowsStartOnNewPackedWords)
{
    auto codec = MakeCodec("FixedBitsOfWord", {{"FixedBits", 12}, {"Columns", 5}, {"Rows", 2}});
    // The bound follows from the columns and rows, not from the argument, so two very different
    // source sizes give the same number.
    EXPECT_EQ(codec->GetMaxCompressedSize(0), 24u);
    EXPECT_EQ(codec->GetMaxCompressedSize(12345), 24u);
    const std::vector<std::uint16_t> words = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Result packed = Pack(*codec, FromWords(words));
    ASSERT_EQ(packed.code, 0);
    // Each row packs four words in 6 bytes and its fifth in 2, so two rows take 16 bytes. Ten
    // words packed without regard to rows would not give this size.
    EXPECT_EQ(packed.size, 16u);
    const Result unpacked = Apply(*codec, Direction::Decompress, packed.output, 20);
    ASSERT_EQ(unpacked.code, 0);
    EXPECT_EQ(unpacked.size, 20u);
    EXPECT_EQ(ToWords(unpacked.output), words);
}

TEST(FixedBitsOfWord, UnpackedValuesStayShiftedDown)
{
    auto codec = MakeCodec("FixedBitsOfWord", {{"FixedBits", 8}, {"FixedStart", 4}, {"Columns", 2}, {"Rows", 1}});
    const Result packed = Pack(*codec, FromWords({0x0120, 0x0FF0}));
    const Result unpacked = Apply(*codec, Direction::Decompress, packed.output, 4);
    ASSERT_EQ(unpacked.code, 0);
    // 0x0120 >> 4 is 0x12 and 0x0FF0 >> 4 is 0xFF; unpacking widens the values to words but does
    // not shift them back.
    EXPECT_EQ(ToWords(unpacked.output), (std::vector<std::uint16_t>{0x12, 0xFF}));
}

TEST(FixedBitsOfWord, ParametersAreNormalised)
{
    auto codec = MakeCodec("FixedBitsOfWord", {{"Columns", -3}, {"Rows", 0}, {"FixedBits", 10}});
    const RTE::PluginParameters parameters = codec->GetParameters();
    // Negative columns become 0 and rows are at least 1, while a width of 10 is kept although the
    // codec does not pack it. Keys not given show their defaults.
    EXPECT_EQ(std::get<int>(parameters.at("Columns")), 0);
    EXPECT_EQ(std::get<int>(parameters.at("Rows")), 1);
    EXPECT_EQ(std::get<int>(parameters.at("FixedBits")), 10);
    EXPECT_EQ(std::get<int>(parameters.at("FixedStart")), 0);
    EXPECT_EQ(std::get<bool>(parameters.at("FixedWrapping")), false);

    // A key holding another alternative than its own is left alone.
    codec->SetParameters({{"Rows", std::string("5")}, {"FixedWrapping", 1}, {"Columns", 7ULL}});
    EXPECT_EQ(codec->GetParameters(), parameters);

    // A width the codec does not pack: nothing is written in either direction.
    for (Direction direction : {Direction::Compress, Direction::Decompress})
    {
        const Result result = Apply(*codec, direction, Bytes(8, 1), 8);
        // This counts as success, so only the size of 0 tells a caller that nothing was produced.
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.size, 0u);
        EXPECT_TRUE(result.guardIntact);
    }
}

TEST(LZ4, SizeLimits)
{
    auto codec = MakeCodec("LZ4");
    // LZ4's bound is n + n / 255 + 16, which is 16 for an empty block. The largest input it takes
    // is 2113929216 (0x7E000000) bytes; one byte more gives a bound of 0.
    EXPECT_EQ(codec->GetMaxCompressedSize(0), 16u);
    EXPECT_GT(codec->GetMaxCompressedSize(2113929216), 0u);
    EXPECT_EQ(codec->GetMaxCompressedSize(2113929217), 0u);
}

TEST(LZ4, DecompressionFailuresNameTheirCause)
{
    auto codec = MakeCodec("LZ4");
    const Result packed = Pack(*codec, Bytes(1000, 0));
    ASSERT_EQ(packed.code, 0);
    EXPECT_LT(packed.size, 100u);
    EXPECT_EQ(Apply(*codec, Direction::Decompress, packed.output, 1000).output, Bytes(1000, 0));

    // One byte short of the plain size: the call must fail, leave the size alone and stay within
    // the 999 bytes.
    const Result tooSmall = Apply(*codec, Direction::Decompress, packed.output, 999);
    EXPECT_LT(tooSmall.code, 0);
    EXPECT_EQ(tooSmall.size, 999u);
    EXPECT_TRUE(tooSmall.guardIntact);

    const Result empty = Apply(*codec, Direction::Decompress, Bytes{}, 1000);
    EXPECT_EQ(empty.code, -1);
    EXPECT_EQ(codec->GetErrorText(-1), "Empty input or output buffer.");
    // Apart from the code for empty buffers, a negative code carries the number of bytes read,
    // which the text turns positive.
    EXPECT_EQ(codec->GetErrorText(-5), "LZ4 decompression failed after reading 5 bytes.");
}

TEST(LZ4, OutputThatDoesNotFitIsAnError)
{
    auto codec = MakeCodec("LZ4");
    // 500 random words are 1000 bytes that do not shrink, so 100 bytes cannot hold them.
    const Bytes source = FromWords(MakeWords(Kind::Random, 500));
    const Result result = Apply(*codec, Direction::Compress, source, 100);
    EXPECT_NE(result.code, 0);
    EXPECT_EQ(result.size, 100u);
    EXPECT_TRUE(result.guardIntact);
    // The text is looked up by the returned code, so the test does not fix the code's value.
    EXPECT_EQ(codec->GetErrorText(result.code), "Destination memory too small.");
}

TEST(Zlib, PacksAZlibStreamAtTheDefaultLevel)
{
    auto codec = MakeCodec("Zlib");
    const Bytes source = FromWords(MakeWords(Kind::Camera, 1000));
    const Result packed = Pack(*codec, source);
    ASSERT_EQ(packed.code, 0);
    ASSERT_GE(packed.size, 2u);
    // The zlib header: 0x78 stands for deflate with a 32 KiB window, and 0x9C marks the default
    // level. The second byte also makes the pair, read as 0x789C = 30876, a multiple of 31, as the
    // format demands.
    EXPECT_EQ(packed.output[0], 0x78);
    EXPECT_EQ(packed.output[1], 0x9C);

    // Any zlib reader understands it.
    Bytes plain(source.size());
    // In and out for uncompress: the room on entry, the unpacked length on return.
    uLongf length = plain.size();
    ASSERT_EQ(uncompress(plain.data(), &length, packed.output.data(), packed.output.size()), Z_OK);
    EXPECT_EQ(plain, source);

    const Result tooSmall = Apply(*codec, Direction::Decompress, packed.output, source.size() - 1);
    EXPECT_EQ(tooSmall.code, -5);
    EXPECT_EQ(codec->GetErrorText(-5), "Zlib: Z_BUF_ERROR");
    EXPECT_TRUE(tooSmall.guardIntact);
}

// Whether zlib's own one-shot function unpacks a packed block to exactly `expected`.
::testing::AssertionResult ZlibUnpacks(const Result& packed, const Bytes& expected)
{
    // The extra byte provides a buffer even for an empty block, and lets a stream that is one byte
    // too long unpack and show up as different bytes.
    Bytes plain(expected.size() + 1);
    uLongf size = plain.size();
    const int code = uncompress(plain.data(), &size, packed.output.data(), packed.size);
    if (code != Z_OK)
        return ::testing::AssertionFailure() << "zlib's result " << code;
    plain.resize(size);
    if (plain != expected)
        return ::testing::AssertionFailure() << "other bytes, " << size << " of " << expected.size();
    return ::testing::AssertionSuccess();
}

// Blocks that zlib's own one-shot functions write and read, in both directions.
TEST(Zlib, BlocksTravelBothWaysBetweenTheCodecAndZlibItself)
{
    auto codec = MakeCodec("Zlib");
    // Counts of words, from none to several hundred thousand bytes, with data that packs well and
    // data that hardly packs at all.
    const std::pair<Kind, std::size_t> cases[] = {{Kind::Camera, 150000}, {Kind::Random, 70001},
                                                  {Kind::Zeros, 300000},  {Kind::Smooth, 1},
                                                  {Kind::Extremes, 40},   {Kind::Camera, 0}};
    for (const auto& [kind, words] : cases)
    {
        SCOPED_TRACE(std::string(KindName(kind)) + " " + std::to_string(words));
        Bytes source = FromWords(MakeWords(kind, words));
        // Words alone always give an even number of bytes; the extra one makes odd counts odd in
        // bytes too, so 70001 words become 140003 bytes.
        if (words % 2)
            source.push_back(0x5A);

        // zlib's stream, written at its default level, read by the codec.
        Bytes old(compressBound(source.size()));
        uLongf oldSize = old.size();
        ASSERT_EQ(compress(old.data(), &oldSize, source.data(), source.size()), Z_OK);
        // compress has replaced oldSize by the length it wrote; the rest of the bound must not
        // reach the codec.
        old.resize(oldSize);
        const Result read = Apply(*codec, Direction::Decompress, old, source.size());
        ASSERT_EQ(read.code, 0);
        EXPECT_EQ(read.size, source.size());
        EXPECT_EQ(read.output, source);
        EXPECT_TRUE(read.guardIntact);

        // The codec's stream, read by zlib, within zlib's own bound.
        const Result packed = Pack(*codec, source);
        ASSERT_EQ(packed.code, 0);
        // Pack offers exactly GetMaxCompressedSize bytes, so this also shows that the codec's own
        // bound suffices.
        EXPECT_TRUE(packed.guardIntact);
        EXPECT_TRUE(ZlibUnpacks(packed, source));
    }
}

// Damaged and ill-fitting blocks get zlib's own result code and size.
TEST(Zlib, FailuresReportWhatZlibReports)
{
    auto codec = MakeCodec("Zlib");
    const Bytes source = FromWords(MakeWords(Kind::Camera, 20000));
    const Bytes packed = Pack(*codec, source).output;
    Bytes badCheck = packed;
    // A zlib stream ends with the Adler-32 checksum of the plain bytes, so this damages only the
    // check and leaves the data intact.
    badCheck.back() ^= 0x01;
    Bytes badHeader = packed;
    // Changes one flag bit, so the two header bytes no longer form a multiple of 31.
    badHeader[1] ^= 0x01;
    Bytes badData = packed;
    badData[packed.size() / 2] ^= 0xFF;
    const Bytes cut(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2));
    struct Case
    {
        const char* label;
        Bytes block;
        std::size_t capacity;
    };
    const Case cases[] = {{"capacity one short", packed, source.size() - 1},
                          {"damaged checksum", badCheck, source.size()},
                          {"damaged header", badHeader, source.size()},
                          {"damaged data", badData, source.size()},
                          {"cut in half", cut, source.size()},
                          {"empty block", Bytes{}, source.size()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Bytes expected(c.capacity);
        uLongf expectedSize = expected.size();
        const int zlibCode = uncompress(expected.data(), &expectedSize, c.block.data(), c.block.size());
        // Each case must really fail in zlib, or the comparison below would not test a failure.
        ASSERT_LT(zlibCode, 0);
        const Result result = Apply(*codec, Direction::Decompress, c.block, c.capacity);
        EXPECT_EQ(result.code, zlibCode);
        // uncompress stores a length even when it fails, and the codec has to report the same one.
        EXPECT_EQ(result.size, expectedSize);
        EXPECT_TRUE(result.guardIntact);
    }

    // Packing into too little room: zlib's buffer error, whatever libdeflate would have needed,
    // also for a block of several slices.
    const Bytes large = FromWords(MakeWords(Kind::Camera, RTE::C_Zlib::SliceBytes));
    // source has 40000 bytes; large has SliceBytes words and so two slices of bytes.
    for (const Bytes* block : {&source, &large})
    {
        const Result tight = Apply(*codec, Direction::Compress, *block, 100);
        EXPECT_EQ(tight.code, Z_BUF_ERROR);
        EXPECT_TRUE(tight.guardIntact);
    }
}

// Blocks of more than one slice are packed on several threads and joined into one stream:
// zlib reads it, its bytes do not depend on the number of threads, and it is hardly larger
// than zlib's own stream at the default level (only tiny blocks are a few bytes larger).
TEST(Zlib, BlocksPackedInSlicesAreOneStreamWhateverTheThreads)
{
    constexpr std::size_t slice = RTE::C_Zlib::SliceBytes;
    const std::pair<Kind, std::size_t> cases[] = {{Kind::Camera, 1},         {Kind::Camera, slice - 1},
                                                  {Kind::Random, slice},     {Kind::Camera, slice + 1},
                                                  {Kind::Zeros, 2 * slice},  {Kind::Random, 2 * slice + 1},
                                                  {Kind::Camera, 3 * slice + 777}};
    for (const auto& [kind, bytes] : cases)
    {
        SCOPED_TRACE(std::string(KindName(kind)) + " " + std::to_string(bytes));
        // Rounded up to whole words and then cut, so odd sizes work: 1 byte comes from one word of
        // two bytes.
        Bytes source = FromWords(MakeWords(kind, (bytes + 1) / 2));
        source.resize(bytes);

        RTE::C_Zlib codec;
        // The stream packed on one thread is the reference for the other thread counts below.
        codec.SetThreadCount(1);
        const Result single = Pack(codec, source);
        ASSERT_EQ(single.code, 0);
        EXPECT_TRUE(single.guardIntact);
        EXPECT_TRUE(ZlibUnpacks(single, source));

        Bytes level6(compressBound(source.size()));
        uLongf level6Size = level6.size();
        ASSERT_EQ(compress(level6.data(), &level6Size, source.data(), source.size()), Z_OK);
        if (kind == Kind::Camera && bytes > slice)
        {
            // At most one percent over zlib's size: 1010000 bytes where zlib needs 1000000. Only
            // camera data of more than one slice is held to this.
            EXPECT_LE(double(single.size), 1.01 * double(level6Size));
        }

        for (unsigned threads : {2u, 3u, 8u})
        {
            SCOPED_TRACE(threads);
            // The same codec object goes on with another count, so nothing from an earlier call
            // may influence the bytes.
            codec.SetThreadCount(threads);
            const Result packed = Pack(codec, source);
            ASSERT_EQ(packed.code, 0);
            EXPECT_TRUE(packed.output == single.output);
        }

        const Result read = Apply(codec, Direction::Decompress, single.output, source.size());
        ASSERT_EQ(read.code, 0);
        EXPECT_TRUE(read.output == source);
    }
}

// The slices of a stream packed here unpack on several threads; streams that only look like
// it (flushed by zlib where the slices end, with a slice end among the packed bytes, damaged
// where only the checksum tells) unpack whole, with zlib's own result. The capacity may be
// larger than the block.
TEST(Zlib, SlicedStreamsUnpackOnSeveralThreadsOthersWhole)
{
    constexpr std::size_t slice = RTE::C_Zlib::SliceBytes;
    // Each size is above one slice, so every block is packed in at least two: one barely so, one
    // ending exactly at a slice end, and one with a short last slice.
    for (const auto& [kind, bytes] : {std::pair{Kind::Camera, slice + 1}, std::pair{Kind::Random, 2 * slice},
                                      std::pair{Kind::Camera, 3 * slice + 777}}) {
        SCOPED_TRACE(std::string(KindName(kind)) + " " + std::to_string(bytes));
        Bytes source = FromWords(MakeWords(kind, (bytes + 1) / 2));
        source.resize(bytes);
        RTE::C_Zlib codec;
        codec.SetThreadCount(1);
        const Bytes sliced = Pack(codec, source).output;

        // Random bytes are stored as they are: a slice end among them is one too many.
        Bytes withSliceEnd = source;
        // The length fields of an empty stored block, with which zlib ends a sync or full flush.
        const std::uint8_t end[4] = {0x00, 0x00, 0xFF, 0xFF};
        std::copy(end, end + 4, withSliceEnd.begin() + std::ptrdiff_t(slice / 2));
        const Bytes falseEnd = Pack(codec, withSliceEnd).output;

        struct Case
        {
            const char* label;
            Bytes block;
            // The bytes the block must unpack to; null for damaged blocks, which must fail. It
            // points to source or withSliceEnd, which outlive the cases.
            const Bytes* plain;
        };
        std::vector<Case> cases = {{"sliced", sliced, &source},
                                   {"zlib, one stream", ZlibFlushedEverySlice(source, Z_NO_FLUSH), &source},
                                   {"zlib, sync flushes", ZlibFlushedEverySlice(source, Z_SYNC_FLUSH), &source},
                                   {"zlib, full flushes", ZlibFlushedEverySlice(source, Z_FULL_FLUSH), &source},
                                   {"slice end among the bytes", falseEnd, &withSliceEnd}};
        Bytes badCheck = sliced;
        // The last byte of the Adler-32 checksum: every slice still unpacks, and only the check
        // over the whole block can tell.
        badCheck.back() ^= 0x01;
        cases.push_back({"damaged checksum", badCheck, nullptr});
        Bytes badData = sliced;
        badData[badData.size() * 2 / 3] ^= 0x10;
        cases.push_back({"damaged data", badData, nullptr});

        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            // One slice more than needed; the larger of the two capacities below equals this room.
            Bytes expected(bytes + slice);
            uLongf expectedSize = expected.size();
            const int zlibCode = uncompress(expected.data(), &expectedSize, c.block.data(), c.block.size());
            if (c.plain) {
                ASSERT_EQ(zlibCode, Z_OK);
                // Confirms the test data first: zlib itself must read each intact stream back to
                // the expected bytes.
                ASSERT_TRUE(Bytes(expected.begin(), expected.begin() + std::ptrdiff_t(expectedSize)) == *c.plain);
            }
            for (unsigned threads : {1u, 2u, 3u, 8u}) {
                SCOPED_TRACE(threads);
                codec.SetThreadCount(threads);
                for (std::size_t capacity : {bytes, bytes + slice}) {
                    const Result result = Apply(codec, Direction::Decompress, c.block, capacity);
                    EXPECT_TRUE(result.guardIntact);
                    if (c.plain) {
                        ASSERT_EQ(result.code, 0);
                        EXPECT_EQ(result.size, bytes);
                        EXPECT_TRUE(Bytes(result.output.begin(), result.output.begin() + std::ptrdiff_t(bytes)) == *c.plain);
                    } else if (capacity == expected.size()) {
                        // zlib's reference call had this same room, so code and size must agree
                        // exactly.
                        EXPECT_EQ(result.code, zlibCode);
                        EXPECT_EQ(result.size, expectedSize);
                    } else {
                        // With less room than the reference call had, the failure may show in
                        // another way, so only its sign is checked.
                        EXPECT_LT(result.code, 0);
                    }
                }
            }
        }
    }
}

TEST(Zlib, BlocksOf4GiBOrMoreAreRefused)
{
    auto codec = MakeCodec("Zlib");
    // 4294967295 is the largest 32-bit number; from the next size on, the bound is 0.
    EXPECT_GT(codec->GetMaxCompressedSize(4294967295u), 0u);
    EXPECT_EQ(codec->GetMaxCompressedSize(4294967296u), 0u);

    // The source is never read: the size alone is refused.
    const std::uint8_t in[4] = {};
    std::uint8_t out[64] = {};
    for (Direction direction : {Direction::Compress, Direction::Decompress})
    {
        std::size_t size = sizeof out;
        // Called directly because Apply would need a real input of 4 GiB; here only the stated
        // size is that large.
        const int code = direction == Direction::Compress ? codec->Compress(in, 4294967296u, out, &size)
                                                          : codec->Decompress(in, 4294967296u, out, &size);
        EXPECT_NE(code, 0);
        // The refusal must leave the capacity as it was.
        EXPECT_EQ(size, sizeof out);
        EXPECT_NE(codec->GetErrorText(code), "No error");
    }
}

TEST(Zlib, ACapacityBeyond32BitsIsNotCutDown)
{
    auto codec = MakeCodec("Zlib");
    const Bytes source(1000, 7);
    // The real buffer is far smaller than the capacity stated below. This works because the codec
    // writes no more than its bound for these 1000 bytes.
    Bytes packed(codec->GetMaxCompressedSize(source.size()));
    // Only the low bits of this capacity would leave 16 bytes, too few for the block.
    std::size_t size = (std::size_t(1) << 32) + 16;
    ASSERT_EQ(codec->Compress(source.data(), source.size(), packed.data(), &size), 0);
    packed.resize(size);
    Bytes plain(source.size());
    // Set again because Compress replaced it with the packed size. Cut to 32 bits it would be 16,
    // too few for the 1000 plain bytes.
    size = (std::size_t(1) << 32) + 16;
    ASSERT_EQ(codec->Decompress(packed.data(), packed.size(), plain.data(), &size), 0);
    EXPECT_EQ(size, source.size());
    EXPECT_EQ(plain, source);
}

TEST(Uncompressed, CopiesWhatFits)
{
    auto codec = MakeCodec("Uncompressed");
    const Bytes source = {1, 2, 3, 4, 5, 6, 7};
    for (Direction direction : {Direction::Compress, Direction::Decompress})
    {
        // Both directions are plain copies, so the same expectations hold for each; the size
        // shrinks from 50 to the 7 bytes written.
        const Result result = Apply(*codec, direction, source, 50);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.size, 7u);
        EXPECT_EQ(result.output, source);

        const Result tooSmall = Apply(*codec, direction, source, 6);
        EXPECT_NE(tooSmall.code, 0);
        // Six bytes cannot take seven: the call fails as a whole and reports the capacity
        // unchanged, not a partial copy.
        EXPECT_EQ(tooSmall.size, 6u);
        EXPECT_TRUE(tooSmall.guardIntact);
    }
}

} // namespace

} // namespace compression_codecs_test_file
