#include "Keel/Exception.h"
#include "Stratum/Buffer2File.IM7/IM7Layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace im7_file_source_test_file {

using BufferApi::IM7::FileSource;

namespace {

// Bytes that tell their own offset apart from its neighbours'.
std::vector<std::uint8_t> Pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t((i * 131 + i / 251) & 0xFF);
    return bytes;
}

constexpr std::size_t FileBytes = 300000;

// A file of FileBytes pattern bytes on a descriptor, or a stream on memory without one.
struct Source
{
    explicit Source(bool onMemory) : bytes(Pattern(FileBytes))
    {
        if (onMemory) {
            file = ::fmemopen(bytes.data(), bytes.size(), "rb");
        } else {
            file = std::tmpfile();
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::rewind(file);
        }
    }
    ~Source() { std::fclose(file); }
    std::vector<std::uint8_t> bytes;
    FILE* file;
};

// One read: where it starts, and the sizes of its pieces (one piece for Read).
struct Step
{
    std::uint64_t at;
    std::vector<std::size_t> pieces;
    bool gathered;
};

} // namespace

// On a descriptor (false) or on memory (true).
class FileSourceReads : public ::testing::TestWithParam<bool>
{
};

// Reads that the window serves whole, in part and not at all, small and large, alone and in
// pieces, give the file's bytes and leave the source behind them.
TEST_P(FileSourceReads, GiveTheBytesOfTheFile)
{
    Source source(GetParam());
    FileSource file(source.file);
    EXPECT_EQ(file.Size(), FileBytes);
    const Step steps[] = {
        {0, {256}, false},
        {256, {8192, 8192, 4096}, true},
        {65526, {10, 1}, true},
        {65000, {1000}, false},
        {65536 - 3, {7}, false},
        {70000, {40000}, false},
        {1000, {100, 70000, 5}, true},
        {131072, {16383}, false},
        {FileBytes - 10, {10}, false},
        {FileBytes - 300, {100, 0, 200}, true},
        {5, {1}, false},
    };
    for (const Step& step : steps) {
        file.Seek(step.at);
        std::vector<std::vector<std::uint8_t>> out;
        std::vector<FileSource::Piece> pieces;
        for (const std::size_t count : step.pieces)
            out.emplace_back(count, 0xEE);
        for (auto& piece : out)
            pieces.push_back({piece.data(), piece.size()});
        if (step.gathered)
            file.ReadPieces(pieces);
        else
            file.Read(pieces[0].destination, pieces[0].count);
        std::uint64_t at = step.at;
        for (const auto& piece : out) {
            EXPECT_TRUE(std::equal(piece.begin(), piece.end(), source.bytes.begin() + std::ptrdiff_t(at)))
                << "read of " << piece.size() << " bytes at " << at;
            at += piece.size();
        }
        EXPECT_EQ(file.Position(), at);
    }
    std::uint8_t byte = 0;
    ASSERT_TRUE(file.ReadAt(FileBytes - 1, &byte, 1));
    EXPECT_EQ(byte, source.bytes.back());
    EXPECT_FALSE(file.ReadAt(FileBytes - 1, &byte, 2));
}

// Reads past the end, also the end that EndBefore sets, get what is there and refuse the rest.
TEST_P(FileSourceReads, StopAtTheEnd)
{
    Source source(GetParam());
    FileSource file(source.file);
    file.EndBefore(256);
    std::vector<std::uint8_t> out(600);
    file.Seek(FileBytes - 556);
    EXPECT_EQ(file.ReadSome(out.data(), out.size()), 300u);
    EXPECT_EQ(file.Remaining(), 0u);
    file.Seek(FileBytes - 556);
    EXPECT_THROW(file.Read(out.data(), 301), RTE::VerificationFailed);
    file.Seek(FileBytes - 70556);
    std::vector<std::uint8_t> large(70000), rest(301);
    EXPECT_THROW(file.ReadPieces({{large.data(), large.size()}, {rest.data(), rest.size()}}), RTE::VerificationFailed);
    EXPECT_FALSE(file.ReadAt(FileBytes - 256, out.data(), 1));
    // A skip from a position near the last one does not come round to the start.
    file.Seek(UINT64_MAX - 5);
    file.Skip(100);
    EXPECT_EQ(file.ReadSome(out.data(), 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, FileSourceReads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnMemory" : "OnADescriptor";
                         });

} // namespace im7_file_source_test_file
