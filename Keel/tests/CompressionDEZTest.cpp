/*
 * Checks the DEZ codec on rows of 16-bit words, first against fixed byte blocks and then against a
 * second, plainer packer that the random test compares with. A word is stored as a one-byte
 * difference to the word before it, as 0x80 plus the word in little-endian order, inside a 0x7F
 * run of counted literal words, or as a half-byte difference in a 0x81 run. Serial blocks carry
 * the previous word and the open literal count across rows, while row-wise blocks restart both.
 * After decoding, the codec's "Size" parameter tells how many block bytes were used.
 */
#include "CodecTestSupport.h"

#include <ostream>

namespace compression_dez_test_file {

using namespace CodecTest;

namespace
{

struct DEZVector
{
    const char* label;
    std::vector<std::uint16_t> words; // one row
    bool parallel;
    // Expected from the encoder and also fed to the decoder, so matching mistakes in the two
    // directions cannot cancel out.
    Bytes packed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DEZVector.
void PrintTo(const DEZVector& v, std::ostream* os)
{
    *os << v.label;
}

class DEZVectors : public ::testing::TestWithParam<DEZVector>
{
};

TEST_P(DEZVectors, PackToTheKnownBytesAndBack)
{
    const DEZVector& v = GetParam();
    auto codec = MakeCodec("DEZ", {{"Columns", int(v.words.size())}, {"Rows", 1}, {"Parallel", v.parallel}});
    ASSERT_TRUE(codec);
    const Result packed = Pack(*codec, FromWords(v.words));
    ASSERT_EQ(packed.code, 0);
    EXPECT_EQ(packed.output, v.packed);

    const Result unpacked = Apply(*codec, Direction::Decompress, v.packed, 2 * v.words.size());
    ASSERT_EQ(unpacked.code, 0);
    EXPECT_EQ(ToWords(unpacked.output), v.words);
    // The last call was a decode, so this is the count of packed bytes consumed, not the unpacked
    // size.
    EXPECT_EQ(std::get<unsigned long long>(codec->GetParameters().at("Size")), v.packed.size());
}

// The cases sit on the edges of the codes. Byte differences end at 126 either way, since 127, -128
// and -127 as bytes are 0x7F, 0x80 and 0x81, the codes themselves. Half-byte differences end at 7
// either way, because the half-byte 8 closes the run. In TenZeros the first nine differences form
// the run: eight fill four zero bytes, the ninth shares 0x08 with the closing 8, and the last word
// of the row follows as a plain 0x00.
INSTANTIATE_TEST_SUITE_P(
    Rows, DEZVectors,
    ::testing::Values(
        DEZVector{"TenZeros", std::vector<std::uint16_t>(10, 0), false, {0x81, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00}},
        DEZVector{"ThreeLiteralsStayAtBlockEnd",
                  {1000, 2000, 3000},
                  false,
                  {0x80, 0xE8, 0x03, 0x80, 0xD0, 0x07, 0x80, 0xB8, 0x0B}},
        DEZVector{
            "RowwiseEndsInLiteralRun", {1000, 2000, 3000}, true, {0x7F, 0x03, 0xE8, 0x03, 0xD0, 0x07, 0xB8, 0x0B}},
        DEZVector{"LiteralRunClosedByByte",
                  {1000, 2000, 3000, 3001},
                  false,
                  {0x7F, 0x03, 0xE8, 0x03, 0xD0, 0x07, 0xB8, 0x0B, 0x01}},
        DEZVector{"FirstWord126", {126}, false, {0x7E}}, DEZVector{"FirstWord127", {127}, false, {0x80, 0x7F, 0x00}},
        DEZVector{"Delta126IsByte", {0, 126}, false, {0x00, 0x7E}},
        DEZVector{"Delta127IsLiteral", {0, 127}, false, {0x00, 0x80, 0x7F, 0x00}},
        DEZVector{"DeltaMinus126IsByte", {200, 74}, false, {0x80, 0xC8, 0x00, 0x82}},
        DEZVector{"DeltaMinus127IsLiteral", {200, 73}, false, {0x80, 0xC8, 0x00, 0x80, 0x49, 0x00}},
        DEZVector{"SixSmallDeltasStayBytes", {1, 2, 3, 4, 5, 6, 7}, false, {1, 1, 1, 1, 1, 1, 1}},
        DEZVector{"EightSmallDeltasKeepTheOldestPlain",
                  {1, 2, 3, 4, 5, 6, 7, 8, 9},
                  false,
                  {0x01, 0x81, 0x11, 0x11, 0x11, 0x18, 0x01}},
        DEZVector{"SevenSmallDeltasWithSigns",
                  {7, 0, 3, 2, 9, 2, 2, 500},
                  false,
                  {0x81, 0x79, 0x3F, 0x79, 0x08, 0x80, 0xF4, 0x01}},
        DEZVector{"DeltaEightNeverInNibbles", {8, 16, 24, 32, 40, 48, 56, 64, 72}, false, {8, 8, 8, 8, 8, 8, 8, 8, 8}},
        DEZVector{"DeltaMinusEightNeverInNibbles",
                  {100, 92, 84, 76, 68, 60, 52, 44, 36},
                  false,
                  {0x64, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8}},
        DEZVector{
            "LastWordOfRowEndsTheRun", std::vector<std::uint16_t>(8, 5), false, {0x81, 0x50, 0x00, 0x00, 0x08, 0x00}},
        DEZVector{"RowwiseSingleColumnIsOneLiteral", {9}, true, {0x80, 0x09, 0x00}},
        DEZVector{"RowwiseLastLiteralAloneBecomesRun",
                  {0, 1, 1000},
                  true,
                  {0x80, 0x00, 0x00, 0x01, 0x7F, 0x01, 0xE8, 0x03}}));

// The run count is one byte, so 255 is the longest run. The first 255 words take 2 + 510 = 512
// bytes. The other 45 stay as single literals of 3 bytes, because no byte difference follows to
// close them into a run.
TEST(DEZ, LiteralRunsAreCappedAt255Words)
{
    std::vector<std::uint16_t> words(300);
    // Neighbours differ by 1000, or by -64536 where the value wraps at 65536, so no word fits a
    // byte difference.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(1000 * (i + 1));
    auto codec = MakeCodec("DEZ", {{"Columns", 300}, {"Rows", 1}});
    const Result packed = Pack(*codec, FromWords(words));
    ASSERT_EQ(packed.code, 0);
    ASSERT_EQ(packed.size, 512u + 45u * 3u);
    EXPECT_EQ(packed.output[0], 0x7F);
    EXPECT_EQ(packed.output[1], 0xFF);
    for (std::size_t i = 0; i < 45; ++i)
        EXPECT_EQ(packed.output[512 + 3 * i], 0x80) << i;
    const Result unpacked = Apply(*codec, Direction::Decompress, packed.output, 600);
    ASSERT_EQ(unpacked.code, 0);
    EXPECT_EQ(ToWords(unpacked.output), words);
}

// Serial layout carries the decoder state from row to row; the row-wise layout restarts every row.
TEST(DEZ, LayoutFollowsParallelAutoByRowCount)
{
    // These two row counts lie on either side of the switch: 63 rows pack serially, 64 row-wise.
    for (int rows : {63, 64})
    {
        SCOPED_TRACE(rows);
        std::vector<std::uint16_t> words;
        for (int r = 0; r < rows; ++r)
            words.insert(words.end(), {1000, 2000, 3000});
        const Bytes source = FromWords(words);
        auto serial = MakeCodec("DEZ", {{"Columns", 3}, {"Rows", rows}, {"Parallel", false}});
        auto rowwise = MakeCodec("DEZ", {{"Columns", 3}, {"Rows", rows}, {"Parallel", true}});
        // Parallel is set to the opposite of the expected layout, so the test passes only if
        // ParallelAuto overrides it.
        auto automatic =
            MakeCodec("DEZ", {{"Columns", 3}, {"Rows", rows}, {"ParallelAuto", true}, {"Parallel", rows < 64}});
        const Bytes expected = rows >= 64 ? Pack(*rowwise, source).output : Pack(*serial, source).output;
        // The comparison below proves something only if the layouts differ. For 63 rows serial
        // gives 189 single literals, 567 bytes, and row-wise gives 63 runs of 8 bytes, 504 in all.
        EXPECT_NE(Pack(*serial, source).output, Pack(*rowwise, source).output);
        EXPECT_EQ(Pack(*automatic, source).output, expected);
    }
}

TEST(DEZ, RowwiseBlockIsTheRowsPackedAlone)
{
    const std::vector<std::uint16_t> row1 = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 900, 901, 40000};
    // Starts with the word that ends row1. If the previous word were carried over, this would
    // become a zero difference instead of a literal.
    const std::vector<std::uint16_t> row2 = {40000, 12, 13, 14, 60000, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<std::uint16_t> both = row1;
    both.insert(both.end(), row2.begin(), row2.end());
    auto single = MakeCodec("DEZ", {{"Columns", 13}, {"Rows", 1}, {"Parallel", true}});
    Bytes expected = Pack(*single, FromWords(row1)).output;
    const Bytes second = Pack(*single, FromWords(row2)).output;
    expected.insert(expected.end(), second.begin(), second.end());

    auto codec = MakeCodec("DEZ", {{"Columns", 13}, {"Rows", 2}, {"Parallel", true}});
    EXPECT_EQ(Pack(*codec, FromWords(both)).output, expected);
}

TEST(DEZ, GeometryDefaults)
{
    // Columns and Rows 0: all whole words of the block are one row, a trailing odd byte is left out.
    auto codec = MakeCodec("DEZ");
    Bytes source = FromWords({1000, 2000, 3000});
    source.push_back(0x77);
    const Result packed = Pack(*codec, source);
    ASSERT_EQ(packed.code, 0);
    EXPECT_EQ(packed.output, (Bytes{0x80, 0xE8, 0x03, 0x80, 0xD0, 0x07, 0x80, 0xB8, 0x0B}));

    // Rows 0 decodes one row of Columns words.
    codec->SetParameters({{"Columns", 2}, {"Rows", 0}});
    const Result unpacked = Apply(*codec, Direction::Decompress, packed.output, 100);
    ASSERT_EQ(unpacked.code, 0);
    EXPECT_EQ(unpacked.size, 4u);
    EXPECT_EQ(ToWords(unpacked.output), (std::vector<std::uint16_t>{1000, 2000}));
    // Two literals of 3 bytes were read; the third one stays unread in the block.
    EXPECT_EQ(std::get<unsigned long long>(codec->GetParameters().at("Size")), 6u);
}

TEST(DEZ, MissingGeometryCodes)
{
    auto codec = MakeCodec("DEZ", {{"Columns", 0}});
    // An arbitrary marker that shows whether a refused call writes to the size.
    std::size_t size = 77;
    std::uint8_t out[16] = {};
    const std::uint8_t in[2] = {0, 0};
    EXPECT_EQ(codec->Decompress(in, 2, out, &size), 2);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(codec->GetErrorText(2), "Number of columns missing.");

    // An empty source with Columns 0 offers no words from which a row length could be taken.
    EXPECT_EQ(codec->Compress(in, 0, out, &size), 3);
    EXPECT_EQ(size, 77u);
    // One word does not fill a row of four columns, so Rows 0 yields no row to pack.
    codec->SetParameters({{"Columns", 4}, {"Rows", 0}});
    EXPECT_EQ(codec->Compress(in, 2, out, &size), 3);
    EXPECT_EQ(codec->GetErrorText(3), "Number of columns or number of rows missing.");
    // A negative count is refused with the same code as a missing one.
    codec->SetParameters({{"Columns", -4}, {"Rows", 1}});
    EXPECT_EQ(codec->Compress(in, 2, out, &size), 3);
}

TEST(DEZ, ParametersReportOnlyThePackedSize)
{
    // The "Size" passed in is not kept: it reads 0 until a call has processed a block.
    auto codec = MakeCodec("DEZ", {{"Columns", 5}, {"Rows", 2}, {"Parallel", true}, {"Size", 9ULL}});
    const RTE::PluginParameters parameters = codec->GetParameters();
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(std::get<unsigned long long>(parameters.at("Size")), 0u);
}

// A transcription of the packing rules written for clarity, not speed: byte vectors and explicit rewrites.
Bytes ReferencePack(const std::vector<std::uint16_t>& words, std::size_t columns, bool rowwise)
{
    Bytes out;
    // Both values live outside the row loop, so in the serial layout a difference or a literal run
    // can reach across a row end.
    int p = 0;
    int literals = 0;
    auto literal = [&](int w)
    {
        out.push_back(0x80);
        out.push_back(std::uint8_t(w & 0xFF));
        out.push_back(std::uint8_t(w >> 8));
    };
    auto literalRun = [&](int count)
    {
        // The literals are the last 3 * count bytes of the output. They are copied first because
        // the run is written over the same place; the copy loop then skips each 0x80 marker.
        Bytes tail(out.end() - 3 * count, out.end());
        out.resize(out.size() - 3 * std::size_t(count));
        out.push_back(0x7F);
        out.push_back(std::uint8_t(count));
        for (int i = 0; i < count; ++i)
        {
            out.push_back(tail[3 * std::size_t(i) + 1]);
            out.push_back(tail[3 * std::size_t(i) + 2]);
        }
    };
    auto nibbleRun = [&](int count)
    {
        // The closing 8 takes half of the last byte, so the run needs an odd number of
        // differences. With 8 of them m is 7, and the oldest stays in front as a plain byte.
        const int m = count % 2 ? count : count - 1;
        Bytes deltas(out.end() - m, out.end());
        out.resize(out.size() - std::size_t(m));
        out.push_back(0x81);
        // The mask keeps the low four bits of the two's complement value: 7 and -7 become 0x79, 3
        // and -1 become 0x3F.
        for (int i = 0; i + 1 < m; i += 2)
            out.push_back(std::uint8_t((deltas[std::size_t(i)] & 0xF) << 4 | (deltas[std::size_t(i) + 1] & 0xF)));
        out.push_back(std::uint8_t((deltas[std::size_t(m) - 1] & 0xF) << 4 | 8));
    };
    const std::size_t rows = words.size() / columns;
    for (std::size_t r = 0; r < rows; ++r)
    {
        std::size_t j = 0;
        if (rowwise)
        {
            p = words[r * columns];
            literal(p);
            // The opening literal counts towards a run, so 1000, 2000, 3000 in one row ends as a
            // single run of three.
            literals = 1;
            j = 1;
        }
        int small = 0;
        for (; j < columns; ++j)
        {
            const int w = words[r * columns + j];
            const bool last = j == columns - 1;
            const int d = w - p;
            // The last word of a row is never counted as small, so a half-byte run is always
            // closed inside its row.
            if (d >= -7 && d <= 7 && !last)
                ++small;
            else
            {
                // Must come before the current word is written, since nibbleRun takes its
                // differences from the end of the output. Seven bytes shrink to five here; six
                // small differences stay as they are.
                if (small >= 7)
                    nibbleRun(small);
                small = 0;
            }
            if (d >= -126 && d <= 126)
            {
                // Three literals shrink from 9 bytes to 8, while two would take 6 either way. The
                // rewrite has to precede the new byte, or the literals would no longer be at the
                // end.
                if (literals >= 3)
                    literalRun(literals);
                out.push_back(std::uint8_t(std::int8_t(d)));
                literals = 0;
            }
            else
            {
                literal(w);
                ++literals;
                // Row-wise, a literal in last place closes the run even when it stands alone,
                // giving 0x7F 0x01 and the word.
                if (literals == 255 || (rowwise && last))
                {
                    literalRun(literals);
                    literals = 0;
                }
            }
            p = w;
        }
    }
    return out;
}

// Rows mixing flat stretches, small noise, medium steps and long noisy runs, so that every code and
// every rewrite meets every other at row ends.
std::vector<std::uint16_t> RandomRows(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint16_t> words(count);
    // The results of uniform_int_distribution differ between standard libraries, so these words
    // suit a comparison with ReferencePack but not with stored bytes. Lengths up to 400 can pass
    // the 255-word cap, and 130 crosses the byte limit of 126.
    std::uniform_int_distribution<int> mode(0, 4), length(1, 400), small(-7, 7), medium(-130, 130);
    std::size_t i = 0;
    int value = 30000;
    while (i < count)
    {
        const int m = mode(random);
        for (int k = length(random); k > 0 && i < count; --k, ++i)
        {
            switch (m)
            {
            case 0:
                break;
            case 1:
                value += small(random);
                break;
            case 2:
                value += medium(random);
                break;
            case 3:
                value = int(random() & 0xFFFF);
                break;
            default:
                // Steps of 8 lie just outside the half-byte range, so they must stay byte
                // differences.
                value += (k % 2 ? 8 : -8);
                break;
            }
            // Wrapping keeps the value a valid word and also makes differences close to the full
            // 16-bit range.
            value &= 0xFFFF;
            words[i] = std::uint16_t(value);
        }
    }
    return words;
}

TEST(DEZ, LongRandomRowsMatchTheReferencePacking)
{
    // A serial row needs 8 columns for a half-byte run, seven small differences plus the last
    // word, so 7 and 8 straddle that limit, as 255 and 256 do the literal cap.
    const std::size_t columnsTable[] = {1, 2, 7, 8, 255, 256, 1000, 20000};
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        for (std::size_t columns : columnsTable)
        {
            for (bool rowwise : {false, true})
            {
                SCOPED_TRACE(::testing::Message()
                             << "seed " << seed << " columns " << columns << " rowwise " << rowwise);
                const std::size_t rows = std::max<std::size_t>(1, 40000 / columns);
                const auto words = RandomRows(rows * columns, seed);
                auto codec = MakeCodec("DEZ", {{"Columns", int(columns)}, {"Rows", int(rows)}, {"Parallel", rowwise}});
                const Result packed = Pack(*codec, FromWords(words));
                ASSERT_EQ(packed.code, 0);
                ASSERT_TRUE(packed.guardIntact);
                ASSERT_EQ(packed.output, ReferencePack(words, columns, rowwise));

                const Result unpacked = Apply(*codec, Direction::Decompress, packed.output, 2 * words.size());
                ASSERT_EQ(unpacked.code, 0);
                ASSERT_EQ(ToWords(unpacked.output), words);
                EXPECT_EQ(std::get<unsigned long long>(codec->GetParameters().at("Size")), packed.size);
            }
        }
    }
}

} // namespace

} // namespace compression_dez_test_file
