/*
 * Checks that AllValuesValid reports one invalid element wherever it sits in a mask, image, volume
 * or buffer, and that containers without elements count as valid.
 */
#include "Tessera/AllValuesValid.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/LazyMask.h"
#include "Tessera/Mask.h"
#include "Tessera/RGBImage.h"
#include "Tessera/RGBImageBuffer.h"

#include <gtest/gtest.h>

#include <memory>

namespace all_values_valid_test_file {

using namespace DataObjects;

namespace {

TEST(AllValuesValid, MasksCountAnyNonzeroByteAsValid)
{
    EXPECT_TRUE(AllValuesValid(Mask(0, 0)));
    // Validity is "not zero", so 1, 7 and 255 must count alike.
    unsigned char bytes[] = {255, 1, 7, 255};
    const Mask view(reinterpret_cast<bool*>(bytes), 2, 2, false);
    EXPECT_TRUE(AllValuesValid(view));
    // The mask looks at this array without copying it, so the change shows through the view.
    bytes[3] = 0;
    EXPECT_FALSE(AllValuesValid(view));
}

TEST(AllValuesValid, UntouchedLazyMaskIsSpawnedValid)
{
    Image<float> image(2, 2, true);
    image.ReplaceMaskStrategy(std::make_unique<LazyMask>(2, 2, true));
    // Guards the premise: the call below must be what creates the mask.
    ASSERT_FALSE(image.IsMaskSpawned());
    EXPECT_TRUE(AllValuesValid(image));
    EXPECT_TRUE(image.IsMaskSpawned());
}

TEST(AllValuesValid, VolumeWithOneInvalidElementInItsLastPlaneIsNot)
{
    ImageVolume<unsigned short> volume(3, 2, 3, true);
    EXPECT_TRUE(AllValuesValid(volume));
    // The last element of a 3 x 2 x 3 volume, which a loop ending one step early would miss.
    volume.SetMaskValid(2, 1, 2, false);
    EXPECT_FALSE(AllValuesValid(volume));
}

TEST(AllValuesValid, RGBImageUsesItsMask)
{
    RGBImage image(2, 1, Rgb16(), true);
    EXPECT_TRUE(AllValuesValid(image));
    image.SetMaskValid(1, 0, false);
    EXPECT_FALSE(AllValuesValid(image));
}

TEST(AllValuesValid, BuffersWalkEveryFrame)
{
    ImageBuffer<float> images(2, 2, 2, 3, true);
    EXPECT_TRUE(AllValuesValid(images));
    images.getFrame(2).SetMaskValid(1, 1, 1, false);
    // The cast selects the call for the type-independent base.
    EXPECT_FALSE(AllValuesValid(static_cast<const ImageBufferVariant&>(images)));

    RGBImageBuffer colour(2, 2, 2, Rgb16(), true);
    EXPECT_TRUE(AllValuesValid(colour));
    EXPECT_TRUE(AllValuesValid(RGBImageBuffer()));
    colour.getFrame(1).SetMaskValid(0, 1, false);
    EXPECT_FALSE(AllValuesValid(colour));
}
} // namespace

} // namespace all_values_valid_test_file
