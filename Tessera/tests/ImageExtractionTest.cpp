/*
 * Checks the functions that cut a two-dimensional image out of a volume along each axis, and the
 * one that reads a row of pixels as doubles. Volumes are numbered so that a value reveals the
 * voxel it came from; a table of cuts states the expected size and the voxel behind each pixel,
 * and one test compares them all. Further tests cover index limits, the scales of the result and
 * its independence from the volume. The cuts come back as type-erased images, so the tests cast
 * them to the concrete pixel type before reading pixels.
 */
#include "PixelTestSupport.h"

#include "Tessera/Attributes.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/ImageData.h"
#include "Tessera/ImageExtraction.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace image_extraction_test_file {

using DataObjects::Image;
using DataObjects::ImageVariant;
using DataObjects::ImageVolume;
using DataObjects::ImageVolumeVariant;
using Mv::LinearScale;

namespace {

// Voxel (x, y, z) holds x + 10 y + 100 z; voxel (1, 0, 1) is invalid.
ImageVolume<int> Numbered(unsigned int width, unsigned int height, unsigned int depth)
{
    // The numbering stays unique while width and height are at most 10: voxel (3, 2, 1) holds 3 +
    // 20 + 100 = 123, so a swapped axis changes the value.
    ImageVolume<int> volume(Math::Size3T<unsigned int>(width, height, depth), true);
    for (unsigned int z = 0; z < depth; ++z)
        for (unsigned int y = 0; y < height; ++y)
            for (unsigned int x = 0; x < width; ++x)
                volume.SetVoxel(x, y, z, int(x + 10 * y + 100 * z));
    // A volume of depth 1 has no plane 1, so it keeps all its voxels valid.
    if (depth > 1)
        volume.SetMaskValid(1, 0, 1, false);
    return volume;
}

using Extract = std::function<std::unique_ptr<ImageVariant>(const ImageVolumeVariant&, unsigned int)>;

// Describes a cut independently of the extraction code: what to call, at which index, and where
// each result pixel must come from.
struct CutCase
{
    const char* name;
    // The four extraction functions share one signature, so a single function type can hold any of
    // them.
    Extract extract;
    unsigned int index;
    // Result size and the voxel behind result pixel (i, j), given the volume's size.
    std::function<Math::Size2T<unsigned int>(const Math::Size3T<unsigned int>&)> size;
    std::function<Math::Point3T<unsigned int>(unsigned int, unsigned int)> voxel;
};

// Names the cut and its index in the output of a failing row.
void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.index;
}

class Cuts : public testing::TestWithParam<CutCase>
{
};

TEST_P(Cuts, EveryPixelAndValidityComesFromItsVoxel)
{
    const CutCase& c = GetParam();
    // The three dimensions differ, so a mixed-up axis shows in the result size. The second volume
    // has a single plane, which reduces the XZ and YZ cuts to one row and the ZY cut to one
    // column.
    for (const auto& size : {Math::Size3T<unsigned int>(4, 3, 2), Math::Size3T<unsigned int>(4, 3, 1)}) {
        const ImageVolume<int> volume = Numbered(size.width, size.height, size.depth);
        const std::unique_ptr<ImageVariant> cut = c.extract(volume, c.index);
        // The cast to a reference throws if the cut does not have the pixel type of the volume.
        auto& image = dynamic_cast<Image<int>&>(*cut);
        const auto expected = c.size(size);
        // Fatal, because the loops below read pixels up to the expected size.
        ASSERT_EQ(image.GetWidth(), expected.width) << "depth " << size.depth;
        ASSERT_EQ(image.GetHeight(), expected.height) << "depth " << size.depth;
        for (unsigned int j = 0; j < expected.height; ++j)
            for (unsigned int i = 0; i < expected.width; ++i) {
                const auto v = c.voxel(i, j);
                EXPECT_EQ(image.GetPixel(i, j), volume.GetVoxel(v)) << i << ',' << j;
                EXPECT_EQ(image.IsMaskValid(i, j), volume.IsMaskValid(v)) << i << ',' << j;
            }
    }
}

// The index of a row has to exist in both volumes, which is why XY is cut at 0 alone: plane 1 is
// missing at depth 1. The invalid voxel (1, 0, 1) is met by XZ at 0 in pixel (1, 1), by YZ at 1 in
// pixel (0, 1) and by ZY at 1 in pixel (1, 0). ZY is YZ with its axes exchanged, hence (j, i) in
// its voxel function.
INSTANTIATE_TEST_SUITE_P(
    ImageExtraction, Cuts,
    testing::Values(
        CutCase{"XY", DataObjects::ExtractXYImage, 0, [](auto s) { return Math::Size2T<unsigned int>(s.width, s.height); },
                [](unsigned int i, unsigned int j) { return Math::Point3T<unsigned int>(i, j, 0); }},
        CutCase{"XZ", DataObjects::ExtractXZImage, 0, [](auto s) { return Math::Size2T<unsigned int>(s.width, s.depth); },
                [](unsigned int i, unsigned int j) { return Math::Point3T<unsigned int>(i, 0, j); }},
        CutCase{"XZ", DataObjects::ExtractXZImage, 1, [](auto s) { return Math::Size2T<unsigned int>(s.width, s.depth); },
                [](unsigned int i, unsigned int j) { return Math::Point3T<unsigned int>(i, 1, j); }},
        CutCase{"YZ", DataObjects::ExtractYZImage, 1, [](auto s) { return Math::Size2T<unsigned int>(s.height, s.depth); },
                [](unsigned int i, unsigned int j) { return Math::Point3T<unsigned int>(1, i, j); }},
        CutCase{"YZ", DataObjects::ExtractYZImage, 2, [](auto s) { return Math::Size2T<unsigned int>(s.height, s.depth); },
                [](unsigned int i, unsigned int j) { return Math::Point3T<unsigned int>(2, i, j); }},
        CutCase{"ZY", DataObjects::ExtractZYImage, 1, [](auto s) { return Math::Size2T<unsigned int>(s.depth, s.height); },
                [](unsigned int i, unsigned int j) { return Math::Point3T<unsigned int>(1, j, i); }},
        CutCase{"ZY", DataObjects::ExtractZYImage, 2, [](auto s) { return Math::Size2T<unsigned int>(s.depth, s.height); },
                [](unsigned int i, unsigned int j) { return Math::Point3T<unsigned int>(2, j, i); }}));

TEST(ImageExtraction, NamedVoxelsOfTheSmallVolume)
{
    // Fixed positions back up the table: XZ at y = 1 has voxel (3, 1, 1), value 113, at pixel (3,
    // 1). YZ and ZY at x = 2 both show voxel (2, 2, 1), value 122, at the exchanged pixels (2, 1)
    // and (1, 2).
    const ImageVolume<int> volume = Numbered(4, 3, 2);
    const auto xz = DataObjects::ExtractXZImage(volume, 1);
    EXPECT_EQ(dynamic_cast<Image<int>&>(*xz).GetPixel(3, 1), volume.GetVoxel(3, 1, 1));
    const auto yz = DataObjects::ExtractYZImage(volume, 2);
    EXPECT_EQ(dynamic_cast<Image<int>&>(*yz).GetPixel(2, 1), volume.GetVoxel(2, 2, 1));
    const auto zy = DataObjects::ExtractZYImage(volume, 2);
    EXPECT_EQ(zy->GetWidth(), 2u);
    EXPECT_EQ(zy->GetHeight(), 3u);
    EXPECT_EQ(dynamic_cast<Image<int>&>(*zy).GetPixel(1, 2), volume.GetVoxel(2, 2, 1));
}

TEST(ImageExtraction, IndexPastTheVolumeIsOutOfRange)
{
    const ImageVolume<float> volume(Math::Size3T<unsigned int>(4, 3, 2), 1.0f, true);
    // Each index equals the size of the axis that is cut, the first value out of range. The loop
    // then repeats the call with the index one lower, the last valid plane, so the limit is pinned
    // from both sides.
    struct
    {
        Extract extract;
        unsigned int index;
        const char* message;
    } cases[] = {{DataObjects::ExtractXYImage, 2, "z plane index"},
                 {DataObjects::ExtractXZImage, 3, "y plane index"},
                 {DataObjects::ExtractYZImage, 4, "x plane index"},
                 {DataObjects::ExtractZYImage, 4, "x plane index"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>([&] { c.extract(volume, c.index); }), QString::fromLatin1(c.message));
        EXPECT_NO_THROW(c.extract(volume, c.index - 1)) << c.message;
    }
}

TEST(ImageExtraction, ZScaleSitsAtTheCut)
{
    ImageVolume<unsigned short> volume(Math::Size3T<unsigned int>(6, 5, 3), true);
    const LinearScale x(2.0, -1.0, QStringLiteral("mm"), QStringLiteral("X"));
    const LinearScale y(0.5, 10.0, QStringLiteral("um"), QStringLiteral("Y"));
    const LinearScale z(2.0, 1.0, QStringLiteral("m"), QStringLiteral("Z"));
    const LinearScale i(3.0, 0.0, QStringLiteral("counts"), QStringLiteral("I"));
    // The four scales differ in their values and units, so an exchanged axis cannot go unnoticed.
    volume.SetScaleX(x);
    volume.SetScaleY(y);
    volume.SetScaleZ(z);
    volume.SetScaleI(i);

    const auto xz = DataObjects::ExtractXZImage(volume, 4);
    EXPECT_EQ(xz->GetScaleX(), x);
    EXPECT_EQ(xz->GetScaleY(), z);
    // The axis that was cut away becomes the Z scale of the image, its offset moved to the cut: 10
    // + 4 * 0.5 = 12. Factor, unit and text stay.
    EXPECT_EQ(xz->GetScaleZ(), LinearScale(0.5, 12.0, QStringLiteral("um"), QStringLiteral("Y")));
    EXPECT_EQ(xz->GetScaleI(), i);

    const auto xy = DataObjects::ExtractXYImage(volume, 2);
    EXPECT_EQ(xy->GetScaleX(), x);
    EXPECT_EQ(xy->GetScaleY(), y);
    // The same rule for plane 2: 1 + 2 * 2 = 5.
    EXPECT_EQ(xy->GetScaleZ(), LinearScale(2.0, 5.0, QStringLiteral("m"), QStringLiteral("Z")));

    const auto yz = DataObjects::ExtractYZImage(volume, 3);
    EXPECT_EQ(yz->GetScaleX(), y);
    EXPECT_EQ(yz->GetScaleY(), z);
    // For x = 3 the offset becomes -1 + 3 * 2 = 5. The ZY cut shares this Z scale and exchanges
    // the other two.
    EXPECT_EQ(yz->GetScaleZ(), LinearScale(2.0, 5.0, QStringLiteral("mm"), QStringLiteral("X")));

    const auto zy = DataObjects::ExtractZYImage(volume, 3);
    EXPECT_EQ(zy->GetScaleX(), z);
    EXPECT_EQ(zy->GetScaleY(), y);
    EXPECT_EQ(zy->GetScaleZ(), yz->GetScaleZ());
    // The volume keeps its own scales.
    EXPECT_EQ(volume.GetScaleZ(), z);
}

TEST(ImageExtraction, CutsAreIndependentOfTheVolume)
{
    ImageVolume<double> volume(Math::Size3T<unsigned int>(3, 2, 2), 1.5, true);
    volume.GetAttributes().setAttributeValue("Kept", 4);
    // Both planes carry a field "s", with 2 in plane 1 and 1 in plane 0, so the XY cut of plane 1
    // can be seen to take the field of its own plane.
    volume.getPlane(1).GetScalarFields().Add(QStringLiteral("s"), 2.0f);
    volume.getPlane(0).GetScalarFields().Add(QStringLiteral("s"), 1.0f);

    std::vector<std::unique_ptr<ImageVariant>> cuts;
    cuts.push_back(DataObjects::ExtractXYImage(volume, 1));
    cuts.push_back(DataObjects::ExtractXZImage(volume, 0));
    cuts.push_back(DataObjects::ExtractYZImage(volume, 0));
    cuts.push_back(DataObjects::ExtractZYImage(volume, 0));
    for (const auto& cut : cuts) {
        EXPECT_EQ(cut->GetAttributes().attributeValue("Kept").template value<int>(), 4);
        auto& image = dynamic_cast<Image<double>&>(*cut);
        // Pixel, mask, scale and attribute of each cut are changed so that the checks on the
        // volume below would notice shared data.
        image.SetPixel(0, 0, 9.0);
        image.SetMaskValid(0, 0, false);
        image.GetScaleX().setFactor(7.0);
        image.GetAttributes().setAttributeValue("Kept", 5);
    }
    EXPECT_EQ(cuts[0]->GetScalarFields().GetNames(), QList<QString>{QStringLiteral("s")});
    EXPECT_EQ(CastScalarFieldTo<float>(*cuts[0]->GetScalarFields().Get(QStringLiteral("s"))).GetPixel(0, 0), 2.0f);
    // Cuts across the planes carry no scalar fields, yet their empty collection must already have
    // the size of the cut image.
    for (std::size_t k = 1; k < cuts.size(); ++k) {
        EXPECT_TRUE(cuts[k]->GetScalarFields().empty());
        EXPECT_EQ(cuts[k]->GetScalarFields().GetSizeOfScalarFields().width, cuts[k]->GetWidth());
        EXPECT_EQ(cuts[k]->GetScalarFields().GetSizeOfScalarFields().height, cuts[k]->GetHeight());
    }

    EXPECT_EQ(volume.GetVoxel(0, 0, 0), 1.5);
    // Voxel (0, 0, 1) is pixel (0, 0) of the XY cut, which was set to 9 and marked invalid above.
    EXPECT_EQ(volume.GetVoxel(0, 0, 1), 1.5);
    EXPECT_TRUE(volume.IsMaskValid(0, 0, 1));
    EXPECT_EQ(volume.GetScaleX().getFactor(), 1.0);
    EXPECT_EQ(volume.GetAttributes().attributeValue("Kept").template value<int>(), 4);

    // The other direction: changes of the volume must not reach a cut made earlier.
    volume.SetVoxel(0, 0, 1, -3.0);
    volume.GetScaleI().setOffset(8.0);
    EXPECT_EQ(dynamic_cast<Image<double>&>(*cuts[0]).GetPixel(1, 0), 1.5);
    EXPECT_EQ(cuts[0]->GetScaleI().getOffset(), 0.0);
}

TEST(ImageExtraction, ImageDataLine)
{
    DataObjects::ImageData<unsigned short> block(5, 2);
    for (unsigned int k = 0; k < 10; ++k)
        block[k] = static_cast<unsigned short>(k * 1000);
    EXPECT_EQ(DataObjects::getImageDataLine(block, 0), (std::vector<double>{0, 1000, 2000, 3000, 4000}));
    EXPECT_EQ(DataObjects::getImageDataLine(block, 1), (std::vector<double>{5000, 6000, 7000, 8000, 9000}));
    // A row index equal to the height yields an empty line and no exception, unlike the plane
    // indices of the cuts.
    EXPECT_TRUE(DataObjects::getImageDataLine(block, 2).empty());

    // The largest unsigned int has to arrive as 4294967295; a detour through a signed int would
    // lose it.
    const DataObjects::ImageData<unsigned int> large(2, 1, std::numeric_limits<unsigned int>::max());
    EXPECT_EQ(DataObjects::getImageDataLine(large, 0), (std::vector<double>{4294967295.0, 4294967295.0}));

    EXPECT_EQ(RaisedBy<RTE::Exception>([] { DataObjects::getImageDataLine(ForeignData(2), 0); }),
              QStringLiteral("Unsupported image data type"));
}

} // namespace

} // namespace image_extraction_test_file
