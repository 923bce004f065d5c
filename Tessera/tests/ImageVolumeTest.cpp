/*
 * Checks how a stack of equally sized planes behaves as one volume: the planes hold one attribute
 * container and one set of scales in common, while pixels, masks and scalar fields stay separate
 * for each plane. Construction from given planes compares them first and refuses planes that
 * disagree. Copy assignment, move assignment and MoveFrom are tried on volumes that own their
 * pixels and on views of caller memory. Conversions to another pixel type must clamp the values
 * and leave source and result independent. Refusals are compared by their exact message through
 * RaisedBy, so rewording a message breaks these tests too.
 */
#include "PixelTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace image_volume_test_file {

using DataObjects::Image;
using DataObjects::ImageVolume;
using Mv::LinearScale;

namespace {

using FloatPlanes = ImageVolume<float>::Planes;

// Planes of 2 x 2 pixels viewing the caller's memory, one block of 4 per plane.
FloatPlanes Views(std::vector<float>& memory, unsigned int depth)
{
    FloatPlanes planes;
    // Plane z starts at element 4 * z, so plane 1 covers elements 4 to 7 and the vector needs at
    // least 4 * depth elements. The planes do not own that memory: the vector must outlive them
    // and must not reallocate meanwhile.
    for (unsigned int z = 0; z < depth; ++z)
        planes.push_back(std::make_shared<Image<float>>(memory.data() + 4 * z, 2, 2, false, true));
    return planes;
}

TEST(ImageVolume, PlanesShareAttributesAndScales)
{
    ImageVolume<int> volume(Math::Size3T<unsigned int>(4, 3, 3), 7, true);
    volume.GetAttributes().setAttributeValue("Seen", 1);
    volume.SetScaleZ(LinearScale(2.0, 0.0, QStringLiteral("mm"), QString()));
    // What was set once through the volume must be readable from each plane. Voxel (3, 2, z) is
    // the last column and row of a 4 x 3 plane, so the fill value must have reached the far
    // corner.
    for (unsigned int z = 0; z < 3; ++z) {
        EXPECT_TRUE(volume.getPlane(z).GetAttributes().contains("Seen"));
        EXPECT_EQ(volume.getPlane(z).GetScaleZ().getFactor(), 2.0);
        EXPECT_EQ(volume.GetVoxel(3, 2, z), 7);
    }
    // Comparing pointers shows real sharing, which equal copies would not. Pixel data and scalar
    // fields have to be distinct objects, or writing to one plane would change another.
    EXPECT_EQ(volume.getPlane(2).GetAttributesSPtr(), volume.getPlane(0).GetAttributesSPtr());
    EXPECT_NE(volume.getPlane(2).GetImageDataSPtr(), volume.getPlane(0).GetImageDataSPtr());
    EXPECT_NE(&volume.getPlane(2).GetScalarFields(), &volume.getPlane(0).GetScalarFields());
    // Sizes 4, 3, 3 make (3, 2, 2) the last valid position; the next two lines step one past the
    // end in x and then in z.
    EXPECT_TRUE(volume.IsValidPosition(3, 2, 2));
    EXPECT_FALSE(volume.IsValidPosition(4, 2, 2));
    EXPECT_FALSE(volume.IsValidPosition(3, 2, 3));

    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { ImageVolume<int> none(2, 2, 0, true); }),
              "ImageVolume must have at least one z-plane");
    // With depth 3, index 3 is the first one out of range, and the three plane accessors must
    // refuse it with the same text.
    const QString missing = "z-plane does not exist";
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { volume.getPlane(3); }), missing);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { volume.getPlaneSPtr(3); }), missing);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { volume.getPlaneSPtrT(3); }), missing);
}

TEST(ImageVolume, PlanesGivenMustAgree)
{
    using Spoil = std::function<void(Image<float>&)>;
    // Each case spoils one property of the second plane, so the message tells which comparison
    // refused it. The x case keeps the default factor of 1 and differs in its texts, which a
    // comparison of factors alone would miss.
    const std::vector<std::pair<Spoil, QString>> cases = {
        {[](Image<float>& p) { p.SetScaleX(LinearScale(1.0, 0.0, QStringLiteral("pixel"), QStringLiteral("other"))); },
         "x axis has different scaling."},
        {[](Image<float>& p) { p.SetScaleY(LinearScale(2.0, 0.0)); }, "y axis has different scaling."},
        {[](Image<float>& p) { p.SetScaleZ(LinearScale(3.0, 0.0)); }, "z axis has different scaling."},
        {[](Image<float>& p) { p.SetScaleI(LinearScale(1.0, 1.0, QStringLiteral("count"))); },
         "intensity has different scaling."},
        {[](Image<float>& p) { p.GetScalarFields().Add(QStringLiteral("extra")); }, "scalar field names are different."},
    };
    for (const auto& [spoil, message] : cases) {
        // Fresh planes for each case keep one spoiled property from leaking into the next.
        FloatPlanes planes{std::make_shared<Image<float>>(2, 2, 1.0f, true),
                           std::make_shared<Image<float>>(2, 2, 1.0f, true)};
        spoil(*planes[1]);
        // Accepted planes end up with a common attribute container, so a refused construction must
        // not have exchanged this one already. The pointer is taken after spoiling and compared
        // after the refusal.
        const auto attributes = planes[1]->GetAttributesSPtr();
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ImageVolume<float> volume(planes); }), message);
        EXPECT_EQ(planes[1]->GetAttributesSPtr(), attributes);
    }
    std::vector<Image<float>> sizes;
    sizes.emplace_back(2, 2, 1.0f, true);
    sizes.emplace_back(2, 3, 1.0f, true);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ImageVolume<float> volume(std::move(sizes)); }),
              "z-planes have different sizes.");

    // Field names are compared with case: "A" and "a" count as different names although both
    // planes have one field.
    FloatPlanes cases2{std::make_shared<Image<float>>(2, 2, 1.0f, true),
                       std::make_shared<Image<float>>(2, 2, 1.0f, true)};
    cases2[0]->GetScalarFields().Add(QStringLiteral("A"));
    cases2[1]->GetScalarFields().Add(QStringLiteral("a"));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ImageVolume<float> volume(cases2); }),
              "scalar field names are different.");

    // A NaN factor equals no factor, not even its own.
    std::vector<Image<float>> notANumber;
    // A single plane is enough to be refused, which shows that plane 0 goes through the scale
    // comparison as well.
    notANumber.emplace_back(2, 2, 1.0f, true);
    notANumber.front().SetScaleX(LinearScale(std::nan("")));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ImageVolume<float> volume(std::move(notANumber)); }),
              "x axis has different scaling.");

    // The null stands behind a usable plane, so looking at the first pointer alone would not find
    // it.
    std::vector<std::unique_ptr<Image<float>>> withNull;
    withNull.push_back(std::make_unique<Image<float>>(2, 2, true));
    withNull.push_back(nullptr);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ImageVolume<float> volume(std::move(withNull)); }),
              "Given plane data pointer is null!");
}

TEST(ImageVolume, AgreeingPlanesTakePlaneZerosParts)
{
    FloatPlanes planes{std::make_shared<Image<float>>(2, 2, 1.0f, true),
                       std::make_shared<Image<float>>(2, 2, 2.0f, true)};
    // A z offset of 5 does not stop the construction, while a z factor of 3 is refused in the test
    // above. Afterwards both planes hold the same z scale object.
    planes[1]->SetScaleZ(LinearScale(1.0, 5.0, QStringLiteral("m")));
    // The same two names are added in opposite order, because the order of the fields must not
    // matter for agreement.
    planes[0]->GetScalarFields().Add(QStringLiteral("b"));
    planes[0]->GetScalarFields().Add(QStringLiteral("a"));
    planes[1]->GetScalarFields().Add(QStringLiteral("a"));
    planes[1]->GetScalarFields().Add(QStringLiteral("b"));
    // Built from shared pointers, the volume keeps the very plane objects it was given.
    // Construction therefore changes the caller's planes: an attribute written through plane 1
    // later shows up in plane 0 and in the volume.
    const ImageVolume<float> volume(planes);
    EXPECT_EQ(planes[1]->GetScaleZShared(), planes[0]->GetScaleZShared());
    EXPECT_EQ(&volume.getPlane(1), planes[1].get());
    planes[1]->GetAttributes().setAttributeValue("Through", 1);
    EXPECT_TRUE(planes[0]->GetAttributes().contains("Through"));
    EXPECT_TRUE(volume.GetAttributes().contains("Through"));
}

TEST(ImageVolume, CopyAssignmentKeepsPlanesOfEqualSizeOnly)
{
    ImageVolume<unsigned short> target(2, 2, 2, true);
    target = 1;
    // This pointer shows later whether an assignment wrote into the existing plane or put a new
    // one in its place.
    const auto held = target.getPlaneSPtrT(1);
    ImageVolume<unsigned short> source(Math::Size3T<unsigned int>(2, 2, 2), 9, true);
    source.getPlane(1).SetMaskValid(0, 1, false);
    source.GetAttributes().setAttributeValue("From", 2);
    target = source;
    // At equal size the values go into the existing planes, so whoever holds a plane sees the new
    // pixels and the new mask. The attributes arrive as a copy in a container apart from the
    // source's.
    EXPECT_EQ(target.getPlaneSPtrT(1), held);
    EXPECT_EQ(held->GetPixel(1, 1), 9);
    EXPECT_FALSE(held->IsMaskValid(0, 1));
    EXPECT_TRUE(target.getPlane(0).GetAttributes().contains("From"));
    EXPECT_NE(target.getPlane(0).GetAttributesSPtr(), source.getPlane(0).GetAttributesSPtr());

    const ImageVolume<unsigned short> larger(Math::Size3T<unsigned int>(3, 2, 3), 4, true);
    // A 3 x 2 x 3 source does not fit planes of 2 x 2 x 2, so the target gets new planes. The held
    // plane lives on through its shared pointer and keeps its 9.
    target = larger;
    EXPECT_EQ(target.GetDepth(), 3u);
    EXPECT_NE(target.getPlaneSPtrT(1), held);
    EXPECT_EQ(held->GetPixel(1, 1), 9);
    EXPECT_EQ(target.GetVoxel(2, 1, 2), 4);
    // The replaced planes must share one container again, just as after construction.
    EXPECT_EQ(target.getPlane(2).GetAttributesSPtr(), target.getPlane(0).GetAttributesSPtr());
}

TEST(ImageVolume, ViewsTakeValuesButNoNewSize)
{
    std::vector<float> memory(8, 0.0f);
    ImageVolume<float> view(Views(memory, 2));
    EXPECT_FALSE(view.HasOwnerShip());

    // A view cannot resize memory it does not own. The first source has the right depth but height
    // 3, the second has the right plane size but depth 3; copy and move assignment each report it
    // in their own words.
    const ImageVolume<float> larger(Math::Size3T<unsigned int>(2, 3, 2), 5.0f, true);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = larger; }),
              "Assigment of non owning image volume with different size not possible");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = ImageVolume<float>(2, 2, 3, true); }),
              "Depth of image volumes has to be identical!");

    // A source whose second plane was swapped for one of another size: refused before
    // anything reaches the viewed memory.
    ImageVolume<float> mixed(Math::Size3T<unsigned int>(2, 2, 2), 6.0f, true);
    // Exchanging a plane through the index operator does not pass the agreement check of the
    // constructor. Plane 0 still fits the view and plane 1 does not, so copying plane by plane
    // with a check before each would already have written 6 into the first four floats.
    mixed[1] = std::make_shared<Image<float>>(3, 3, 6.0f, true);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = mixed; }),
              "Source and destination have different sizes.");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view.MoveFrom(std::move(mixed)); }),
              "Source and destination have different sizes.");
    EXPECT_EQ(memory, std::vector<float>(8, 0.0f));

    ImageVolume<float> source(Math::Size3T<unsigned int>(2, 2, 2), 3.0f, true);
    // Moving into a view of equal size writes the values through to the caller's memory. The
    // source keeps its two planes, and the next step relies on that.
    view = std::move(source);
    EXPECT_EQ(memory, std::vector<float>(8, 3.0f));
    EXPECT_EQ(source.GetDepth(), 2u);

    ImageVolume<float> owner(2, 2, 1, true);
    // An owning target may change its depth, here from 1 to 2, and this move leaves the source
    // without planes. The emptied source still reports ownership.
    owner = std::move(source);
    EXPECT_EQ(owner.GetDepth(), 2u);
    EXPECT_TRUE(source.empty());
    EXPECT_TRUE(source.HasOwnerShip());
}

TEST(ImageVolume, AssignConvertsAcrossPixelTypes)
{
    ImageVolume<float> source(2, 1, 1, true);
    source.SetVoxel(0, 0, 0, -3.7f);
    source.SetVoxel(1, 0, 0, 300.0f);
    // Both bytes start at 1, a value that neither result has, so 0 and 255 prove that each was
    // written. The conversion clamps: -3.7 becomes 0 and 300 becomes 255.
    std::vector<unsigned char> memory(2, 1);
    ImageVolume<unsigned char> view(std::make_shared<Image<unsigned char>>(memory.data(), 2, 1, false, true));
    view.Assign(source);
    EXPECT_EQ(memory, (std::vector<unsigned char>{0, 255}));
    EXPECT_EQ(view.GetDataType(), DataObjects::DT_BYTE);
}

TEST(ImageVolume, ConversionsShareNothing)
{
    // 70000 does not fit into 16 bits. Clamping gives 65535, whereas wrapping around would give
    // 70000 - 65536 = 4464.
    ImageVolume<int> source(Math::Size3T<unsigned int>(2, 2, 2), 70000, true);
    source.getPlane(1).SetMaskValid(1, 1, false);
    // Both planes get the field, because planes of one volume have to agree in their field names.
    source.getPlane(1).GetScalarFields().Add(QStringLiteral("q"), 1.0f);
    source.getPlane(0).GetScalarFields().Add(QStringLiteral("q"), 1.0f);
    source.GetAttributes().setAttributeValue("Kept", 1);

    ImageVolume<unsigned short> converted(source);
    EXPECT_EQ(converted.GetVoxel(1, 1, 1), 65535);
    EXPECT_FALSE(converted.IsMaskValid(1, 1, 1));
    EXPECT_TRUE(converted.GetAttributes().contains("Kept"));

    // Writing through plane 1 and reading through plane 0 shows that the converted planes share
    // attributes among themselves. The source must not see the change; the scale is checked the
    // same way below.
    converted.getPlane(1).GetAttributes().setAttributeValue("Written", 1);
    EXPECT_TRUE(converted.getPlane(0).GetAttributes().contains("Written"));
    EXPECT_FALSE(source.GetAttributes().contains("Written"));
    converted.getPlane(0).SetScaleX(LinearScale(4.0));
    EXPECT_EQ(converted.getPlane(1).GetScaleX().getFactor(), 4.0);
    EXPECT_EQ(source.GetScaleX().getFactor(), 1.0);
    // Masks belong to one plane: clearing (0, 0) in plane 0 must reach neither plane 1 of the
    // result nor the source.
    converted.getPlane(0).SetMaskValid(0, 0, false);
    EXPECT_TRUE(source.IsMaskValid(0, 0, 0));
    EXPECT_TRUE(converted.IsMaskValid(0, 0, 1));
    EXPECT_NE(&converted.getPlane(0).GetScalarFields(), &converted.getPlane(1).GetScalarFields());
    EXPECT_NE(converted.getPlane(1).GetScalarFields().Get(QStringLiteral("q")),
              source.getPlane(1).GetScalarFields().Get(QStringLiteral("q")));
}

TEST(Image, ConversionCarriesEverythingAndSharesNothing)
{
    Image<int> source(2, 1, 0, true);
    // Both values lie outside 0 to 255, one on each side, so -5 must come out as 0 and 300 as 255.
    source[std::uint64_t(0)] = -5;
    source[std::uint64_t(1)] = 300;
    source.SetMaskValid(0, 0, false);
    source.SetScaleI(LinearScale(2.0, 1.0, QStringLiteral("K"), QStringLiteral("temperature")));
    source.GetAttributes().setAttributeValue("Kept", 1);
    source.GetScalarFields().Add(QStringLiteral("q"), 0.5f);

    Image<unsigned char> converted(source, true, true);
    EXPECT_EQ(converted[std::uint64_t(0)], 0);
    EXPECT_EQ(converted[std::uint64_t(1)], 255);
    EXPECT_FALSE(converted.IsMaskValid(0, 0));
    // Equal scales in different objects: the value must be carried over, but the shared pointer
    // must not be.
    EXPECT_EQ(converted.GetScaleI(), source.GetScaleI());
    EXPECT_NE(converted.GetScaleIShared(), source.GetScaleIShared());
    EXPECT_TRUE(converted.GetAttributes().contains("Kept"));

    // Each change to the converted image is paired with a check below that the source still has
    // its old value. The checks above could not notice a part that is still shared.
    converted.SetScaleI(LinearScale(3.0));
    converted.GetAttributes().setAttributeValue("New", 1);
    converted.SetMaskValid(1, 0, false);
    converted.GetScalarFields().Get<float>(QStringLiteral("q"))->SetPixel(0, 0, 9.0f);
    EXPECT_EQ(source.GetScaleI().getFactor(), 2.0);
    EXPECT_FALSE(source.GetAttributes().contains("New"));
    EXPECT_TRUE(source.IsMaskValid(1, 0));
    EXPECT_EQ(source.GetScalarFields().Get<float>(QStringLiteral("q"))->GetPixel(0, 0), 0.5f);

    // With both flags false the source's mask is left behind, so the invalid pixel (0, 0) reads as
    // valid here.
    const Image<unsigned char> unmasked(source, false, false);
    EXPECT_TRUE(unmasked.IsMaskValid(0, 0));
    EXPECT_EQ(unmasked.GetWidth(), 2u);
}

} // namespace

} // namespace image_volume_test_file
