/*
 * Checks volumes built from a stack of vector planes: construction, grid rules, copying, moving,
 * coordinates and arithmetic. The planes of a volume share their scales and attributes, so a
 * change through one plane or through the volume is seen by the others, while a copy gets a set of
 * its own. Operations that can fail are expected to check the planes before they write, and the
 * tests prove this with a first plane that fits and a later one that does not.
 */
#include "PixelTestSupport.h"

#include "Tessera/Attributes.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorVolume.h"

#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vector_volume_test_file {

using DataObjects::VectorField;
using DataObjects::VectorVolume;
using Mv::LinearScale;
using Vec = Math::Vector3T<float>;

namespace {

using Planes = std::vector<std::shared_ptr<VectorField>>;

// Planes of one row with grid 8 and two components. Each is a separate object, so a test can spoil
// one without touching the others.
Planes NewPlanes(unsigned int depth, unsigned int width = 2)
{
    Planes planes;
    for (unsigned int z = 0; z < depth; ++z)
        planes.push_back(std::make_shared<VectorField>(width, 1, 8, 8, false, 1));
    return planes;
}

TEST(VectorVolume, GridZRule)
{
    // A single plane always gets grid 1 in z, whatever is asked for: depth 1 with 8 gives 1. With
    // more planes the request is used but raised to at least 1, so depth 4 turns 0 into 1 and
    // keeps 8.
    const struct
    {
        unsigned int depth;
        unsigned int requested;
        unsigned int expected;
    } cases[] = {{1, 8, 1}, {4, 0, 1}, {4, 1, 1}, {4, 2, 2}, {4, 8, 8}};
    for (const auto& c : cases) {
        // The size constructor and the plane list constructor must agree on the rule, hence both
        // run on the same case.
        VectorVolume volume(Math::Size3T<unsigned int>(2, 2, c.depth), 4, 4, c.requested, false, 1);
        EXPECT_EQ(volume.GetGridZ(), c.expected) << c.depth << ' ' << c.requested;
        EXPECT_EQ(VectorVolume(NewPlanes(c.depth), c.requested).GetGridZ(), c.expected);
    }
    VectorVolume single(2, 2, 1, 4, 4, 1, false, 1);
    // The setters follow the same rule as construction. SetGrid(6, 5, 8) takes over x and y and
    // still leaves z at 1 instead of refusing the call.
    single.SetGridZ(8);
    EXPECT_EQ(single.GetGridZ(), 1u);
    single.SetGrid(6, 5, 8);
    EXPECT_EQ(single.GetGridZ(), 1u);
    EXPECT_EQ(single.GetGridX(), 6u);
    EXPECT_EQ(single.getPlane(0).GetGridY(), 5u);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { VectorVolume(2, 2, 0, 4, 4, 1, false, 1); }),
              "VectorVolume must have at least one z-plane");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { VectorVolume(Planes{}, 1); }),
              "VectorVolume must have at least one z-plane");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { VectorVolume(std::shared_ptr<VectorField>()); }),
              "Vector field is NULL");
}

TEST(VectorVolume, ListConstructorChecksEveryPlane)
{
    using Spoil = std::function<void(Planes&)>;
    // One defect for each case, applied to otherwise equal planes, so the message identifies the
    // check. The null cases cover the first plane as well as the last, since the first must not be
    // read before it is tested.
    const std::vector<std::pair<Spoil, QString>> cases = {
        {[](Planes& p) { p[2] = nullptr; }, "z-plane is NULL"},
        {[](Planes& p) { p[0] = nullptr; }, "z-plane is NULL"},
        {[](Planes& p) { p[1]->SetScaleX(LinearScale(2.0)); }, "x axis has different scaling."},
        {[](Planes& p) { p[1]->SetScaleY(LinearScale(2.0)); }, "y axis has different scaling."},
        {[](Planes& p) { p[2]->SetScaleZ(LinearScale(2.0)); }, "z axis has different scaling factor."},
        {[](Planes& p) { p[1]->SetScaleI(LinearScale(2.0)); }, "intensity has different scaling."},
        {[](Planes& p) { p[1] = std::make_shared<VectorField>(3, 1, 8, 8, false, 1); }, "z-planes have different sizes."},
        {[](Planes& p) { p[1]->SetGrid(4, 8); }, "z-planes have different x-grids."},
        {[](Planes& p) { p[1]->SetGrid(8, 4); }, "z-planes have different y-grids."},
        {[](Planes& p) { p[1] = std::make_shared<VectorField>(2, 1, 8, 8, false, 4); },
         "z-planes have different choices counts."},
        {[](Planes& p) { p[1] = std::make_shared<VectorField>(2, 1, 8, 8, true, 1); },
         "z-planes must have same HasVz-state."},
        {[](Planes& p) { p[1]->GetScalarFields().Add(QStringLiteral("extra")); }, "scalar field names are different."},
    };
    for (const auto& [spoil, message] : cases) {
        // New planes for each case; a defect left over from an earlier one could raise the wrong
        // message.
        Planes planes = NewPlanes(3);
        spoil(planes);
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { VectorVolume(planes, 1); }), message);
    }
}

TEST(VectorVolume, ListConstructorSharesPlaneZerosScalesAndAttributes)
{
    Planes planes = NewPlanes(3);
    planes[0]->GetAttributes().setAttributeValue("First", 1);
    // The z offsets differ, 5 against 7, but the factors are both 1. Only a different factor is
    // refused; the offset of plane 0 is then given to the other planes, so plane 2 ends up with 5.
    planes[0]->SetScaleZ(LinearScale(1.0, 5.0, QStringLiteral("mm"), QString()));
    planes[2]->SetScaleZ(LinearScale(1.0, 7.0, QStringLiteral("mm"), QString()));
    // The names are added in the order b, a on all planes, so the comparison of scalar field names
    // has to accept them.
    for (auto& plane : planes) {
        plane->GetScalarFields().Add(QStringLiteral("b"));
        plane->GetScalarFields().Add(QStringLiteral("a"));
    }
    VectorVolume volume(planes, 16);
    EXPECT_EQ(planes[2]->GetScaleZ().getOffset(), 5.0);
    EXPECT_TRUE(planes[2]->GetAttributes().contains("First"));
    // Changed through the original pointer after construction and visible in the volume, because
    // the volume keeps the given planes and lets them share one scale.
    planes[2]->SetScaleX(LinearScale(3.0, 0.0, QStringLiteral("mm"), QString()));
    EXPECT_EQ(volume.GetScaleX().getFactor(), 3.0);
    volume.GetAttributes().setAttributeValue("All", 2);
    EXPECT_TRUE(volume.getPlane(1).GetAttributes().contains("All"));
    EXPECT_EQ(volume.getPlaneSPtr(1), planes[1]);
}

TEST(VectorVolume, CopyIsDeepAndShares)
{
    VectorVolume volume(2, 1, 3, 8, 8, 4, false, 1);
    volume.SetVector(1, 0, 2, Vec(1.0f, 2.0f, 0.0f));
    volume.GetAttributes().setAttributeValue("Name", 1);
    const VectorVolume copy(volume);
    volume.SetVector(1, 0, 2, Vec(5.0f, 5.0f, 0.0f));
    EXPECT_EQ(copy.GetVector(Math::Point3T<unsigned int>(1, 0, 2)), Vec(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(copy.GetGridZ(), 4u);
    // Addresses are compared to tell sharing from mere equality: the planes of the copy use one
    // attribute object among themselves, but not the one of the original. The x scale is shared
    // between the planes in the same way.
    EXPECT_EQ(&copy.getPlane(0).GetAttributes(), &copy.getPlane(2).GetAttributes());
    EXPECT_NE(&copy.GetAttributes(), &volume.GetAttributes());
    EXPECT_EQ(copy.getPlane(2).GetScaleXShared(), copy.getPlane(0).GetScaleXShared());
    EXPECT_TRUE(copy.GetAttributes().contains("Name"));
}

TEST(VectorVolume, CopyAssignment)
{
    VectorVolume target(2, 1, 2, 8, 8, 4, false, 1);
    VectorVolume sameSize(2, 1, 2, 4, 4, 2, false, 1);
    sameSize.SetVector(0, 0, 1, Vec(1.0f, 1.0f, 0.0f));
    sameSize.SetScaleI(LinearScale(2.0, 0.0, QStringLiteral("m/s"), QString()));
    // At equal size only content is taken over: vectors and intensity scale come from the source,
    // while the target keeps its grids 8 and 4 instead of 4 and 2.
    target = sameSize;
    EXPECT_EQ(target.GetGridX(), 8u);
    EXPECT_EQ(target.GetGridZ(), 4u);
    EXPECT_EQ(target.GetVector(0, 0, 1), Vec(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(target.getPlane(1).GetScaleI().getUnit(), QStringLiteral("m/s"));

    const VectorVolume deeper(3, 1, 3, 2, 2, 6, false, 1);
    // A different size replaces the whole target, and now the grid comes along too, so z goes from
    // 4 to 6.
    target = deeper;
    EXPECT_EQ(target.GetDepth(), 3u);
    EXPECT_EQ(target.GetGridZ(), 6u);

    // Has the size the target has just received, 3 x 1 x 3, so only the number of choices, 4
    // against 1, can cause the refusal.
    VectorVolume fourChoices(3, 1, 3, 2, 2, 6, false, 4);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target = fourChoices; }), "Different number of choices.");
}

TEST(VectorVolume, EqualSizeCopyChecksEveryPlaneBeforeWriting)
{
    VectorVolume target(2, 1, 2, 8, 8, 1, false, 1);
    VectorVolume source(2, 1, 2, 8, 8, 1, false, 1);
    // Plane 0 fits and carries a 7. If planes were copied as they are checked, the 7 and the
    // attribute would already be in the target when plane 1 is refused.
    source.SetVector(0, 0, 0, Vec(7.0f, 7.0f, 0.0f));
    source.GetAttributes().setAttributeValue("Source", 1);
    // A move into an owning field swaps, so plane 1 of the source becomes three-component.
    source.getPlane(1) = VectorField(2, 1, 8, 8, true, 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target = source; }),
              "Source and destination have different number of vector components.");
    EXPECT_EQ(target.GetVector(0, 0, 0), Vec(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(target.GetAttributes().contains("Source"));
}

TEST(VectorVolume, MoveAssignmentIntoAnOwningVolumeSharesPlanes)
{
    VectorVolume target(2, 1, 1, 8, 8, 1, false, 1);
    VectorVolume source(3, 1, 2, 8, 8, 4, false, 1);
    target = std::move(source);
    EXPECT_EQ(target.GetDepth(), 2u);
    EXPECT_EQ(target.GetGridZ(), 4u);
    // The source is still read after the move: both volumes point to the same planes, so a later
    // write through one would show in the other.
    EXPECT_EQ(target.getPlaneSPtr(1), source.getPlaneSPtr(1));
}

TEST(VectorVolume, PixelAndGridCoordinates)
{
    VectorVolume volume(2, 2, 1, 4, 4, 1, false, 1);
    // Half the grid, rounded down, is taken off before dividing: (9 - 2) / 4 = 1.75. The way back
    // is 1 * 4 + 2 = 6. In z the grid is 1 and its half is 0, so the coordinate passes unchanged.
    EXPECT_EQ(volume.pixelToGrid(9, 9, 0), (Math::Point3T<double>(1.75, 1.75, 0.0)));
    EXPECT_EQ(volume.gridToPixel(1, 1, 0), (Math::Point3T<unsigned int>(6, 6, 0)));
    VectorVolume five(2, 2, 1, 5, 5, 1, false, 1);
    // For the odd grid 5 the half is 2, not 2.5, which gives (0 - 2) / 5 = -0.4.
    EXPECT_DOUBLE_EQ(five.pixelToGrid(Math::Point3T<double>(0, 0, 0)).x, -0.4);
    five.SetScaleX(LinearScale(2.0, 1.0));
    // Scaling is factor times value plus offset, 2 * 3 + 1 = 7, and the reverse is (7 - 1) / 2 =
    // 3.
    EXPECT_EQ(five.GetScaled(Math::Point3T<int>(3, 0, 0)).x, 7.0);
    EXPECT_EQ(five.GetUnscaled(Math::Point3T<double>(7, 0, 0)).x, 3.0);
}

TEST(VectorVolume, ArithmeticRefusesBeforeWriting)
{
    VectorVolume volume(2, 1, 2, 8, 8, 2, false, 1);
    volume.SetVector(0, 0, 0, Vec(1.0f, 1.0f, 0.0f));
    const VectorVolume shallow(2, 1, 1, 8, 8, 1, false, 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { volume += shallow; }),
              "Arithmetic operations on vector volumes don't allow different grid depths.");
    // Plane 1 has another grid in y: plane 0 must stay as it was.
    VectorVolume other(2, 1, 2, 8, 8, 2, false, 1);
    other.getPlane(1).SetGrid(8, 4);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { volume -= other; }),
              "Arithmetic operations on vector fields don't allow vector fields with different grid sizes in y.");
    // An image volume of one plane for two vector planes.
    const DataObjects::ImageVolume<float> images(Math::Size3T<unsigned int>(2, 1, 1), 2.0f, true);
    // Plane 0 has a partner and plane 1 has none. Multiplying plane 0 before noticing this would
    // leave (2, 2, 0) instead of (1, 1, 0).
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { volume *= images; }), "z-plane does not exist");
    EXPECT_EQ(volume.GetVector(0, 0, 0), Vec(1.0f, 1.0f, 0.0f));
}

TEST(VectorVolume, ArithmeticPlaneByPlane)
{
    VectorVolume volume(2, 1, 2, 8, 8, 2, false, 1);
    volume.SetVector(0, 0, 1, Vec(1.0f, 2.0f, 0.0f));
    DataObjects::ImageVolume<float> images(Math::Size3T<unsigned int>(2, 1, 2), 3.0f, true);
    // Traced at one vector: (1, 2) times 3 is (3, 6), adding the original gives (4, 8), and half
    // and a quarter of that are (2, 4) and (1, 2).
    const VectorVolume product = volume * images;
    EXPECT_EQ(product.GetVector(0, 0, 1), Vec(3.0f, 6.0f, 0.0f));
    const VectorVolume sum = product + volume;
    EXPECT_EQ(sum.GetVector(0, 0, 1), Vec(4.0f, 8.0f, 0.0f));
    EXPECT_EQ((sum * 0.5).GetVector(0, 0, 1), Vec(2.0f, 4.0f, 0.0f));
    EXPECT_EQ((sum / 4.0).GetVector(0, 0, 1), Vec(1.0f, 2.0f, 0.0f));
    // The number is added to x and y of every vector in both planes; z stays 0 because the volume
    // has two components.
    volume += 1.0f;
    EXPECT_EQ(volume.GetVector(1, 0, 0), Vec(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(volume.GetVector(0, 0, 1), Vec(2.0f, 3.0f, 0.0f));
}

} // namespace

} // namespace vector_volume_test_file
