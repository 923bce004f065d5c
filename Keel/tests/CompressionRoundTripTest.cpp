#include "CodecTestSupport.h"

#include <ostream>

namespace compression_round_trip_test_file {

using namespace CodecTest;

namespace
{

struct RoundTripCase
{
    const char* codec;
    RTE::PluginParameters parameters;
    std::size_t words; // the source is words 16-bit words, plus oddByte trailing byte
    bool oddByte;
    unsigned bits; // the data keeps within this many bits
    const char* label;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.codec << "_" << c.label << "_" << c.words << (c.oddByte ? "_odd" : "");
}

std::vector<RoundTripCase> Cases()
{
    std::vector<RoundTripCase> cases;
    const std::size_t lengths[] = {0, 1, 2, 3, 5, 7, 254, 255, 256, 257, 1001, 4099};
    for (std::size_t words : lengths)
    {
        for (bool odd : {false, true})
        {
            cases.push_back({"Zlib", {}, words, odd, 16, "plain"});
            cases.push_back({"LZ4", {}, words, odd, 16, "plain"});
            cases.push_back({"Uncompressed", {}, words, odd, 16, "plain"});
        }
        cases.push_back({"12bit", {}, words, false, 12, "plain"});
        // Unpacking needs the row length: a packed row of 3 words reads like one of 4.
        const int columns = int(words);
        cases.push_back({"FixedBitsOfWord", {{"FixedBits", 16}, {"Columns", columns}}, words, false, 16, "16bits"});
        cases.push_back({"FixedBitsOfWord", {{"FixedBits", 12}, {"Columns", columns}}, words, false, 12, "12bits"});
        cases.push_back({"FixedBitsOfWord", {{"FixedBits", 8}, {"Columns", columns}}, words, false, 8, "8bits"});
        if (words == 0)
            continue; // DEZ has no geometry for an empty block
        cases.push_back({"DEZ", {}, words, false, 16, "serial"});
        cases.push_back({"DEZ", {{"Parallel", true}}, words, false, 16, "rowwise"});
        cases.push_back({"DEZ", {}, words, true, 16, "serial"});
    }
    return cases;
}

class CodecRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

void CheckRoundTrip(const RoundTripCase& c, Kind kind)
{
    SCOPED_TRACE(KindName(kind));
    auto codec = MakeCodec(c.codec, c.parameters);
    ASSERT_TRUE(codec);
    Bytes source = FromWords(MakeWords(kind, c.words, c.bits));
    if (c.oddByte)
        source.push_back(0x5A);

    const Result packed = Pack(*codec, source);
    ASSERT_EQ(packed.code, 0) << codec->GetErrorText(packed.code);
    ASSERT_TRUE(packed.guardIntact);
    ASSERT_LE(packed.size, codec->GetMaxCompressedSize(source.size()));

    // DEZ packs words only: a trailing odd byte is not part of the block.
    const std::size_t expectedSize = std::string(c.codec) == "DEZ" ? 2 * c.words : source.size();
    if (std::string(c.codec) == "DEZ")
        codec->SetParameters({{"Columns", int(c.words)}, {"Rows", 1}});
    const Result unpacked = Apply(*codec, Direction::Decompress, packed.output, expectedSize);
    ASSERT_EQ(unpacked.code, 0) << codec->GetErrorText(unpacked.code);
    EXPECT_TRUE(unpacked.guardIntact);
    ASSERT_EQ(unpacked.size, expectedSize);
    EXPECT_EQ(unpacked.output, Bytes(source.begin(), source.begin() + std::ptrdiff_t(expectedSize)));
    if (std::string(c.codec) == "DEZ")
    {
        const auto parameters = codec->GetParameters();
        EXPECT_EQ(std::get<unsigned long long>(parameters.at("Size")), packed.size);
    }
}

TEST_P(CodecRoundTrip, GivesBackTheSource)
{
    for (Kind kind : {Kind::Zeros, Kind::Smooth, Kind::Camera, Kind::Random, Kind::Extremes})
        CheckRoundTrip(GetParam(), kind);
}

INSTANTIATE_TEST_SUITE_P(AllCodecs, CodecRoundTrip, ::testing::ValuesIn(Cases()));

// Blocks of several rows, as buffer files and camera frames give them.
struct GeometryCase
{
    const char* codec;
    RTE::PluginParameters extra;
    int columns;
    int rows;
    unsigned bits;
};

void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.codec << "_" << c.columns << "x" << c.rows << "_" << c.bits << "bits";
    for (const auto& [key, value] : c.extra)
        *os << "_" << key;
}

class CodecRows : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(CodecRows, GiveBackEveryRow)
{
    const GeometryCase& c = GetParam();
    RTE::PluginParameters parameters = c.extra;
    parameters["Columns"] = c.columns;
    parameters["Rows"] = c.rows;
    auto codec = MakeCodec(c.codec, parameters);
    ASSERT_TRUE(codec);
    const Bytes source = FromWords(MakeWords(Kind::Camera, std::size_t(c.columns) * std::size_t(c.rows), c.bits, 11));

    const Result packed = Pack(*codec, source);
    ASSERT_EQ(packed.code, 0) << codec->GetErrorText(packed.code);
    ASSERT_TRUE(packed.guardIntact);
    const Result unpacked = Apply(*codec, Direction::Decompress, packed.output, source.size());
    ASSERT_EQ(unpacked.code, 0) << codec->GetErrorText(unpacked.code);
    EXPECT_TRUE(unpacked.guardIntact);
    EXPECT_EQ(unpacked.output, source);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, CodecRows,
    ::testing::Values(GeometryCase{"DEZ", {}, 1, 9, 16}, GeometryCase{"DEZ", {{"Parallel", true}}, 1, 9, 16},
                      GeometryCase{"DEZ", {}, 37, 21, 16}, GeometryCase{"DEZ", {{"Parallel", true}}, 37, 21, 16},
                      GeometryCase{"DEZ", {{"ParallelAuto", true}}, 64, 80, 16},
                      GeometryCase{"FixedBitsOfWord", {{"FixedBits", 8}}, 7, 5, 8},
                      GeometryCase{"FixedBitsOfWord", {{"FixedBits", 12}}, 7, 5, 12},
                      GeometryCase{"FixedBitsOfWord", {{"FixedBits", 12}}, 8, 3, 12},
                      GeometryCase{"FixedBitsOfWord", {{"FixedBits", 16}, {"FixedStart", 4}}, 5, 2, 16}));

} // namespace

} // namespace compression_round_trip_test_file
