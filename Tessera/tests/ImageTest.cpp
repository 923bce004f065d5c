/*
 * Checks the image class as a bundle of separately shared parts: pixels, mask, four scales,
 * attributes and scalar fields. Much of the testing is about identity, so pointers to the parts
 * are taken before an operation and compared afterwards to tell sharing, deep copying, writing in
 * place and taking over apart. Masks can be lazy, known by one fill value until an element is set,
 * and the tests follow when they become real arrays. Failing operations are followed by checks
 * that the target or the source has not changed.
 */
#include "PixelTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/InstantMask.h"
#include "Tessera/LazyMask.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace image_test_file {

using DataObjects::Attributes;
using DataObjects::AttributesContainer;
using DataObjects::Image;
using DataObjects::ImageData;
using DataObjects::Mask;
using DataObjects::ScalarFields;
using Mv::LinearScale;

namespace {

// Differs from the presets in factor, offset and unit, so a scale that was not passed on cannot be
// mistaken for this one.
const LinearScale millimetre(0.5, 3.0, QStringLiteral("mm"), QStringLiteral("width"));

// Empty because the tests need no common set-up; the typed suite just needs a class template to
// instantiate for each pixel type.
template <class T>
class ImageOfEveryType : public ::testing::Test
{
};

using PixelTypes = ::testing::Types<unsigned char, unsigned short, int, unsigned int, float, double>;
TYPED_TEST_SUITE(ImageOfEveryType, PixelTypes);

TYPED_TEST(ImageOfEveryType, StartsWithValuesValidMaskAndPresetParts)
{
    using T = TypeParam;
    const Image<T> image(Math::Size2T<unsigned int>(3, 2), T(7), true);
    for (T pixel : image)
        EXPECT_EQ(pixel, T(7));
    EXPECT_TRUE(image.IsMaskSpawned());
    for (bool valid : image.GetMask())
        EXPECT_TRUE(valid);
    for (const LinearScale* scale : {&image.GetScaleX(), &image.GetScaleY(), &image.GetScaleZ()}) {
        EXPECT_EQ(scale->getUnit(), QStringLiteral("pixel"));
        EXPECT_EQ(scale->getFactor(), 1.0);
        EXPECT_EQ(scale->getOffset(), 0.0);
    }
    EXPECT_EQ(image.GetScaleI().getUnit(), QStringLiteral("count"));
    EXPECT_TRUE(image.GetAttributes().isEmpty());
    EXPECT_TRUE(image.GetScalarFields().empty());
    // Even without any field the container knows the image size, which is what later fields are
    // measured against.
    EXPECT_EQ(image.GetScalarFields().GetSizeOfScalarFields().width, 3u);
    EXPECT_EQ(image.GetScalarFields().GetSizeOfScalarFields().height, 2u);
    EXPECT_EQ(image.GetDataType(), DataObjects::PixelTypeOf<T>());
}

TYPED_TEST(ImageOfEveryType, CopyOfAnUnspawnedMaskStaysUnspawnedAndSharesNothing)
{
    using T = TypeParam;
    Image<T> source(3, 2, T(1), true);
    // The lazy mask replaces the one made by the constructor, so the source starts without a mask
    // array.
    source.ReplaceMaskStrategy(std::make_unique<DataObjects::LazyMask>(3, 2, true));
    source.GetAttributes().setAttributeValue("Name", 5);
    source.GetScalarFields().Add(QStringLiteral("q"), 1.5f);

    const Image<T> copy(source);
    // Asked before a mask element is read, so reading cannot influence the answer. Copying must
    // not create the array on either side.
    EXPECT_FALSE(copy.IsMaskSpawned());
    EXPECT_FALSE(source.IsMaskSpawned());
    EXPECT_TRUE(copy.IsMaskValid(2, 1));
    EXPECT_NE(copy.GetRawPointer(), source.GetRawPointer());
    EXPECT_NE(copy.GetScaleXShared(), source.GetScaleXShared());
    EXPECT_NE(copy.GetAttributesSPtr(), source.GetAttributesSPtr());
    EXPECT_NE(copy.GetScalarFields()[QStringLiteral("q")], source.GetScalarFields()[QStringLiteral("q")]);
    // The word template is needed because the type of copy depends on T, and without it the <
    // would be parsed as a comparison.
    EXPECT_EQ(copy.GetAttributes().attributeValue("Name").template value<int>(), 5);

    // Setting one element forces the array into being. A copy made now has an array too, with (1,
    // 0) invalid and the others still at the fill value true.
    source.SetMaskValid(1, 0, false);
    const Image<T> second(source);
    EXPECT_TRUE(second.IsMaskSpawned());
    EXPECT_FALSE(second.IsMaskValid(1, 0));
    EXPECT_TRUE(second.IsMaskValid(0, 0));
}

// A complete and consistent set of constructor arguments for a 3 x 2 image. Tests take it as it is
// or spoil one part first. It must outlive the built image, which views the pixels in it without
// owning them.
struct Parts
{
    std::vector<float> pixels = std::vector<float>(6, 1.0f);
    std::shared_ptr<Mask> mask = std::make_shared<Mask>(3, 2, true);
    std::shared_ptr<LinearScale> scaleX = std::make_shared<LinearScale>(Mv::ScalePreset::X);
    std::shared_ptr<LinearScale> scaleY = std::make_shared<LinearScale>(Mv::ScalePreset::Y);
    std::shared_ptr<LinearScale> scaleZ = std::make_shared<LinearScale>(Mv::ScalePreset::Z);
    std::shared_ptr<LinearScale> scaleI = std::make_shared<LinearScale>(Mv::ScalePreset::I);
    std::shared_ptr<Attributes> attributes = std::make_shared<AttributesContainer>();
    std::shared_ptr<ScalarFields> fields = std::make_shared<ScalarFields>(3, 2);

    // Passes the shared pointers themselves, so the image and this struct refer to the same part
    // objects afterwards.
    Image<float> Build()
    {
        return Image<float>(pixels.data(), Math::Size2T<unsigned int>(3, 2), mask, scaleX, scaleY, scaleZ, scaleI,
                            attributes, fields);
    }
};

TEST(Image, BuiltFromPartsSharesThem)
{
    Parts parts;
    Image<float> image = parts.Build();
    EXPECT_EQ(image.GetRawPointer(), parts.pixels.data());
    EXPECT_FALSE(image.GetImageData().HasOwnerShip());
    EXPECT_EQ(image.GetMaskSPtr(), parts.mask);
    EXPECT_EQ(image.GetScaleXShared(), parts.scaleX);
    EXPECT_EQ(image.GetScaleIShared(), parts.scaleI);
    EXPECT_EQ(image.GetAttributesSPtr(), parts.attributes);
    EXPECT_EQ(&image.GetScalarFields(), parts.fields.get());

    // Pixel (2, 1) in rows of three is element 1 * 3 + 2 = 5, which must change in the vector
    // behind the view.
    image.SetPixel(2, 1, 9.0f);
    // Setting a scale writes into the existing scale object instead of exchanging it, so other
    // holders see the new value.
    image.SetScaleX(millimetre);
    EXPECT_EQ(parts.pixels[5], 9.0f);
    EXPECT_EQ(*parts.scaleX, millimetre);
}

TEST(Image, BuiltFromPartsChecksThemInOrder)
{
    // The cases follow the order in which the constructor checks its parts. Wrong shapes are
    // included: a 2 x 3 mask has the same six elements as the image but is still refused.
    const std::vector<std::pair<std::function<void(Parts&)>, QString>> cases = {
        {[](Parts& p) {
             // Mask and X scale are both missing, yet the message names the mask, which fixes that
             // check as the earlier one.
             p.mask.reset();
             p.scaleX.reset();
         },
         "Mask is not valid."},
        {[](Parts& p) { p.mask = std::make_shared<Mask>(2, 3, true); }, "Mask has invalid size."},
        {[](Parts& p) { p.scaleX.reset(); }, "ScaleX is not valid."},
        {[](Parts& p) { p.scaleY.reset(); }, "ScaleY is not valid."},
        {[](Parts& p) { p.scaleZ.reset(); }, "ScaleZ is not valid."},
        {[](Parts& p) { p.scaleI.reset(); }, "ScaleI is not valid."},
        {[](Parts& p) { p.attributes.reset(); }, "Attributes are not valid."},
        {[](Parts& p) { p.fields.reset(); }, "Scalar fields are not valid."},
        {[](Parts& p) { p.fields = std::make_shared<ScalarFields>(3, 3); },
         "Sizes of scalar fields is different to image size."},
    };
    for (const auto& [spoil, message] : cases) {
        // Fresh parts for each case, so that what one case spoils does not reach the next.
        Parts parts;
        spoil(parts);
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { parts.Build(); }), message);
        EXPECT_EQ(parts.pixels[0], 1.0f);
    }
}

TEST(Image, MovedInDataMustHaveThePixelType)
{
    ImageData<float> floats(2, 1, 300.5f);
    // Moving never converts: float data for an unsigned char image is refused, and the block
    // remains usable, as the next lines need.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { Image<unsigned char> image(std::move(floats)); }),
              "bad image data cast");
    EXPECT_EQ(floats.GetWidth(), 2u);

    // The constructor that copies does convert, and it saturates: 300.5 becomes 255, not a wrapped
    // value.
    const Image<unsigned char> converted(floats, Mask(2, 1, true));
    EXPECT_EQ(converted[std::uint64_t(0)], 255);

    float* pixels = floats.GetRawPointer();
    const Image<float> taken(std::move(floats));
    EXPECT_EQ(taken.GetRawPointer(), pixels);
    EXPECT_TRUE(taken.IsMaskValid(1, 0));

    ImageData<float> more(2, 1, 1.0f);
    const float* morePixels = more.GetRawPointer();
    Mask mask(2, 1, false);
    const bool* maskElements = mask.GetRawPointer();
    // Through the base reference the pixel type is unknown at compile time, so the match is
    // checked when the image is built. As it fits, both arrays change hands without copying.
    DataObjects::ImageDataVariant& erased = more;
    const Image<float> both(std::move(erased), std::move(mask));
    EXPECT_EQ(both.GetRawPointer(), morePixels);
    EXPECT_EQ(both.GetMask().GetRawPointer(), maskElements);
    // After moving into an image, the block is empty down to its width.
    EXPECT_EQ(more.GetWidth(), 0u);

    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { Image<int> image(nullptr, 2, 2, false, true); }),
              "data-pointer is null");
    // Here the pixels are valid and the mask pointer is null. Both pointers are checked, with the
    // same message.
    int pixel = 0;
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { Image<int> image(&pixel, nullptr, 1, 1); }),
              "data-pointer is null");
}

TEST(Image, SharedDataIsTheSameObject)
{
    auto data = std::make_shared<ImageData<int>>(2, 2, 4);
    auto mask = std::make_shared<Mask>(2, 2, true);
    Image<int> image(data, mask);
    EXPECT_EQ(image.GetImageDataSPtr(), data);
    EXPECT_EQ(image.GetMaskSPtr(), mask);
    // The shared data holds ints, so a float image cannot use it. Sharing allows no conversion,
    // since both sides must see the same memory.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { Image<float> wrong(data, mask); }), "bad image data cast");
}

TEST(Image, QuotientIsValidOnlyWhereBothAre)
{
    Image<float> a(2, 1, 6.0f, true);
    Image<float> b(2, 1, 3.0f, true);
    // Each operand is invalid at a different pixel, so the quotient must be invalid at both, while
    // the operands keep their own masks.
    a.SetMaskValid(0, 0, false);
    b.SetMaskValid(1, 0, false);
    const Image<float> q = a / b;
    // The value is computed even where the mask says invalid: 6 / 3 = 2.
    EXPECT_EQ(q[std::uint64_t(0)], 2.0f);
    EXPECT_FALSE(q.IsMaskValid(0, 0));
    EXPECT_FALSE(q.IsMaskValid(1, 0));
    EXPECT_TRUE(b.IsMaskValid(0, 0));
    EXPECT_FALSE(a.IsMaskValid(0, 0));
    EXPECT_TRUE(a.IsMaskValid(1, 0));
    EXPECT_EQ(a[std::uint64_t(0)], 6.0f);

    // Two pixels as well, but one wide and two high: the shape must match, not just the number of
    // pixels. The failure leaves a unchanged.
    const Image<float> other(1, 2, 3.0f, true);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { a / other; }), "Mismatching image sizes");
    EXPECT_EQ(a[std::uint64_t(1)], 6.0f);
    EXPECT_TRUE(a.IsMaskValid(1, 0));

    const Image<float> doubled = a * 2.0;
    EXPECT_EQ(doubled[std::uint64_t(1)], 12.0f);
    EXPECT_EQ(a[std::uint64_t(1)], 6.0f);
}

TEST(Image, AssignConvertsAndKeepsThePartObjects)
{
    Image<int> source(2, 1, 0, true);
    // Chosen to lie outside the range of unsigned char on both sides: -5 must become 0 and 300
    // must become 255.
    source[std::uint64_t(0)] = -5;
    source[std::uint64_t(1)] = 300;
    source.SetMaskValid(1, 0, false);
    source.SetScaleX(millimetre);
    source.GetAttributes().setAttributeValue("Exposure", 2);
    source.GetScalarFields().Add(QStringLiteral("q"), 0.5f);

    Image<unsigned char> target(2, 1, 9, true);
    target.GetAttributes().setAttributeValue("Old", 1);
    // The part objects of the target are remembered, because assignment must fill them and not
    // replace them; whoever shares them then sees the new content.
    const auto sharedX = target.GetScaleXShared();
    const auto attributes = target.GetAttributesSPtr();
    ScalarFields* fields = &target.GetScalarFields();
    target.Assign(source);

    EXPECT_EQ(target[std::uint64_t(0)], 0);
    EXPECT_EQ(target[std::uint64_t(1)], 255);
    EXPECT_FALSE(target.IsMaskValid(1, 0));
    EXPECT_EQ(*sharedX, millimetre);
    EXPECT_EQ(target.GetScaleXShared(), sharedX);
    EXPECT_EQ(target.GetAttributesSPtr(), attributes);
    // The attributes are replaced as a whole, not merged, so an entry missing from the source
    // disappears.
    EXPECT_FALSE(attributes->contains("Old"));
    EXPECT_TRUE(attributes->contains("Exposure"));
    EXPECT_EQ(&target.GetScalarFields(), fields);
    // The container stays the target's own, and the fields in it are copies, so later changes to
    // the source do not show up here.
    EXPECT_NE(fields->Get(QStringLiteral("q")), source.GetScalarFields().Get(QStringLiteral("q")));
}

TEST(Image, AssignOfAnotherSizeChangesNothing)
{
    const Image<float> source(3, 2, 1.0f, true);
    Image<float> target(2, 3, 5.0f, false);
    // Pixels, mask and attributes are given values that differ from the source, so that a part
    // written before the size check would be noticed.
    target.GetMask().Fill(false);
    target.GetAttributes().setAttributeValue("Kept", 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target = source; }),
              "Source and destination have different sizes.");
    EXPECT_EQ(target[std::uint64_t(0)], 5.0f);
    EXPECT_FALSE(target.IsMaskValid(0, 0));
    EXPECT_TRUE(target.GetAttributes().contains("Kept"));
    EXPECT_EQ(target.GetScaleX().getUnit(), QStringLiteral("pixel"));
}

TEST(Image, UnspawnedSourceMaskCountsAsAllValid)
{
    Image<unsigned short> source(2, 2, 1, true);
    // The source has no mask array, just the fill value true, and neither assignment below may
    // create one in it.
    source.ReplaceMaskStrategy(std::make_unique<DataObjects::LazyMask>(2, 2, true));

    Image<unsigned short> spawned(2, 2, 0, false);
    // The target has a real mask, all invalid. Assignment must overwrite it with true from the
    // fill value, or old invalid pixels would remain.
    spawned.GetMask().Fill(false);
    spawned = source;
    EXPECT_TRUE(spawned.IsMaskValid(1, 1));
    EXPECT_FALSE(source.IsMaskSpawned());

    Image<unsigned short> lazy(source);
    // Both sides are lazy here but with opposite fill values. The target takes the value over and
    // still needs no array.
    lazy.ReplaceMaskStrategy(std::make_unique<DataObjects::LazyMask>(2, 2, false));
    lazy = source;
    EXPECT_FALSE(lazy.IsMaskSpawned());
    EXPECT_TRUE(lazy.IsMaskValid(0, 1));
}

TEST(Image, ImagesSharingPartsKeepThemOnAssignment)
{
    Image<double> a(2, 1, 1.0, true);
    Image<double> b(2, 1, 2.0, true);
    std::shared_ptr<Attributes> shared = a.GetAttributesSPtr();
    shared->setAttributeValue("Both", 3);
    // From here on both images use one attribute object. Assignment must notice this: clearing the
    // target's attributes before copying would also empty the source's, and "Both" would be lost.
    b.SwapAttributes(shared);
    EXPECT_EQ(b.GetAttributesSPtr(), a.GetAttributesSPtr());
    b.SetScaleY(millimetre);

    a = b;
    EXPECT_TRUE(a.GetAttributes().contains("Both"));
    EXPECT_EQ(a.GetScaleY(), millimetre);
    EXPECT_EQ(a[std::uint64_t(1)], 2.0);
}

TEST(Image, SharedScalesShowEverySetting)
{
    Image<float> a(1, 1, true);
    Image<float> b(1, 1, true);
    // Just the X scale is shared with a; the other three are b's own, passed back in because the
    // call takes all four.
    b.SetSharedScales(a.GetScaleXShared(), b.GetScaleYShared(), b.GetScaleZShared(), b.GetScaleIShared());
    const auto holder = a.GetScaleXShared();
    b.SetScaleX(millimetre);
    EXPECT_EQ(a.GetScaleX(), millimetre);
    EXPECT_EQ(holder->getDescription(), QStringLiteral("width"));

    Image<float> source(1, 1, true);
    source.SetScaleX(LinearScale(2.0, 0.0, QStringLiteral("m"), QStringLiteral("x")));
    // Assignment writes into a's scale object, which is also b's, so b changes although it takes
    // no part in the assignment.
    a = source;
    EXPECT_EQ(b.GetScaleX().getUnit(), QStringLiteral("m"));
}

TEST(Image, SetAttributesReplacesTheContent)
{
    Image<int> image(1, 1, true);
    image.GetAttributes().setAttributeValue("Gone", 1);
    const auto attributes = image.GetAttributesSPtr();
    AttributesContainer given;
    given.setAttributeValue("New", 2);
    // The content is exchanged inside the existing object, so a pointer taken earlier stays
    // current: "Gone" is removed and "New" appears there.
    image.SetAttributes(given);
    EXPECT_EQ(image.GetAttributesSPtr(), attributes);
    EXPECT_FALSE(attributes->contains("Gone"));
    EXPECT_TRUE(attributes->contains("New"));
}

TEST(Image, MoveIntoAnOwnerTakesThePartsOver)
{
    Image<float> source(2, 2, 4.0f, true);
    source.SetMaskValid(0, 0, false);
    const float* pixels = source.GetRawPointer();
    const auto scaleX = source.GetScaleXShared();
    const auto scaleY = source.GetScaleYShared();
    const auto scaleI = source.GetScaleIShared();
    const auto sourceMask = source.GetMaskSPtr();

    Image<float> target(3, 3, 0.0f, true);
    const auto targetMask = target.GetMaskSPtr();
    // The target owns its memory, so a different size is no obstacle: it takes the 2 x 2 array
    // over and gives up its 3 x 3 one.
    target.MoveFrom(std::move(source));
    EXPECT_EQ(target.GetRawPointer(), pixels);
    EXPECT_EQ(target.GetScaleXShared(), scaleX);
    EXPECT_EQ(target.GetScaleIShared(), scaleI);
    EXPECT_EQ(target.GetScaleYShared(), scaleY);
    // The scales are shared by the move, not taken: the source still points to the same Y scale,
    // so setting it on either image affects both.
    EXPECT_EQ(source.GetScaleYShared(), scaleY);
    EXPECT_EQ(target.GetMaskSPtr(), sourceMask);
    // The masks are exchanged, so the source ends with the former 3 x 3 mask of the target and not
    // without one.
    EXPECT_EQ(source.GetMaskSPtr(), targetMask);
    EXPECT_FALSE(target.IsMaskValid(0, 0));
}

TEST(Image, MoveIntoAViewWritesThroughIt)
{
    std::vector<unsigned short> plane(4, 0);
    // Bytes are used because std::vector<bool> packs its elements and cannot provide an array of
    // bool to view.
    std::vector<unsigned char> maskPlane(4, 1);
    Image<unsigned short> view(plane.data(), reinterpret_cast<bool*>(maskPlane.data()), 2, 2);
    Image<unsigned short> source(2, 2, 8, true);
    source.SetMaskValid(1, 1, false);
    // A view cannot take over another array, since its memory belongs to someone else. Moving
    // therefore copies through it, and the source keeps its pixels.
    view = std::move(source);
    EXPECT_EQ(plane, std::vector<unsigned short>(4, 8));
    // Pixel (1, 1) in rows of two is element 1 * 2 + 1 = 3.
    EXPECT_EQ(maskPlane[3], 0);
    EXPECT_EQ(view.GetRawPointer(), plane.data());
    EXPECT_EQ(source[std::uint64_t(0)], 8);

    // Nine pixels do not fit the four behind the view. The size is checked first, so the plane
    // still holds the earlier values.
    Image<unsigned short> larger(3, 3, 1, true);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = std::move(larger); }),
              "Source and destination have different sizes.");
    EXPECT_EQ(plane[0], 8);
}

TEST(Image, MoveIntoAnOwnerWithAViewedMaskNeverWritesPastTheView)
{
    // The bytes hold 7, which writing a bool would not leave behind, so any write to the view is
    // noticed.
    std::vector<unsigned char> maskPlane(4, 7);
    Image<int> target(2, 2, 0, true);
    // The target owns its pixels but views its mask, so the two parts need different treatment
    // when an image is moved in.
    target.ReplaceMaskStrategy(std::make_unique<DataObjects::InstantMask>(
        Mask(reinterpret_cast<bool*>(maskPlane.data()), 2, 2, false)));

    Image<int> larger(3, 3, 5, true);
    larger.SetMaskValid(2, 2, false);
    // The pixels grow to nine, but the viewed mask has room for four. The image must therefore get
    // a new mask that owns its memory, and the viewed bytes stay as they were.
    target.MoveFrom(std::move(larger));
    EXPECT_EQ(maskPlane, std::vector<unsigned char>(4, 7));
    EXPECT_EQ(target.GetMask().GetWidth(), 3u);
    EXPECT_TRUE(target.GetMask().HasOwnerShip());
    EXPECT_FALSE(target.IsMaskValid(2, 2));
    EXPECT_TRUE(target.IsMaskValid(0, 0));

    Image<int> same(3, 3, 6, true);
    same.SetMaskValid(0, 0, false);
    std::vector<unsigned char> ownerPlane(9, 1);
    Image<int> owner(3, 3, 0, true);
    owner.ReplaceMaskStrategy(std::make_unique<DataObjects::InstantMask>(
        Mask(reinterpret_cast<bool*>(ownerPlane.data()), 3, 3, false)));
    // With equal sizes the view can hold the new mask, so it is kept and written through: byte 0
    // becomes 0, byte 8 stays 1, and the mask still does not own its memory.
    owner.MoveFrom(std::move(same));
    EXPECT_EQ(ownerPlane[0], 0);
    EXPECT_EQ(ownerPlane[8], 1);
    EXPECT_FALSE(owner.GetMask().HasOwnerShip());
}

TEST(Image, CreateCopyIsDeepAndLeavesTheMaskUnmade)
{
    Image<unsigned int> image(2, 1, 3u, true);
    image.ReplaceMaskStrategy(std::make_unique<DataObjects::LazyMask>(2, 1, true));
    image.SetScaleI(millimetre);
    image.GetScalarFields().Add(QStringLiteral("n"));
    // Returned through the base class, so the caller can copy without knowing the pixel type.
    const std::unique_ptr<DataObjects::ImageVariant> copy = image.CreateCopy();
    EXPECT_FALSE(image.IsMaskSpawned());
    // Unlike the copy constructor, which keeps a lazy mask lazy, this copy has a real mask array,
    // filled from the source's value without creating one there.
    EXPECT_TRUE(copy->IsMaskSpawned());
    EXPECT_TRUE(copy->GetMask().IsValid(1, 0));
    EXPECT_EQ(copy->GetScaleI(), millimetre);
    EXPECT_NE(&copy->GetScaleI(), &image.GetScaleI());
    EXPECT_NE(copy->GetImageDataSPtr(), image.GetImageDataSPtr());
    EXPECT_TRUE(copy->GetScalarFields().Contains(QStringLiteral("n")));
    EXPECT_NE(copy->GetScalarFields().Get(QStringLiteral("n")), image.GetScalarFields().Get(QStringLiteral("n")));
}

} // namespace

} // namespace image_test_file
