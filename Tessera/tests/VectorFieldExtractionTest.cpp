/*
 * Cuts XY, XZ and YZ planes out of a vector volume and checks that vectors, grids, scales, flags
 * and attributes land on the right axes. The test volume stores its own coordinates in every
 * vector, so a swapped axis or wrong index shows directly in the values. Extents 3, 4 and 5 all
 * differ for the same reason. Slices own their data, keep the attributes and drop scalar fields;
 * the fixed coordinate survives as the offset of the slice's Z scale.
 */
#include "PixelTestSupport.h"

#include "Tessera/Attributes.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorFieldExtraction.h"

#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace vector_field_extraction_test_file {

using DataObjects::ExtractXYPlane;
using DataObjects::ExtractXZPlane;
using DataObjects::ExtractYZPlane;
using DataObjects::VectorField;
using DataObjects::VectorVolume;
using Mv::LinearScale;
using Vec = Math::Vector3T<float>;

namespace {

const Vec zero(0.0f, 0.0f, 0.0f);

// The vector that names its volume position.
Vec At(unsigned int x, unsigned int y, unsigned int z)
{
    return Vec(float(x), float(y), float(z));
}

// 3 wide, 4 high, 5 deep, every vector naming its position; distinct scales, an
// attribute and a scalar field.
VectorVolume Volume(unsigned int gridX, unsigned int gridY, unsigned int gridZ, unsigned int choices = 1)
{
    VectorVolume volume(3, 4, 5, gridX, gridY, gridZ, true, choices);
    for (unsigned int z = 0; z < 5; ++z)
        for (unsigned int y = 0; y < 4; ++y)
            for (unsigned int x = 0; x < 3; ++x)
                volume.SetVector(x, y, z, At(x, y, z));
    volume.SetScaleX(LinearScale(0.5, 1.0, "mm", "x"));
    volume.SetScaleY(LinearScale(0.25, 10.0, "mm", "y"));
    volume.SetScaleZ(LinearScale(2.0, 0.0, "mm", "z"));
    volume.SetScaleI(LinearScale(3.0, 0.0, "m/s", "v"));
    volume.GetAttributes().setAttributeValue("Run", 4);
    // Added to every plane so that the tests can tell that extraction leaves scalar fields out.
    for (unsigned int z = 0; z < 5; ++z)
        volume.getPlane(z).GetScalarFields().Add(QStringLiteral("peak"));
    return volume;
}

TEST(VectorFieldExtraction, XZSliceAtARow)
{
    const VectorVolume volume = Volume(8, 8, 16);
    // Slice coordinates (a, b) stand for volume x and z, with y fixed at 1. Grid Y of the slice is
    // therefore the volume's grid Z, 16.
    const VectorField slice = ExtractXZPlane(volume, 1);
    ASSERT_EQ(slice.GetWidth(), 3u);
    ASSERT_EQ(slice.GetHeight(), 5u);
    EXPECT_EQ(slice.GetGridX(), 8u);
    EXPECT_EQ(slice.GetGridY(), 16u);
    EXPECT_TRUE(slice.HasVz());
    EXPECT_TRUE(slice.HasOwnerShip());
    for (unsigned int b = 0; b < 5; ++b)
        for (unsigned int a = 0; a < 3; ++a)
            EXPECT_EQ(slice.GetVector(a, b), At(a, 1, b)) << a << ' ' << b;
    EXPECT_EQ(slice.GetScaleX(), volume.GetScaleX());
    EXPECT_EQ(slice.GetScaleY(), volume.GetScaleZ());
    // The slice's Z scale is the volume's Y scale moved to row 1: position 1 x 8 gives 0.25 x 8 +
    // 10 = 12 as the new offset, while factor, unit and description stay.
    EXPECT_EQ(slice.GetScaleZ(), LinearScale(0.25, volume.GetScaleY().getScaled(8.0), "mm", "y"));
    EXPECT_EQ(slice.GetScaleZ().getOffset(), 12.0);
    EXPECT_EQ(slice.GetScaleI(), volume.GetScaleI());
    EXPECT_EQ(slice.GetAttributes().attributeValue("Run").value<int>(), 4);
    EXPECT_EQ(slice.GetScalarFields().GetCount(), 0u);
}

TEST(VectorFieldExtraction, YZSliceAtAColumn)
{
    const VectorVolume volume = Volume(8, 4, 16);
    // Here (a, b) stand for volume y and z, so the slice is 4 wide and 5 high, and its grid X is
    // the volume's grid Y, 4.
    const VectorField slice = ExtractYZPlane(volume, 2);
    ASSERT_EQ(slice.GetWidth(), 4u);
    ASSERT_EQ(slice.GetHeight(), 5u);
    EXPECT_EQ(slice.GetGridX(), 4u);
    EXPECT_EQ(slice.GetGridY(), 16u);
    for (unsigned int b = 0; b < 5; ++b)
        for (unsigned int a = 0; a < 4; ++a)
            EXPECT_EQ(slice.GetVector(a, b), At(2, a, b)) << a << ' ' << b;
    EXPECT_EQ(slice.GetScaleX(), volume.GetScaleY());
    EXPECT_EQ(slice.GetScaleY(), volume.GetScaleZ());
    // Scale X applied to column 2 at grid 8.
    EXPECT_EQ(slice.GetScaleZ(), LinearScale(0.5, 9.0, "mm", "x"));
    EXPECT_EQ(slice.GetScaleI(), volume.GetScaleI());
    EXPECT_EQ(slice.GetAttributes().attributeValue("Run").value<int>(), 4);
    EXPECT_EQ(slice.GetScalarFields().GetCount(), 0u);
}

TEST(VectorFieldExtraction, XYPlaneIsACopyWithoutScalarFields)
{
    VectorVolume volume = Volume(8, 8, 16, 4);
    // Setting a vector at a choice also makes that choice active: GetVector returns the 7s below,
    // while choice 0 still holds the original position vector.
    volume.SetVectorAtChoice(1, 2, 3, DataObjects::CHOICE_2, Vec(7.0f, 7.0f, 7.0f));
    volume.SetVectorWithProcessingFlag(0, 1, 3, DataObjects::PROCESSING_FLAG_2, Vec(5.0f, 5.0f, 5.0f));
    volume.SetMaskValid(2, 3, 3, false);
    volume.SetEnabled(2, 0, 3, false);

    VectorField plane = ExtractXYPlane(volume, 3);
    ASSERT_EQ(plane.GetWidth(), 3u);
    ASSERT_EQ(plane.GetHeight(), 4u);
    EXPECT_EQ(plane.GetChoicesCount(), 4u);
    EXPECT_EQ(plane.GetVector(1, 2), Vec(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(plane.GetVectorAtChoice(1, 2, DataObjects::CHOICE_0), At(1, 2, 3));
    EXPECT_EQ(plane.GetProcessingFlag(0, 1), DataObjects::PROCESSING_FLAG_2);
    EXPECT_FALSE(plane.IsMaskValid(2, 3));
    EXPECT_FALSE(plane.IsEnabled(2, 0));
    EXPECT_EQ(plane.GetScalarFields().GetCount(), 0u);
    // The scalar field is left out of the extracted plane without being removed from the source.
    EXPECT_EQ(volume.getPlane(3).GetScalarFields().GetCount(), 1u);
    EXPECT_EQ(plane.GetAttributes().attributeValue("Run").value<int>(), 4);
    // Scale Z keeps factor, unit and description and moves to the plane's depth 3 x 16.
    EXPECT_EQ(plane.GetScaleZ(), LinearScale(2.0, 96.0, "mm", "z"));
    EXPECT_EQ(plane.GetScaleX(), volume.GetScaleX());

    // The plane owns everything it holds.
    plane.SetVector(1, 2, zero);
    plane.SetScaleX(LinearScale(9.0));
    plane.GetAttributes().setAttributeValue("Run", 5);
    EXPECT_EQ(volume.GetVector(1, 2, 3), Vec(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(volume.GetScaleX().getFactor(), 0.5);
    EXPECT_EQ(volume.GetAttributes().attributeValue("Run").value<int>(), 4);
}

TEST(VectorFieldExtraction, FlagsOfAFourChoiceVolume)
{
    VectorVolume volume = Volume(8, 8, 16, 4);
    // Fills the four choices at (1, 1, 3) with vectors that name their choice; the flagged vector
    // set next then becomes the current one.
    for (unsigned int c = 0; c < 4; ++c)
        volume.SetVectorAtChoice(1, 1, 3, static_cast<DataObjects::tChoice>(c), Vec(float(c), 0.0f, 0.0f));
    volume.SetVectorWithProcessingFlag(1, 1, 3, DataObjects::PROCESSING_FLAG_1, Vec(8.0f, 8.0f, 8.0f));
    // The positions altered here lie in row 1, so they appear in the slice at (x, z): (2, 0) and
    // (0, 4).
    volume.SetVectorAtChoice(2, 1, 0, DataObjects::CHOICE_2, Vec(6.0f, 6.0f, 6.0f));
    volume.SetEnabled(2, 1, 0, false);
    volume.SetVectorAtChoice(0, 1, 4, DataObjects::CHOICE_1, Vec(4.0f, 4.0f, 4.0f));
    volume.SetMaskValid(0, 1, 4, false);

    const VectorField slice = ExtractXZPlane(volume, 1);
    EXPECT_EQ(slice.GetChoicesCount(), 4u);
    // An XZ slice does not carry the processing flag over. The processed vector (8, 8, 8) appears
    // as choice 3 instead and is active, with choices 0 to 2 unchanged, which is why the loop
    // stops before 3. The XY plane, in contrast, keeps its flag.
    EXPECT_EQ(slice.GetActiveChoice(1, 3), DataObjects::CHOICE_3);
    EXPECT_EQ(slice.GetProcessingFlag(1, 3), DataObjects::NO_PROCESSING_FLAG);
    EXPECT_EQ(slice.GetVector(1, 3), Vec(8.0f, 8.0f, 8.0f));
    for (unsigned int c = 0; c < 3; ++c)
        EXPECT_EQ(slice.GetVectorAtChoice(1, 3, static_cast<DataObjects::tChoice>(c)), Vec(float(c), 0.0f, 0.0f));
    // Disabled in a multi-choice volume: the vectors stay, with the volume's active choice.
    EXPECT_FALSE(slice.IsEnabled(2, 0));
    EXPECT_EQ(slice.GetActiveChoice(2, 0), volume.GetActiveChoice(2, 1, 0));
    EXPECT_EQ(slice.GetVectorAtChoice(2, 0, DataObjects::CHOICE_2), Vec(6.0f, 6.0f, 6.0f));
    // An invalid mask does not reset the position: the active choice and its vector are still
    // transferred.
    EXPECT_EQ(slice.GetActiveChoice(0, 4), DataObjects::CHOICE_1);
    EXPECT_EQ(slice.GetVector(0, 4), Vec(4.0f, 4.0f, 4.0f));
    EXPECT_FALSE(slice.IsMaskValid(0, 4));
    EXPECT_TRUE(slice.IsMaskValid(1, 3));
}

TEST(VectorFieldExtraction, DisabledPositionOfAOneChoiceVolume)
{
    VectorVolume volume = Volume(8, 8, 16);
    volume.getPlane(2).GetVectorFieldData().SetVector(1, 3, Vec(3.0f, 3.0f, 3.0f));
    // The index is y times width plus x, so 3 x 3 + 1 addresses (1, 3). Writing the flag directly
    // leaves the vector (3, 3, 3) in storage, so the zero expected in the slice must come from the
    // extraction.
    volume.getPlane(2).GetEnabledRawPointer()[3 * 3 + 1] = false;
    volume.SetMaskValid(1, 3, 2, false);
    // This lies in column 0, outside the extracted column 1. The slice must therefore stay valid
    // at (3, 4), which would fail if the mask were read from the wrong column.
    volume.SetMaskValid(0, 3, 4, false);

    const VectorField slice = ExtractYZPlane(volume, 1);
    // Volume position (1, 3, 2) becomes (3, 2) in the YZ slice. With one choice a disabled
    // position yields a zero vector, unlike the multi-choice case above, and its invalid mask is
    // still copied.
    EXPECT_FALSE(slice.IsEnabled(3, 2));
    EXPECT_EQ(slice.GetVector(3, 2), zero);
    EXPECT_FALSE(slice.IsMaskValid(3, 2));
    EXPECT_TRUE(slice.IsEnabled(3, 4));
    EXPECT_TRUE(slice.IsMaskValid(3, 4));
    EXPECT_EQ(slice.GetVector(3, 4), At(1, 3, 4));
}

TEST(VectorFieldExtraction, IndexOutsideTheVolume)
{
    const VectorVolume volume = Volume(8, 8, 16);
    // Each index equals the extent along its axis, 5, 4 and 3, and so is the first one out of
    // range. The message names the axis that was exceeded.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[&] { ExtractXYPlane(volume, 5); }, "z plane index"},
        {[&] { ExtractXZPlane(volume, 4); }, "y plane index"},
        {[&] { ExtractYZPlane(volume, 3); }, "x plane index"},
    };
    for (const auto& [extract, message] : cases)
        EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>(extract), message);
    // The last valid index along each axis must work. All three slices are read at the same volume
    // corner (2, 3, 4), reached through different slice coordinates.
    EXPECT_EQ(ExtractXYPlane(volume, 4).GetVector(2, 3), At(2, 3, 4));
    EXPECT_EQ(ExtractXZPlane(volume, 3).GetVector(2, 4), At(2, 3, 4));
    EXPECT_EQ(ExtractYZPlane(volume, 2).GetVector(3, 4), At(2, 3, 4));
}

} // namespace

} // namespace vector_field_extraction_test_file
