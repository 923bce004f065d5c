/*
 * Checks VectorField and VectorFieldData in memory: construction, choices and processing flags,
 * enabling and masking, views on borrowed memory, assignment and arithmetic. Vectors are kept per
 * choice, while the enabled state, active choice and mask exist once per position; the active
 * choice selects what GetVector returns, and the enabled state and mask decide which positions
 * arithmetic changes. ViewMemory lends its arrays to the view tests and must outlive the views
 * made from it. Pair and TwoPixels supply small known values to the arithmetic tests, so a change
 * to them shifts the expected numbers.
 */
#include "PixelTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorField.h"

#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vector_field_test_file {

using DataObjects::VectorField;
using DataObjects::VectorFieldData;
using Math::Vector3T;
using Mv::LinearScale;
using Vec = Math::Vector3T<float>;

namespace {

// Expected wherever a position was never written, was cleared by disabling, or was divided by
// zero.
const Vec zero(0.0f, 0.0f, 0.0f);

// Casts without a range check on purpose of the callers: they also pass codes beyond the last
// choice, such as 7 and 9, to see how the field treats them.
DataObjects::tChoice Choice(unsigned int c)
{
    return static_cast<DataObjects::tChoice>(c);
}

TEST(VectorField, NewFieldHasItsDefaults)
{
    const VectorField field(Math::Size2T<unsigned int>{3, 2}, 16, 16, false, 1);
    EXPECT_EQ(field.GetRawSize(), 6u);
    EXPECT_TRUE(field.HasOwnerShip());
    for (unsigned int y = 0; y < 2; ++y)
        for (unsigned int x = 0; x < 3; ++x) {
            EXPECT_TRUE(field.IsEnabled(x, y));
            EXPECT_EQ(field.GetActiveChoice(x, y), 0u);
            EXPECT_TRUE(field.IsMaskValid(x, y));
            EXPECT_EQ(field.GetVector(x, y), zero);
        }
    // The position is the centre of the grid cell: 2 * 16 + 8 = 40 in x and 1 * 16 + 8 = 24 in y.
    EXPECT_EQ(field.GetPixelPos(2, 1), (Math::Point2T<unsigned int>(40, 24)));
    EXPECT_EQ(field.GetScaleI(), LinearScale(1.0, 0.0, QStringLiteral("pixel"), QString()));
    EXPECT_EQ(field.GetScaleX(), LinearScale(Mv::ScalePreset::X));
    EXPECT_TRUE(field.GetAttributes().isEmpty());
    EXPECT_EQ(field.GetScalarFields().GetSizeOfScalarFields().width, 3u);
}

TEST(VectorField, ConstructorsRefuseBadArguments)
{
    float plane[4] = {};
    // One zero grid step is enough for a refusal, on either axis. The cases with a plane argument
    // use the constructor for borrowed memory, which insists on Vx and Vy but takes a null Vz as
    // two-component data.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[] { VectorField(2, 2, 8, 8, false, 0); }, "Invalid number of choices"},
        {[] { VectorFieldData(2, 2, 0, 8, false, true); }, "Invalid grid."},
        {[] { VectorFieldData(2, 2, 8, 0, false, true); }, "Invalid grid."},
        {[&] { VectorFieldData({2, 2}, 0, 0, nullptr, plane, nullptr); }, "Invalid Vx plane."},
        {[&] { VectorFieldData({2, 2}, 0, 0, plane, nullptr, nullptr); }, "Invalid Vy plane."},
        {[&] { VectorFieldData({2, 2}, 8, 0, plane, plane, nullptr); }, "Invalid grid."},
    };
    for (const auto& [action, message] : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(action), message);
    // The number of choices is not limited to 1 or 4 here; that rule applies when a field is
    // converted to a frame.
    EXPECT_EQ(VectorField(2, 2, 8, 8, false, 2).GetChoicesCount(), 2u);
}

TEST(VectorField, ChoicesCodesAndFlags)
{
    VectorField field(2, 2, 8, 8, true, 4);
    const Vec v(1.0f, 2.0f, 3.0f);
    // Choices past the end are clamped to the last one. With four choices, 7 is written to choice
    // 3, and reading choice 9 gives that same vector.
    field.SetVectorAtChoice(0, 0, Choice(7), v);
    EXPECT_EQ(field.GetVectorAtChoice(0, 0, Choice(3)), v);
    EXPECT_EQ(field.GetActiveChoice(0, 0), 3u);
    EXPECT_EQ(field.GetVectorAtChoice(0, 0, Choice(9)), v);

    const Vec w(4.0f, 5.0f, 6.0f);
    field.SetVectorWithProcessingFlag(1, 0, DataObjects::PROCESSING_FLAG_2, w);
    EXPECT_EQ(field.GetVectorAtChoice(1, 0, Choice(3)), w);
    // Flag and active choice share one integer per position. PROCESSING_FLAG_2 is stored as 5,
    // from which GetProcessingFlag recovers the flag, while GetActiveChoice reports 3, the last
    // choice, where the vector was put.
    EXPECT_EQ(field.GetActiveChoiceRawPointer()[1], 5);
    EXPECT_EQ(field.GetProcessingFlag(1, 0), DataObjects::PROCESSING_FLAG_2);
    EXPECT_EQ(field.GetActiveChoice(1, 0), 3u);
    EXPECT_EQ(field.GetVector(1, 0), w);

    // Setting NO_PROCESSING_FLAG leaves the stored code as it is, so the flag stays. Choosing an
    // active choice overwrites the code and thereby ends the flag.
    field.SetProcessingFlag(1, 0, DataObjects::NO_PROCESSING_FLAG);
    EXPECT_EQ(field.GetProcessingFlag(1, 0), DataObjects::PROCESSING_FLAG_2);
    field.SetActiveChoice(1, 0, Choice(1));
    EXPECT_EQ(field.GetProcessingFlag(1, 0), DataObjects::NO_PROCESSING_FLAG);
    // Choice 1 was never written at this position, so switching to it shows zero although choice 3
    // still holds w.
    EXPECT_EQ(field.GetVector(1, 0), zero);

    // Another choice stays as it was.
    field.SetVector(Math::Point2T<unsigned int>(1, 0), v);
    // SetVector takes no choice and writes to the active one, which was set to 1 above.
    EXPECT_EQ(field.GetVectorAtChoice(1, 0, Choice(1)), v);
    EXPECT_EQ(field.GetVectorAtChoice(1, 0, Choice(3)), w);
}

// With a single choice, disabling erases the vector. With several, the vectors are kept and just
// the active choice falls back to 0.
TEST(VectorField, DisablingClearsByChoiceCount)
{
    const Vec v(1.0f, 2.0f, 0.0f);
    VectorField single(2, 1, 8, 8, false, 1);
    single.SetVector(0, 0, v);
    single.SetEnabled(0, 0, false);
    EXPECT_FALSE(single.IsEnabled(0, 0));
    EXPECT_EQ(single.GetVector(0, 0), zero);
    // Enabling again does not bring the erased vector back.
    single.SetEnabled(0, 0, true);
    EXPECT_EQ(single.GetVector(0, 0), zero);

    VectorField multi(2, 1, 8, 8, false, 4);
    for (unsigned int c = 0; c < 4; ++c)
        multi.SetVectorAtChoice(0, 0, Choice(c), Vec(float(c), 1.0f, 0.0f));
    // The loop left choice 3 active, because SetVectorAtChoice also activates the choice it
    // writes; the 0 below is therefore a real reset.
    multi.SetEnabled(0, 0, false);
    EXPECT_EQ(multi.GetActiveChoice(0, 0), 0u);
    for (unsigned int c = 0; c < 4; ++c)
        EXPECT_EQ(multi.GetVectorAtChoice(0, 0, Choice(c)), Vec(float(c), 1.0f, 0.0f));
    multi.SetEnabled(0, 0, true);
    EXPECT_EQ(multi.GetActiveChoice(0, 0), 0u);

    // Writing a vector to a disabled position enables it again, so callers need no separate
    // SetEnabled.
    single.SetEnabled(1, 0, false);
    single.SetVector(1, 0, v);
    EXPECT_TRUE(single.IsEnabled(1, 0));
}

TEST(VectorField, TwoComponentDataHasNoVz)
{
    VectorField field(2, 1, 8, 8, false, 1);
    // Asking for the missing Vz plane gives a null pointer and not an exception, so callers have
    // to test it before use.
    EXPECT_EQ(field.GetRawPointer(DataObjects::VZ, 0u), nullptr);
    field.SetVector(0, 0, Vec(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(field.GetVector(0, 0), Vec(1.0f, 2.0f, 0.0f));
    // A bad component raises RTE::Exception, while a bad choice raises RTE::VerificationFailed.
    // Raw access does not clamp the choice: with one choice, index 1 is refused.
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { field.GetVectorFieldData().GetRawPointer(DataObjects::tVectorComponent(3)); }),
              "Invalid component type");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { field.GetRawPointer(DataObjects::VX, 1u); }), "Invalid choice.");
}

TEST(VectorField, ChoiceDataAccessIsChecked)
{
    VectorField field(2, 1, 8, 8, false, 4);
    // The call without an argument is meant for fields with one choice; with four it refuses
    // instead of picking one.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { field.GetVectorFieldData(); }),
              "Vector field has more than one choice.");
    // Valid indices are 0 to 3. Unlike SetVectorAtChoice, which clamps, this access refuses 4 and
    // names it in the message.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { field.GetVectorFieldData(4u); }), "Choice 4 out of range.");
    // Addresses are compared, so the enum and the index overload must return the very same object
    // and not equal copies.
    EXPECT_EQ(&field.GetVectorFieldData(Choice(2)), &field.GetVectorFieldData(2u));
}

// A scaled point carries a single unit, so x and y must agree on it; equal factors and offsets do
// not help if the units differ.
TEST(VectorField, GetScaledNeedsOneUnit)
{
    VectorField field(2, 1, 8, 8, false, 1);
    field.SetScaleX(LinearScale(2.0, 1.0, QStringLiteral("mm"), QString()));
    field.SetScaleY(LinearScale(2.0, 1.0, QStringLiteral("pixel"), QString()));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { field.GetScaled(Math::Point2T<int>(3, 4)); }),
              "X/Y-scales have different units.");
    field.SetScaleY(LinearScale(2.0, 1.0, QStringLiteral("mm"), QString()));
    // Each coordinate is multiplied by the factor and then shifted by the offset: 3 * 2 + 1 = 7
    // and 4 * 2 + 1 = 9. The grid step does not enter.
    EXPECT_EQ(field.GetScaled(Math::Point2T<double>(3, 4)), (Math::Point2T<double>(7, 9)));
}

TEST(VectorField, SetScaleWritesIntoTheSharedScale)
{
    VectorField field(2, 1, 8, 8, false, 1);
    // Fetched before SetScaleX: the setter has to change this object in place. If it swapped in a
    // new one, earlier holders would keep the old factor and the callback would not run.
    auto shared = field.GetScaleXShared();
    int calls = 0;
    shared->setChangedCallback([&calls](const LinearScale&) { ++calls; });
    field.SetScaleX(LinearScale(3.0, 0.0, QStringLiteral("mm"), QString()));
    EXPECT_EQ(shared->getFactor(), 3.0);
    EXPECT_EQ(calls, 1);
}

// A view over caller-owned planes of a 2 x 1 field.
struct ViewMemory
{
    // Views point straight into these arrays, so a ViewMemory must live longer than the views made
    // from it. Two entries each match the 2 x 1 size used in View.
    float vx[2] = {};
    float vy[2] = {};
    bool enabled[2] = {true, true};
    int active[2] = {};
    // Kept as a member so that a test can see what a view writes into the attributes it was given.
    std::shared_ptr<DataObjects::AttributesContainer> attributes = std::make_shared<DataObjects::AttributesContainer>();

    // The planes, enabled states, active choices and attributes are shared with this struct. Mask,
    // scales and scalar fields are made anew on each call, so two views from one ViewMemory would
    // not share those.
    VectorField View()
    {
        const auto data = std::make_shared<VectorFieldData>(Math::Size2T<unsigned int>(2, 1), 8, 8, vx, vy, nullptr);
        return VectorField({data}, enabled, active, std::make_shared<DataObjects::Mask>(2, 1, true),
                           std::make_shared<LinearScale>(), std::make_shared<LinearScale>(),
                           std::make_shared<LinearScale>(), std::make_shared<LinearScale>(), attributes,
                           std::make_shared<DataObjects::ScalarFields>(2, 1));
    }
};

TEST(VectorField, ViewConstructorChecksItsParts)
{
    float plane[4] = {};
    bool enabled[4] = {};
    int active[4] = {};
    // Height and y step are fixed, while width, x step and Vz vary to build mismatching choices.
    // One plane serves as Vx and Vy alike, since these fields are to be refused and their values
    // do not matter.
    auto data = [&](unsigned int w, unsigned int gx, float* vz) {
        return std::make_shared<VectorFieldData>(Math::Size2T<unsigned int>(w, 1), gx, 8, plane, plane, vz);
    };
    auto scale = [] { return std::make_shared<LinearScale>(); };
    // Each false flag turns its part into a null pointer; scalarWidth sets the width of the scalar
    // fields, which must equal that of the vectors.
    auto view = [&](std::vector<std::shared_ptr<VectorFieldData>> choices, bool* e, int* a, bool mask, bool sx,
                    bool attributes, unsigned int scalarWidth) {
        VectorField(choices, e, a, mask ? std::make_shared<DataObjects::Mask>(2, 1, true) : nullptr,
                    sx ? scale() : nullptr, scale(), scale(), scale(),
                    attributes ? std::make_shared<DataObjects::AttributesContainer>() : nullptr,
                    std::make_shared<DataObjects::ScalarFields>(scalarWidth, 1));
    };
    // Each case spoils one part of an otherwise valid 2 x 1 set. The cases with two choices show
    // that all choices must agree in size, grid and presence of Vz.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[&] { view({data(2, 8, nullptr)}, nullptr, active, true, true, true, 2); }, "Enabled field is not valid."},
        {[&] { view({data(2, 8, nullptr)}, enabled, nullptr, true, true, true, 2); }, "Active choice is not valid."},
        {[&] { view({data(2, 8, nullptr)}, enabled, active, false, true, true, 2); }, "Mask is not valid."},
        {[&] { view({data(2, 8, nullptr)}, enabled, active, true, false, true, 2); }, "ScaleX is not valid."},
        {[&] { view({data(2, 8, nullptr)}, enabled, active, true, true, false, 2); }, "Attributes are not valid."},
        {[&] { view({}, enabled, active, true, true, true, 2); }, "No vector fields."},
        {[&] { view({data(2, 8, nullptr), data(1, 8, nullptr)}, enabled, active, true, true, true, 2); },
         "Vector fields have different sizes."},
        {[&] { view({data(2, 8, nullptr), data(2, 4, nullptr)}, enabled, active, true, true, true, 2); },
         "Vector fields have different grids."},
        {[&] { view({data(2, 8, nullptr), data(2, 8, plane)}, enabled, active, true, true, true, 2); },
         "Vector fields have different HasVz-states: some are 2C others are 3C."},
        {[&] { view({data(2, 8, nullptr)}, enabled, active, true, true, true, 3); },
         "Sizes of scalar fields is different to vector field size."},
    };
    for (const auto& [action, message] : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(action), message);
}

TEST(VectorField, ViewWorksOnTheBorrowedMemory)
{
    ViewMemory memory;
    VectorField view = memory.View();
    EXPECT_FALSE(view.HasOwnerShip());
    view.SetVector(1, 0, Vec(5.0f, 6.0f, 0.0f));
    EXPECT_EQ(memory.vx[1], 5.0f);
    view.SetEnabled(0, 0, false);
    EXPECT_FALSE(memory.enabled[0]);

    // Copying a view gives a field with memory of its own, so the copy stays usable after the
    // borrowed arrays are gone.
    const VectorField copy(view);
    EXPECT_TRUE(copy.HasOwnerShip());
    EXPECT_NE(copy.GetRawPointer(DataObjects::VX, 0u), memory.vx);
    EXPECT_EQ(copy.GetVector(1, 0), Vec(5.0f, 6.0f, 0.0f));
}

TEST(VectorField, MoveIntoAViewOfTheSameSizeWritesTheViewedMemory)
{
    ViewMemory memory;
    VectorField view = memory.View();
    VectorField source(2, 1, 4, 4, false, 1);
    source.SetVector(0, 0, Vec(1.0f, 2.0f, 0.0f));
    source.GetAttributes().setAttributeValue("Name", std::string("moved"));
    // With equal sizes a move into a view copies the content into the viewed memory. The view
    // remains a view and keeps its own grid step of 8, although the source has 4.
    view = std::move(source);
    EXPECT_FALSE(view.HasOwnerShip());
    EXPECT_EQ(memory.vx[0], 1.0f);
    EXPECT_EQ(memory.vy[0], 2.0f);
    EXPECT_TRUE(memory.attributes->contains("Name"));
    EXPECT_EQ(view.GetGridX(), 8u);
    // The source is read after the move on purpose: its content was copied, not taken, so it still
    // holds its vector.
    EXPECT_EQ(source.GetVector(0, 0), Vec(1.0f, 2.0f, 0.0f));

    // Of another size the fields change places.
    VectorField other(3, 1, 4, 4, false, 1);
    // A field of width 3 does not fit the borrowed arrays, so the two objects swap. The former
    // view now owns its memory, and other has become the view on memory, which must therefore
    // outlive it.
    view = std::move(other);
    EXPECT_TRUE(view.HasOwnerShip());
    EXPECT_EQ(view.GetWidth(), 3u);
    EXPECT_FALSE(other.HasOwnerShip());
    EXPECT_EQ(other.GetRawPointer(DataObjects::VX, 0u), memory.vx);
}

TEST(VectorField, CopyAssignmentChecksBeforeWriting)
{
    VectorField target(2, 1, 8, 8, false, 1);
    target.SetVector(0, 0, Vec(9.0f, 9.0f, 0.0f));
    const VectorField fourChoices(2, 1, 8, 8, false, 4);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target = fourChoices; }), "Different number of choices.");
    const VectorField wider(3, 1, 8, 8, false, 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target = wider; }),
              "Source and destination have different sizes.");
    // Both refused assignments must leave the target untouched, so every check has to come before
    // the first write.
    EXPECT_EQ(target.GetVector(0, 0), Vec(9.0f, 9.0f, 0.0f));

    VectorField source(2, 1, 4, 2, false, 1);
    source.SetVector(1, 0, Vec(3.0f, 4.0f, 0.0f));
    source.SetMaskValid(0, 0, false);
    source.SetEnabled(0, 0, false);
    source.SetScaleY(LinearScale(5.0, 0.0, QStringLiteral("mm"), QString()));
    source.GetAttributes().setAttributeValue("Source", 1);
    source.GetScalarFields().Add(QStringLiteral("peak"), 2.5f);
    target.GetAttributes().setAttributeValue("Old", 1);
    // Takes over vectors, enabled states, mask, scales, attributes and scalar fields, but not the
    // grid: the target stays at 8 although the source has 4. Attributes are replaced, not merged,
    // so "Old" is gone.
    target = source;
    EXPECT_EQ(target.GetGridX(), 8u);
    EXPECT_EQ(target.GetVector(1, 0), Vec(3.0f, 4.0f, 0.0f));
    EXPECT_FALSE(target.IsEnabled(0, 0));
    EXPECT_FALSE(target.IsMaskValid(0, 0));
    EXPECT_EQ(target.GetScaleY().getFactor(), 5.0);
    EXPECT_TRUE(target.GetAttributes().contains("Source"));
    EXPECT_FALSE(target.GetAttributes().contains("Old"));
    EXPECT_TRUE(target.GetScalarFields().Contains(QStringLiteral("peak")));
}

TEST(VectorField, SetAttributesOfItsOwnSetChangesNothing)
{
    VectorField field(2, 1, 8, 8, false, 1);
    field.GetAttributes().setAttributeValue("Kept", 1);
    // Source and destination are the same object here. Clearing the destination before copying
    // would empty the source as well and lose "Kept".
    field.SetAttributes(field.GetAttributes());
    EXPECT_TRUE(field.GetAttributes().contains("Kept"));
}

// A 2 x 1 field holding (2, 4, 6) at (0, 0) and (1, 1, 1) at (1, 0), both enabled.
VectorField Pair(unsigned int choices = 1)
{
    VectorField field(2, 1, 8, 8, true, choices);
    // A new field has choice 0 active, so with several choices the two vectors go into choice 0
    // and the other choices stay zero.
    field.SetVector(0, 0, Vec(2.0f, 4.0f, 6.0f));
    field.SetVector(1, 0, Vec(1.0f, 1.0f, 1.0f));
    return field;
}

// Gives an image of the same size as Pair, so each pixel acts on the vector at its own position.
// With secondValid false the second pixel is masked out.
template <class T>
DataObjects::Image<T> TwoPixels(T first, T second, bool secondValid = true)
{
    DataObjects::Image<T> image(2u, 1u, true);
    image(0, 0) = first;
    image(1, 0) = second;
    image.SetMaskValid(1, 0, secondValid);
    return image;
}

TEST(VectorFieldArithmetic, InPlaceWithNumbersAndImages)
{
    struct Case
    {
        const char* name;
        std::function<void(VectorField&)> apply;
        Vec first;
        Vec second;
    };
    // Division by zero, by negative zero or by a zero pixel gives a zero vector, not infinity. A
    // masked pixel leaves its vector alone: (1, 1, 1) is not multiplied by 7. In the word image, 1
    // / 3 is expected as the double quotient rounded to float.
    const std::vector<Case> cases = {
        {"times 2", [](VectorField& f) { f *= 2.0f; }, {4, 8, 12}, {2, 2, 2}},
        {"plus 1", [](VectorField& f) { f += 1.0f; }, {3, 5, 7}, {2, 2, 2}},
        {"by 2", [](VectorField& f) { f /= 2.0f; }, {1, 2, 3}, {0.5f, 0.5f, 0.5f}},
        {"by 0", [](VectorField& f) { f /= 0.0f; }, {0, 0, 0}, {0, 0, 0}},
        {"by -0", [](VectorField& f) { f /= -0.0f; }, {0, 0, 0}, {0, 0, 0}},
        {"byte image times", [](VectorField& f) { f *= TwoPixels<unsigned char>(3, 5); }, {6, 12, 18}, {5, 5, 5}},
        {"byte image by", [](VectorField& f) { f /= TwoPixels<unsigned char>(0, 4); }, {0, 0, 0}, {0.25f, 0.25f, 0.25f}},
        {"double image masked", [](VectorField& f) { f *= TwoPixels<double>(0.5, 7.0, false); }, {1, 2, 3}, {1, 1, 1}},
        {"word image by", [](VectorField& f) { f /= TwoPixels<unsigned short>(2, 3); }, {1, 2, 3},
         {float(1.0 / 3.0), float(1.0 / 3.0), float(1.0 / 3.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The operators work in place, so each case needs a fresh field; a reused one would carry
        // the previous result along.
        VectorField field = Pair();
        c.apply(field);
        EXPECT_EQ(field.GetVector(0, 0), c.first);
        EXPECT_EQ(field.GetVector(1, 0), c.second);
    }
}

TEST(VectorFieldArithmetic, OnlyEnabledValidPositionsTakePart)
{
    VectorField field = Pair();
    // The masked position keeps (2, 4, 6) even under a division by zero, while the valid one
    // beside it is cleared.
    field.SetMaskValid(0, 0, false);
    field /= 0.0f;
    EXPECT_EQ(field.GetVector(0, 0), Vec(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(field.GetVector(1, 0), zero);

    VectorField nan = Pair();
    // NaN is not treated like a zero divisor: it passes into the result instead of clearing the
    // vector.
    nan /= std::nanf("");
    EXPECT_TRUE(std::isnan(nan.GetVector(0, 0).x));
}

TEST(VectorFieldArithmetic, MultiChoiceChangesTheSelectedChoiceOnly)
{
    VectorField field(1, 1, 8, 8, false, 4);
    field.SetVectorAtChoice(0, 0, Choice(0), Vec(1.0f, 1.0f, 0.0f));
    // Written last, so choice 2 is the active one when the field is multiplied: its 3 becomes 6,
    // and the 1 in choice 0 stays. Swapping the two writes would turn the expectations around.
    field.SetVectorAtChoice(0, 0, Choice(2), Vec(3.0f, 3.0f, 0.0f));
    field *= 2.0f;
    EXPECT_EQ(field.GetVectorAtChoice(0, 0, Choice(2)), Vec(6.0f, 6.0f, 0.0f));
    EXPECT_EQ(field.GetVectorAtChoice(0, 0, Choice(0)), Vec(1.0f, 1.0f, 0.0f));
}

TEST(VectorFieldArithmetic, Refusals)
{
    // Against the 8 x 8 grid of Pair, the first field differs in the y step alone, the second in
    // both steps, and the third in size as well. The expected messages thus fix the order of the
    // checks: size, then x step, then y step.
    const VectorField other(2, 1, 8, 4, true, 1);
    const VectorField otherGridX(2, 1, 4, 4, true, 1);
    const VectorField otherSize(3, 1, 4, 4, true, 1);
    const DataObjects::Image<float> wide(3u, 1u, true);
    const std::vector<std::pair<std::function<void(VectorField&)>, QString>> cases = {
        {[&](VectorField& f) { f += other; },
         "Arithmetic operations on vector fields don't allow vector fields with different grid sizes in y."},
        {[&](VectorField& f) { f = f + other; },
         "Arithmetic operations on vector fields don't allow vector fields with different grid sizes in y."},
        {[&](VectorField& f) { f -= otherGridX; },
         "Arithmetic operations on vector fields don't allow vector fields with different grid sizes."},
        {[&](VectorField& f) { f = f - otherSize; },
         "Arithmetic operations on vector fields don't allow vector fields with different sizes."},
        {[&](VectorField& f) { f *= wide; }, "The size of the image and this vector field aren't equal."},
        {[&](VectorField& f) { f = f / wide; }, "The size of the image and this vector field aren't equal."},
    };
    for (const auto& [action, message] : cases) {
        VectorField field = Pair();
        // The init-capture gives the structured binding a name of its own, since C++17 does not
        // let a lambda capture the binding directly.
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&, &action = action] { action(field); }), message);
        // A refused operation must not have changed any vector, so the checks have to precede the
        // loop over the positions.
        EXPECT_EQ(field.GetVector(0, 0), Vec(2.0f, 4.0f, 6.0f));
    }
}

TEST(VectorFieldArithmetic, FreeOperatorsWithNumbersGiveOneChoice)
{
    VectorField field = Pair(4);
    // Makes choice 3 active at (1, 0). The one-choice result must take its vector from there and
    // not from choice 0, which holds (1, 1, 1).
    field.SetVectorAtChoice(1, 0, Choice(3), Vec(1.0f, 0.0f, 0.0f));
    field.SetMaskValid(0, 0, false);
    field.GetAttributes().setAttributeValue("Kept", 1);
    const VectorField huge = field * 1e300;
    EXPECT_EQ(huge.GetChoicesCount(), 1u);
    // 1 * 1e300 is beyond the range of float and is limited to FLT_MAX instead of becoming
    // infinite; the zero components stay 0.
    EXPECT_EQ(huge.GetVector(1, 0), Vec(FLT_MAX, 0.0f, 0.0f));
    // At an invalid position the new field holds zero, whereas the in-place operators leave the
    // old vector. The position stays enabled and invalid.
    EXPECT_EQ(huge.GetVector(0, 0), zero);
    EXPECT_TRUE(huge.IsEnabled(0, 0));
    EXPECT_FALSE(huge.IsMaskValid(0, 0));
    EXPECT_TRUE(huge.GetAttributes().contains("Kept"));

    VectorField disabled = Pair();
    disabled.SetEnabled(1, 0, false);
    const VectorField halved = disabled / 2.0;
    EXPECT_EQ(halved.GetVector(0, 0), Vec(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(halved.IsEnabled(1, 0));
    EXPECT_EQ((disabled / 0.0).GetVector(0, 0), zero);
}

TEST(VectorFieldArithmetic, AddingFields)
{
    VectorField a = Pair();
    VectorField b = Pair();
    // Each operand is disabled at a different position. One disabled operand suffices to disable
    // the sum there and clear its vector, so both positions end up disabled.
    b.SetEnabled(0, 0, false);
    a.SetEnabled(1, 0, false);
    a += b;
    EXPECT_FALSE(a.IsEnabled(0, 0));
    EXPECT_EQ(a.GetVector(0, 0), zero);
    EXPECT_FALSE(a.IsEnabled(1, 0));
    EXPECT_EQ(a.GetVector(1, 0), zero);

    VectorField c = Pair();
    VectorField d = Pair();
    d.SetMaskValid(1, 0, false);
    c -= d;
    EXPECT_EQ(c.GetVector(0, 0), zero);
    // Where one operand is invalid, the in-place form keeps the left vector unchanged but takes
    // over the invalid mark.
    EXPECT_EQ(c.GetVector(1, 0), Vec(1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(c.IsMaskValid(1, 0));

    const VectorField e = Pair();
    VectorField f = Pair();
    f.SetMaskValid(1, 0, false);
    const VectorField difference = e - f;
    // The free operator gives zero at the invalid position instead of keeping the left vector as
    // -= does above.
    EXPECT_EQ(difference.GetVector(1, 0), zero);
    EXPECT_TRUE(difference.IsEnabled(1, 0));
    EXPECT_FALSE(difference.IsMaskValid(1, 0));
    // The operands may differ in their number of choices. The active vectors are added, 2 + 2 = 4
    // and so on, and the result has one choice.
    const VectorField sum = e + Pair(4);
    EXPECT_EQ(sum.GetChoicesCount(), 1u);
    EXPECT_EQ(sum.GetVector(0, 0), Vec(4.0f, 8.0f, 12.0f));
}

TEST(VectorFieldArithmetic, FreeOperatorWithImageKeepsChoices)
{
    VectorField field = Pair(4);
    field.SetVectorWithProcessingFlag(1, 0, DataObjects::PROCESSING_FLAG_1, Vec(2.0f, 2.0f, 2.0f));
    // Unlike the operators with a number, this one keeps all four choices and the flag. The
    // flagged vector at (1, 0) is the one multiplied, 2 * 3 = 6, and the operand itself stays as
    // it was.
    const VectorField result = field * TwoPixels<int>(2, 3);
    EXPECT_EQ(result.GetChoicesCount(), 4u);
    EXPECT_EQ(result.GetProcessingFlag(1, 0), DataObjects::PROCESSING_FLAG_1);
    EXPECT_EQ(result.GetVector(1, 0), Vec(6.0f, 6.0f, 6.0f));
    EXPECT_EQ(field.GetVector(1, 0), Vec(2.0f, 2.0f, 2.0f));
}

} // namespace

} // namespace vector_field_test_file
