/*
 * Checks the summary of a buffer's layout: frame count, size, data type, kind of frame, vector
 * grid and mask. Each case fills a new buffer through a function and compares the summary field by
 * field. Apart from the frame count, the values describe the first frame, and a buffer without
 * frames gives zeros and an unknown type instead of a failure.
 */
#include "Tessera/BufferStructureInformation.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace buffer_structure_information_test_file {

using DataObjects::BufferStructureInformation;
using DataObjects::GetBufferStructureInformationForBuffer;

namespace {

// Holds a function rather than a finished buffer, so each case can create its own number and kind
// of frames in a buffer owned by the test.
struct LayoutCase
{
    std::string label;
    std::function<void(BufferApi::I_Buffer&)> fill;
    unsigned int frameCount;
    unsigned int sizeX, sizeY, sizeZ;
    BufferApi::E_DataType dataType;
    bool isImage, isVector, isVector3C;
    std::int32_t gridX, gridY, gridZ;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.label;
}

class BufferLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(BufferLayout, DescribesTheFirstFrame)
{
    const LayoutCase& c = GetParam();
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    c.fill(*buffer);

    const BufferStructureInformation info = GetBufferStructureInformationForBuffer(*buffer);
    // Counts all frames, while the sizes and the type below come from the first.
    EXPECT_EQ(info.frameCount, c.frameCount);
    EXPECT_EQ(info.sizeX, c.sizeX);
    EXPECT_EQ(info.sizeY, c.sizeY);
    EXPECT_EQ(info.sizeZ, c.sizeZ);
    EXPECT_EQ(info.dataType, c.dataType);
    EXPECT_EQ(info.isImage, c.isImage);
    EXPECT_EQ(info.isVector, c.isVector);
    EXPECT_EQ(info.isVector3C, c.isVector3C);
    EXPECT_EQ(info.gridX, c.gridX);
    EXPECT_EQ(info.gridY, c.gridY);
    EXPECT_EQ(info.gridZ, c.gridZ);
    // No case here creates a mask; the separate mask test covers the other answer.
    EXPECT_FALSE(info.hasMask);
    // Only the set readers fill these.
    EXPECT_TRUE(info.frameSizes.empty());
    EXPECT_TRUE(info.scalarScales.empty());
    EXPECT_TRUE(info.scalarNames.empty());
    EXPECT_TRUE(info.fileVersion.isNull());
    EXPECT_FALSE(info.readerFlag);
}

// The image case adds a second frame of another size and type, so values taken from the wrong
// frame would show: 8 x 6 x 2 words are expected, not 3 x 3 x 1 floats. A frame with three
// components sets both isVector and isVector3C, so isVector alone does not mean two components.
// Images have no vector grid and report 0 for it.
INSTANTIATE_TEST_SUITE_P(
    Frames, BufferLayout,
    ::testing::Values(
        LayoutCase{"image",
                   [](BufferApi::I_Buffer& b) {
                       b.CreateImageFrame(8, 6, 2, BufferApi::DT_WORD);
                       b.CreateImageFrame(3, 3, 1, BufferApi::DT_FLOAT);
                   },
                   2, 8, 6, 2, BufferApi::DT_WORD, true, false, false, 0, 0, 0},
        LayoutCase{"vector2C",
                   [](BufferApi::I_Buffer& b) {
                       b.CreateVectorFrame2C(5, 4, 1, 1, BufferApi::DT_FLOAT, 16, 12, 1);
                   },
                   1, 5, 4, 1, BufferApi::DT_FLOAT, false, true, false, 16, 12, 1},
        LayoutCase{"vector3C",
                   [](BufferApi::I_Buffer& b) {
                       b.CreateVectorFrame3C(5, 4, 3, 1, BufferApi::DT_FLOAT, 8, 8, 4);
                   },
                   1, 5, 4, 3, BufferApi::DT_FLOAT, false, true, true, 8, 8, 4},
        LayoutCase{"noFrames", [](BufferApi::I_Buffer&) {}, 0, 0, 0, 0, BufferApi::DT_UNKNOWN, false, false, false,
                   0, 0, 0}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.label; });

TEST(BufferLayoutMask, ReportsTheMaskOfTheFirstFrame)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    // A frame has no mask until one is created, so the call is made on the new frame before the
    // summary is taken.
    buffer->CreateImageFrame(4, 4, 1, BufferApi::DT_WORD)->CreateMask();
    EXPECT_TRUE(GetBufferStructureInformationForBuffer(*buffer).hasMask);
}

} // namespace

} // namespace buffer_structure_information_test_file
