/*
 * Feeds codecs cut, random and deliberately malformed blocks, and buffers that are too small, and
 * checks that they report an error or stay within the given capacity. HostileBlocks runs the same
 * four tests over a table of codecs and settings, making its valid block by packing generated
 * words. The DEZ tests after it use small hand-sized blocks with exact error codes and sizes.
 * Guard checks accompany both outcomes, because a call that returns an error must not have written
 * too far either.
 */
#include "CodecTestSupport.h"

#include <ostream>

namespace compression_hostile_input_test_file {

using namespace CodecTest;

namespace
{

// A codec with the settings a reader gives it, and how it must treat a cut block.
struct HostileCase
{
    const char* codec;
    RTE::PluginParameters parameters;
    // Word count of the unpacked block. Where Columns and Rows are given it must equal their
    // product, as in 42 * 6 = 252.
    std::size_t words;
    bool truncationIsDetected; // false: a cut block can itself be a valid shorter block
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.codec;
    for (const auto& [key, value] : c.parameters)
    {
        // Settings that do not hold an int are left out of the printed name.
        if (const int* number = std::get_if<int>(&value))
            *os << "_" << key << *number;
    }
}

class HostileBlocks : public ::testing::TestWithParam<HostileCase>
{
protected:
    // Builds a new codec on every call, so no state from one block can affect the next.
    std::unique_ptr<RTE::I_Compression> Codec() const { return MakeCodec(GetParam().codec, GetParam().parameters); }
    std::size_t Unpacked() const { return 2 * GetParam().words; }
    Bytes Packed() const
    {
        auto codec = Codec();
        const Result packed = Pack(*codec, FromWords(MakeWords(Kind::Camera, GetParam().words, 8, 3)));
        // EXPECT is needed here: the ASSERT macros return without a value and do not compile in a
        // function that returns Bytes.
        EXPECT_EQ(packed.code, 0);
        return packed.output;
    }
};

TEST_P(HostileBlocks, TruncatedBlockNeverOverrunsAndFailsWhereDetectable)
{
    const Bytes packed = Packed();
    // Runs from the empty block to one byte short of the whole, so every block tried is really
    // cut.
    for (std::size_t cut = 0; cut < packed.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        auto codec = Codec();
        const Result result = Apply(*codec, Direction::Decompress,
                                    Bytes(packed.begin(), packed.begin() + std::ptrdiff_t(cut)), Unpacked());
        EXPECT_TRUE(result.guardIntact);
        if (GetParam().truncationIsDetected)
        {
            EXPECT_NE(result.code, 0);
        }
        if (result.code == 0)
        {
            EXPECT_LE(result.size, Unpacked());
        }
        else
        {
            EXPECT_NE(codec->GetErrorText(result.code), "No error");
        }
    }
}

TEST_P(HostileBlocks, TooSmallCapacityIsAnError)
{
    const Bytes packed = Packed();
    // For 240 words these are 0, 240 and 479 bytes; the last would leave room for only half of the
    // final word.
    for (std::size_t capacity : {std::size_t(0), Unpacked() / 2, Unpacked() - 1})
    {
        SCOPED_TRACE(capacity);
        auto codec = Codec();
        const Result result = Apply(*codec, Direction::Decompress, packed, capacity);
        EXPECT_NE(result.code, 0);
        EXPECT_TRUE(result.guardIntact);
        EXPECT_NE(codec->GetErrorText(result.code), "No error");
    }
}

TEST_P(HostileBlocks, GarbageNeverOverruns)
{
    // The fixed seed gives every codec the same 300 blocks, so a failing round can be repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round)
    {
        // Lengths run from 0 to 699, which allows an empty block.
        Bytes garbage(std::size_t(random() % 700));
        for (auto& b : garbage)
            b = std::uint8_t(random());
        // Bias some blocks towards the codes that carry counts.
        if (round % 3 == 0 && !garbage.empty())
            garbage[0] = std::uint8_t(0x7F + round % 3);
        auto codec = Codec();
        const Result result = Apply(*codec, Direction::Decompress, garbage, Unpacked());
        ASSERT_TRUE(result.guardIntact) << round;
        if (result.code == 0)
        {
            EXPECT_LE(result.size, Unpacked());
        }
    }
}

TEST_P(HostileBlocks, CompressRespectsCapacity)
{
    auto codec = Codec();
    const Bytes source = FromWords(MakeWords(Kind::Random, GetParam().words, 16, 5));
    // Three bytes cannot hold the packed form of 240 or more random words in these codecs.
    const Result result = Apply(*codec, Direction::Compress, source, 3);
    EXPECT_NE(result.code, 0);
    EXPECT_TRUE(result.guardIntact);
    EXPECT_NE(codec->GetErrorText(result.code), "No error");
}

INSTANTIATE_TEST_SUITE_P(
    AllCodecs, HostileBlocks,
    ::testing::Values(HostileCase{"DEZ", {{"Columns", 40}, {"Rows", 6}}, 240, true},
                      HostileCase{"DEZ", {{"Columns", 40}, {"Rows", 6}, {"Parallel", true}}, 240, true},
                      HostileCase{"FixedBitsOfWord", {{"FixedBits", 8}, {"Columns", 42}, {"Rows", 6}}, 252, true},
                      HostileCase{"FixedBitsOfWord", {{"FixedBits", 12}, {"Columns", 41}, {"Rows", 6}}, 246, true},
                      HostileCase{"FixedBitsOfWord", {{"FixedBits", 16}, {"Columns", 41}, {"Rows", 6}}, 246, true},
                      HostileCase{"12bit", {}, 240, false}, HostileCase{"LZ4", {}, 240, false},
                      HostileCase{"Zlib", {}, 240, true}, HostileCase{"Uncompressed", {}, 240, false}));

struct CraftedDEZ
{
    const char* label;
    Bytes block;
    // In the table below, 4 goes with blocks that end too early and 6 with a literal run of zero
    // words.
    int code;
};

void PrintTo(const CraftedDEZ& c, std::ostream* os)
{
    *os << c.label;
}

class CraftedDEZBlocks : public ::testing::TestWithParam<CraftedDEZ>
{
};

TEST_P(CraftedDEZBlocks, AreRefused)
{
    auto codec = MakeCodec("DEZ", {{"Columns", 4}, {"Rows", 1}});
    // One row of four words needs exactly 8 bytes, so the refusal cannot come from a lack of room.
    const Result result = Apply(*codec, Direction::Decompress, GetParam().block, 8);
    EXPECT_EQ(result.code, GetParam().code) << codec->GetErrorText(result.code);
    // A refused call leaves the size at the capacity passed in, so callers must look at the code
    // before using it.
    EXPECT_EQ(result.size, 8u);
    EXPECT_TRUE(result.guardIntact);
    EXPECT_EQ(std::get<unsigned long long>(codec->GetParameters().at("Size")), 0u);
}

// LiteralRunCountBeyondBlock announces four words, 8 bytes, but 6 follow. UnterminatedNibbleRun
// supplies two differences of 1 and then ends without the closing half-byte 8.
INSTANTIATE_TEST_SUITE_P(Blocks, CraftedDEZBlocks,
                         ::testing::Values(CraftedDEZ{"Empty", {}, 4},
                                           CraftedDEZ{"LiteralWithoutWord", {1, 2, 3, 0x80, 0x10}, 4},
                                           CraftedDEZ{"LiteralRunWithoutCount", {1, 0x7F}, 4},
                                           CraftedDEZ{"LiteralRunOfZero", {0x7F, 0x00, 1, 2, 3, 4}, 6},
                                           CraftedDEZ{"LiteralRunCountBeyondBlock", {0x7F, 0x04, 1, 2, 3, 4, 5, 6}, 4},
                                           CraftedDEZ{"UnterminatedNibbleRun", {0x81, 0x11}, 4}));

// The run claims nine words, but the row needs two and both are present. Decoding stops there,
// having used 2 + 4 = 6 bytes.
TEST(DEZ, LiteralRunLongerThanTheBlockReadsOnlyWhatItNeeds)
{
    auto codec = MakeCodec("DEZ", {{"Columns", 2}, {"Rows", 1}});
    const Result result = Apply(*codec, Direction::Decompress, {0x7F, 0x09, 1, 0, 2, 0}, 4);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(ToWords(result.output), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(std::get<unsigned long long>(codec->GetParameters().at("Size")), 6u);
}

TEST(DEZ, CompressRefusesRowsBeyondTheSource)
{
    auto codec = MakeCodec("DEZ", {{"Columns", 4}, {"Rows", 3}});
    // Three rows of four words need 24 bytes; the source is one word short.
    const Result result = Apply(*codec, Direction::Compress, Bytes(22, 0), 100);
    EXPECT_NE(result.code, 0);
    EXPECT_EQ(result.size, 100u);
}

TEST(FixedBitsOfWord, RowsBeyondTheSourceAreRefused)
{
    // Without Columns a row is the whole block, so a second row would lie beyond it.
    auto codec = MakeCodec("FixedBitsOfWord", {{"FixedBits", 12}, {"Rows", 2}});
    for (Direction direction : {Direction::Compress, Direction::Decompress})
    {
        // 24 bytes hold 16 words of 12 bits, 32 bytes unpacked, so a capacity of 200 rules out
        // lack of room as the cause.
        const Result result = Apply(*codec, direction, Bytes(24, 1), 200);
        EXPECT_NE(result.code, 0);
        EXPECT_TRUE(result.guardIntact);
    }
}

} // namespace

} // namespace compression_hostile_input_test_file
