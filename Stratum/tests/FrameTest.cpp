/*
 * Exercises frames through the small TestFrame type: components and their lookup by name, the
 * mask, attributes, scales, cropping, resizing, copying and the factory. Most tests start from the
 * fixture's frame, whose component A holds a different value at each position, so a wrong offset
 * shows up as a wrong number. After changes of size, ExpectConsistent compares the planes of the
 * components with the size the frame reports. Refused calls are checked twice, for their message
 * and for leaving the frame as it was. Tables of cases drive the name lookup, area copy, crop and
 * resize tests.
 */
#include "Keel/Exception.h"
#include "Stratum/C_Attribute.h"
#include "Stratum/I_Component.h"
#include "TestFrame.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace frame_test_file {

using namespace BufferApi;

namespace {

// Crop and SetSize both answer with this text; the RefusedSize rows spell it out again because
// their field is a const char*.
const QString boundaries = QStringLiteral("One of the lower end of the boundaries is larger than the upper end.");

// A 3 x 2 x 2 frame with components A (float, value 10z + 3y + x + 1) and B (bytes, 7).
class FrameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before each fixture test, so it has to tolerate repeats, although the factory
        // itself refuses a type registered twice.
        TestFrame::Register();
        frame.AddComponent("A", DT_FLOAT);
        frame.AddComponent("B", DT_BYTE);
        for (unsigned z = 0; z < 2; ++z)
            for (unsigned y = 0; y < 2; ++y)
                for (unsigned x = 0; x < 3; ++x) {
                    // The last pixel (2, 1, 1) holds 10 + 3 + 2 + 1 = 16. The + 1 keeps pixel (0,
                    // 0, 0) from being 0, so blank pixels can be told from original ones.
                    frame.SetValue(0, x, y, z, 10 * z + 3 * y + x + 1);
                    frame.SetValue(1, x, y, z, 7);
                }
    }

    // Every component has size-Z planes of the frame's width and height.
    void ExpectConsistent(const I_Frame& f)
    {
        for (unsigned k = 0; k < f.GetNumberOfComponents(); ++k) {
            const I_Component* component = f.GetComponent(int(k));
            // A failed ASSERT leaves this helper and not the calling test. It stops here because
            // the loop below would otherwise use planes that do not exist.
            ASSERT_EQ(component->GetNumberOfPlanes(), f.GetSizeZ()) << component->GetName();
            for (unsigned z = 0; z < f.GetSizeZ(); ++z) {
                EXPECT_EQ(component->GetPlane(z)->GetWidth(), f.GetSizeX());
                EXPECT_EQ(component->GetPlane(z)->GetHeight(), f.GetSizeY());
            }
        }
    }

    // Built with the fixture object, so it exists before SetUp adds the components.
    TestFrame frame{3, 2, 2};
};

TEST(Frame, NewFrameDefaults)
{
    TestFrame frame(4, 3, 2);
    EXPECT_TRUE(frame.GetName().empty());
    EXPECT_TRUE(frame.GetAttributes().empty());
    EXPECT_FALSE(frame.HasMask());
    for (const Mv::LinearScale* scale : {&frame.GetScaleX(), &frame.GetScaleY(), &frame.GetScaleZ()}) {
        EXPECT_EQ(scale->getFactor(), 1.0);
        EXPECT_EQ(scale->getOffset(), 0.0);
        EXPECT_EQ(scale->getUnit(), QStringLiteral("pixel"));
    }
    EXPECT_TRUE(frame.GetScaleI().getUnit().isEmpty());
    // The frame has no component yet, so there is nothing to hold an intensity scale: the call is
    // ignored and the factor still reads 1.
    frame.SetScaleI(Mv::LinearScale(5.0, 0.0, QStringLiteral("x"), QString()));
    EXPECT_EQ(frame.GetScaleI().getFactor(), 1.0);
    EXPECT_TRUE(frame.IsValid(3, 2, 1));
    // Without a mask any position counts as valid, even one outside the frame. Once a mask exists,
    // positions outside are invalid, as MaskLifecycle checks.
    EXPECT_TRUE(frame.IsValid(99, 99, 99));
}

TEST_F(FrameFixture, AddComponentRefusesATakenName)
{
    // The refused call asks for DT_WORD, so the float type read afterwards shows that the existing
    // component was left alone.
    EXPECT_EQ(MessageOf([&] { frame.AddComponent("A", DT_WORD); }), QStringLiteral("Component already exists."));
    EXPECT_EQ(frame.GetNumberOfComponents(), 2u);
    EXPECT_EQ(frame.GetComponentDataType(0), DT_FLOAT);
    EXPECT_EQ(frame.AddComponent("C", DT_WORD), 2u);
    EXPECT_EQ(frame.GetComponentIndex("C"), 2);
    // Names are case-sensitive, and an unknown one gives -1.
    EXPECT_EQ(frame.GetComponentIndex("c"), -1);
    // These three readers answer a bad index with an empty name, nullptr or 0 instead of throwing,
    // unlike the calls in the next test.
    EXPECT_EQ(frame.GetComponentName(7), "");
    EXPECT_EQ(frame.GetComponent(-1), nullptr);
    EXPECT_EQ(frame.GetValue(9, 0, 0, 0), 0.0);
}

TEST_F(FrameFixture, ComponentIndexErrorsAreVerificationFailures)
{
    // Caught by hand to check the exception's type and its text in one go.
    try {
        frame.GetComponentScale(-1);
        FAIL();
    } catch (const RTE::VerificationFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not find component with index -1 in frame!"));
    }
    // Index 2 is one past the last of the two components.
    EXPECT_THROW(frame.GetComponentDataType(2), RTE::VerificationFailed);
    EXPECT_EQ(MessageOf([&] { frame.RemoveComponent(2); }), QStringLiteral("The component's index was out of bounds."));
    EXPECT_EQ(MessageOf([&] { frame.RemoveComponentByName("Z"); }), QStringLiteral("The component was not found."));
}

TEST_F(FrameFixture, MaskLifecycle)
{
    // SetValid does not create a mask on demand; CreateMask has to come first.
    EXPECT_EQ(MessageOf([&] { frame.SetValid(1, 1, 0, false); }), QStringLiteral("The mask component was not created yet."));
    ASSERT_TRUE(frame.CreateMask());
    EXPECT_TRUE(frame.HasMask());
    const int index = frame.GetComponentIndex(I_Frame::COMPONENT_MASK);
    ASSERT_EQ(index, 2);
    EXPECT_EQ(frame.GetComponentScale(index).getUnit(), QStringLiteral("Valid"));
    EXPECT_EQ(frame.GetComponentScale(index).getDescription(), QStringLiteral("Mask"));
    // A new mask starts with its pixels valid, here at the last position of the frame.
    EXPECT_TRUE(frame.IsValid(2, 1, 1));
    EXPECT_FALSE(frame.IsValid(3, 0, 0));
    EXPECT_FALSE(frame.IsValid(0, 0, 2));
    frame.SetValid(1, 1, 0, false);
    EXPECT_FALSE(frame.IsValid(1, 1, 0));
    // Asking again, by either call, reports success but keeps the existing mask. The pixel made
    // invalid above would be valid again if the mask were rebuilt.
    EXPECT_TRUE(frame.CreateMask());
    EXPECT_TRUE(frame.AddMaskComponent({}));
    EXPECT_FALSE(frame.IsValid(1, 1, 0)) << "a second CreateMask keeps the values";
    EXPECT_EQ(frame.GetNumberOfComponents(), 3u);
    EXPECT_FALSE(frame.IsComponentDeletable(index));
    EXPECT_EQ(MessageOf([&] { frame.RemoveComponent(index); }), QStringLiteral("This component must not be deleted."));
    // Renaming the mask is ignored silently, while removing it by index throws. RemoveMask is the
    // call that takes it away.
    frame.RenameComponent(index, "Other");
    EXPECT_EQ(frame.GetComponentName(index), "MASK");
    frame.RemoveMask();
    EXPECT_FALSE(frame.HasMask());
    EXPECT_EQ(frame.GetNumberOfComponents(), 2u);
    // Without a mask this does nothing; in particular it does not take away an ordinary component.
    frame.RemoveMask();
    EXPECT_EQ(frame.GetNumberOfComponents(), 2u);
}

TEST_F(FrameFixture, BindingTakesTheLastMaskNameButTheCopyTheExactOne)
{
    frame.AddComponent("MASK", DT_BYTE);
    frame.AddComponent("MASK2", DT_BYTE);
    EXPECT_FALSE(frame.HasMask()) << "an ordinary component named MASK is no mask";
    // Binding is a separate step, and it picks the later of the two names: MASK2 at index 3, not
    // MASK at index 2.
    frame.BindComponents();
    ASSERT_TRUE(frame.HasMask());
    // Sets one pixel of MASK while MASK2 stays zero, so the two candidates give opposite answers
    // at (0, 0, 0) and show which one is bound.
    frame.SetValue(2, 0, 0, 0, 1);
    EXPECT_FALSE(frame.IsValid(0, 0, 0)) << "MASK2, all zero, is the mask";
    std::unique_ptr<I_Frame> copy(frame.Clone(true));
    EXPECT_TRUE(copy->IsValid(0, 0, 0)) << "the copy binds the exact name MASK";
    // Zero in MASK at this pixel, so the copy really reads that component and does not just call
    // everything valid.
    EXPECT_FALSE(copy->IsValid(1, 0, 0));
    // Removing a bound mask that is not protected by name drops the binding.
    frame.RemoveComponent(3);
    EXPECT_FALSE(frame.HasMask());
}

// Lookups by name stay right after every kind of change to the component list.
struct NameLookupCase
{
    const char* label;
    // Applied to a frame with A, B and C at 0, 1 and 2, after the first lookup has been made.
    std::function<void(TestFrame&)> change;
    // Names with the index each must have afterwards; -1 stands for a name that must not be found.
    std::vector<std::pair<std::string, int>> expected;
};

class FrameNameLookup : public ::testing::TestWithParam<NameLookupCase>
{
};

TEST_P(FrameNameLookup, FindsEveryNameAtItsIndex)
{
    TestFrame frame(2, 2, 1);
    frame.AddComponent("A", DT_FLOAT);
    frame.AddComponent("B", DT_BYTE);
    frame.AddComponent("C", DT_WORD);
    EXPECT_EQ(frame.GetComponentIndex("B"), 1) << "the index is built before the change";
    GetParam().change(frame);
    // Checks both ways of looking up, so that index and pointer cannot drift apart: a name without
    // an index must also give nullptr.
    for (const auto& [name, index] : GetParam().expected) {
        EXPECT_EQ(frame.GetComponentIndex(name), index) << name;
        I_Component* found = frame.GetComponentByName(name);
        EXPECT_EQ(found, index < 0 ? nullptr : frame.GetComponent(index)) << name;
    }
}

// The labels become part of the test names, which is why the last argument returns them.
// GoogleTest wants such names unique and made of letters and digits, so a new row needs a label of
// that kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameNameLookup,
    ::testing::Values(
        NameLookupCase{"Append", [](TestFrame& f) { f.AddComponent("D", DT_BYTE); }, {{"D", 3}, {"C", 2}, {"E", -1}}},
        NameLookupCase{"RemoveFirst", [](TestFrame& f) { f.RemoveComponent(0); }, {{"A", -1}, {"B", 0}, {"C", 1}}},
        NameLookupCase{"RemoveByName", [](TestFrame& f) { f.RemoveComponentByName("B"); }, {{"B", -1}, {"C", 1}}},
        NameLookupCase{"Rename",
                       [](TestFrame& f) { f.RenameComponent(1, "Z"); },
                       {{"B", -1}, {"Z", 1}, {"C", 2}}},
        NameLookupCase{"RenameThenAppendOldName",
                       [](TestFrame& f) {
                           // Renaming frees the old name at once. The new A goes to the end at
                           // index 3, while Y keeps place 0.
                           f.RenameComponent(0, "Y");
                           f.AddComponent("A", DT_BYTE);
                       },
                       {{"Y", 0}, {"A", 3}}},
        NameLookupCase{"MaskAddedAndRemoved",
                       [](TestFrame& f) {
                           // The mask takes index 3 and D index 4; removing the mask moves D down
                           // to 3, which the lookup has to follow.
                           f.CreateMask();
                           f.AddComponent("D", DT_BYTE);
                           f.RemoveMask();
                       },
                       {{"MASK", -1}, {"D", 3}}},
        NameLookupCase{"TypeChangeKeepsPlace",
                       [](TestFrame& f) { f.ChangeComponentDataType("B", DT_DOUBLE, false); },
                       {{"B", 1}, {"C", 2}}},
        NameLookupCase{"CopyHasItsOwnIndex",
                       [](TestFrame& f) {
                           std::unique_ptr<I_Frame> copy(f.Clone(true));
                           // Removing A from the copy moves its C from 2 to 1. The expected list
                           // then checks that the original still has A at 0 and C at 2.
                           copy->RemoveComponent(0);
                           EXPECT_EQ(copy->GetComponentIndex("C"), 1);
                       },
                       {{"A", 0}, {"C", 2}}}),
    [](const ::testing::TestParamInfo<NameLookupCase>& info) { return std::string(info.param.label); });

// Many components are added at the cost of one lookup each (a search per add would take minutes here).
TEST(Frame, ManyComponentsAreAddedAndFoundByName)
{
    TestFrame frame(1, 1, 1);
    const int count = 200000;
    for (int k = 0; k < count; ++k)
        ASSERT_EQ(frame.AddComponent("#" + std::to_string(k) + "#", DT_BYTE), unsigned(k));
    EXPECT_EQ(MessageOf([&] { frame.AddComponent("#77#", DT_BYTE); }), QStringLiteral("Component already exists."));
    // Samples 201 names, from 0 to 199400 in steps of 997, across the whole range.
    for (int k = 0; k < count; k += 997)
        EXPECT_EQ(frame.GetComponentIndex("#" + std::to_string(k) + "#"), k);
}

TEST_F(FrameFixture, ChangeComponentDataTypeConvertsValues)
{
    // 300.7 lies outside a byte's range and must be held at 255, not wrapped round to 44. The 16
    // at the last pixel fits and comes through unchanged.
    frame.SetValue(0, 0, 0, 0, 300.7);
    frame.SetComponentScale(0, Mv::LinearScale(2.0, 0.0, QStringLiteral("m"), QString()));
    frame.ChangeComponentDataType("A", DT_BYTE, true);
    EXPECT_EQ(frame.GetComponentDataType(0), DT_BYTE);
    EXPECT_EQ(frame.GetValue(0, 0, 0, 0), 255.0);
    EXPECT_EQ(frame.GetValue(0, 2, 1, 1), 16.0);
    EXPECT_EQ(frame.GetComponentScale(0).getUnit(), QStringLiteral("m"));
    // With false the component starts afresh in the new type: the 7s are gone, the pixels read 0
    // and the scale is back to counts. With true, as for A, values and scale are carried over.
    frame.ChangeComponentDataType("B", DT_DOUBLE, false);
    EXPECT_EQ(frame.GetValue(1, 0, 0, 0), 0.0);
    EXPECT_EQ(frame.GetComponentScale(1).getUnit(), QStringLiteral("counts"));
    EXPECT_EQ(MessageOf([&] { frame.ChangeComponentDataType("Z", DT_BYTE, true); }),
              QStringLiteral("Component does not exist."));
    ExpectConsistent(frame);
}

TEST_F(FrameFixture, AttributesAreOwnedAndReplaced)
{
    EXPECT_EQ(MessageOf([&] { frame.AddAttribute(nullptr); }), QStringLiteral("Attribute does not exist"));
    // The frame takes over the raw pointers, so the test deletes none of them. The second
    // attribute has the same name and replaces the first, which leaves one entry.
    frame.AddAttribute(new C_Attribute<int>("n", 1));
    frame.AddAttribute(new C_Attribute<int>("n", 2));
    ASSERT_EQ(frame.GetAttributes().size(), 1u);
    EXPECT_EQ(dynamic_cast<I_Attribute<int>*>(frame.GetAttribute("n"))->Get(), 2);
    // Source and target are the same list here, so replacing an attribute must not destroy the one
    // still to be copied.
    frame.CopyAttributes(frame.GetAttributes());
    EXPECT_EQ(dynamic_cast<I_Attribute<int>*>(frame.GetAttribute("n"))->Get(), 2);
    // Creating a plane attribute under a name in use replaces the old attribute, whatever its
    // kind, and returns the stored object itself.
    I_AttributePlane* plane = frame.CreateAttributePlane("n", 3, 1, DT_INT32);
    ASSERT_TRUE(plane);
    EXPECT_EQ(frame.GetAttribute("n"), plane);
    // A type the frame cannot create gives nullptr and leaves no entry under the name.
    EXPECT_EQ(frame.CreateAttribute("x", E_AttributeType(0)), nullptr);
    EXPECT_EQ(frame.GetAttribute("x"), nullptr);
    frame.RemoveAttribute("n");
    // Removing a name that is not there is allowed and does nothing.
    frame.RemoveAttribute("missing");
    EXPECT_TRUE(frame.GetAttributes().empty());
}

struct CopyAreaCase
{
    const char* name;
    // x and y are the target position. The other four are corners of the source area, both ends
    // included.
    unsigned x, y, x0, y0, x1, y1;
    std::vector<double> row0; // destination row 0 of A after the copy (destination starts at 0)
};

void PrintTo(const CopyAreaCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FrameCopyArea : public FrameFixture, public ::testing::WithParamInterface<CopyAreaCase>
{
};

TEST_P(FrameCopyArea, CopiesInsideTheSourceClippedToTheTarget)
{
    const CopyAreaCase& c = GetParam();
    // A is double here and float in the source, so the copy converts. C has no counterpart in the
    // source and must stay 0.
    TestFrame target(3, 2, 1);
    target.AddComponent("A", DT_DOUBLE);
    target.AddComponent("C", DT_DOUBLE);
    // The 0 is the target plane and the closing 1 the source plane, which is why the copied values
    // start at 11.
    target.CopyArea(c.x, c.y, 0, &frame, c.x0, c.y0, c.x1, c.y1, 1);
    std::vector<double> row0;
    for (unsigned x = 0; x < 3; ++x)
        row0.push_back(target.GetValue(0, x, 0, 0));
    EXPECT_EQ(row0, c.row0);
    EXPECT_EQ(target.GetValue(1, 0, 0, 0), 0.0) << "components without namesake stay";
}

// Swapped corners are put in order, but a source corner outside the source stops the whole copy:
// x1 = 3 in a width of 3 gives zeros. The target side is clipped instead, so starting at x = 2
// leaves room for just the 11. In secondRow the pixels (1, 1) and (2, 1) of plane 1 are 10 + 3 + 1
// + 1 = 15 and 16.
INSTANTIATE_TEST_SUITE_P(Cases, FrameCopyArea,
                         ::testing::Values(CopyAreaCase{"whole", 0, 0, 0, 0, 2, 1, {11, 12, 13}},
                                           CopyAreaCase{"swappedBounds", 0, 0, 2, 1, 0, 0, {11, 12, 13}},
                                           CopyAreaCase{"xAtWidth", 3, 0, 0, 0, 2, 1, {0, 0, 0}},
                                           CopyAreaCase{"pastSource", 0, 0, 0, 0, 3, 1, {0, 0, 0}},
                                           CopyAreaCase{"nearRightEdge", 2, 0, 0, 0, 2, 0, {0, 0, 11}},
                                           CopyAreaCase{"secondRow", 1, 0, 1, 1, 2, 1, {0, 15, 16}}));

struct CropCase
{
    const char* name;
    // First and last index in each direction, both included and relative to the old frame. They
    // may lie outside it: -1 to 1 gives three planes.
    int x0, x1, y0, y1, z0, z1;
    unsigned sx, sy, sz;
    double firstA; // A at (0, 0, 0) afterwards
    double lastB;  // B at the last position afterwards
};

void PrintTo(const CropCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameCrop : public FrameFixture, public ::testing::WithParamInterface<CropCase>
{
};

TEST_P(FrameCrop, CutsEveryComponent)
{
    const CropCase& c = GetParam();
    // Setting a fill value leaves existing pixels at 7. A 4 or 5 read from B afterwards therefore
    // marks a pixel that the crop added, and tells whose fill value it took.
    frame.GetPlane(1, 0)->SetFillValue(4);
    frame.GetPlane(1, 1)->SetFillValue(5);
    frame.Crop(c.x0, c.x1, c.y0, c.y1, c.z0, c.z1);
    EXPECT_EQ(frame.GetSizeX(), c.sx);
    EXPECT_EQ(frame.GetSizeY(), c.sy);
    EXPECT_EQ(frame.GetSizeZ(), c.sz);
    ExpectConsistent(frame);
    EXPECT_EQ(frame.GetValue(0, 0, 0, 0), c.firstA);
    EXPECT_EQ(frame.GetValue(1, c.sx - 1, c.sy - 1, c.sz - 1), c.lastB);
}

// blankPlanesAfter keeps no old plane, and its new ones take the 4 of plane 0, not the 5 of plane
// 1. In growRight column 3 is new, so B ends in 4, while A starts at the old (1, 0, 0), which is
// 2. The one pixel of inside is the old (1, 1, 1), 10 + 3 + 1 + 1 = 15.
INSTANTIATE_TEST_SUITE_P(Cases, FrameCrop,
                         ::testing::Values(CropCase{"same", 0, 2, 0, 1, 0, 1, 3, 2, 2, 1, 7},
                                           CropCase{"blankPlaneFirst", 0, 2, 0, 1, -1, 1, 3, 2, 3, 0, 7},
                                           CropCase{"blankPlanesAfter", 0, 2, 0, 1, 2, 3, 3, 2, 2, 0, 4},
                                           CropCase{"growRight", 1, 3, 0, 1, 0, 0, 3, 2, 1, 2, 4},
                                           CropCase{"inside", 1, 1, 1, 1, 1, 1, 1, 1, 1, 15, 7}));

TEST_F(FrameFixture, CropRefusalsChangeNothing)
{
    // Unlike CopyArea, Crop does not swap reversed bounds; it refuses them.
    EXPECT_EQ(MessageOf([&] { frame.Crop(0, 2, 1, 0, 0, 1); }), boundaries);
    EXPECT_EQ(MessageOf([&] { frame.Crop(0, 2, 0, 1, 1, 0); }), boundaries);
    EXPECT_EQ(frame.GetSizeY(), 2u);
    ExpectConsistent(frame);
    // A depth of 0 leaves no plane to take size and type from, so even valid bounds are refused.
    TestFrame flat(2, 2, 0);
    EXPECT_EQ(MessageOf([&] { flat.Crop(0, 1, 0, 1, 0, 0); }),
              QStringLiteral("Resize was called while the frame has no planes."));
}

TEST_F(FrameFixture, SetSizeCutsAndAppendsPlanes)
{
    frame.GetPlane(1, 0)->SetFillValue(4);
    // The size is the present one, so nothing may change, the last pixel included.
    frame.SetSize(3, 2, 2);
    EXPECT_EQ(frame.GetValue(0, 2, 1, 1), 16.0);
    // Grows the width, cuts the height and adds a plane in one call.
    frame.SetSize(4, 1, 3);
    ExpectConsistent(frame);
    // The old pixel (2, 0, 1) is 10 + 2 + 1 = 13 and keeps its place. Column 3 is new: 0 in A,
    // whose fill value was not set, and 4 in B.
    EXPECT_EQ(frame.GetValue(0, 2, 0, 1), 13.0);
    EXPECT_EQ(frame.GetValue(0, 3, 0, 0), 0.0);
    EXPECT_EQ(frame.GetValue(1, 3, 0, 0), 4.0) << "the crop fills with the fill value";
    EXPECT_EQ(frame.GetValue(1, 1, 0, 2), 4.0) << "appended planes hold the first plane's fill value";
}

struct RefusedSize
{
    const char* name;
    unsigned x, y, z;
    // Adds a component that has no planes before the call, so that the refusal comes from a
    // component and not from the requested size.
    bool planelessComponent;
    const char* message;
};

void PrintTo(const RefusedSize& c, std::ostream* os)
{
    *os << c.name;
}

class FrameSetSizeRefusal : public FrameFixture, public ::testing::WithParamInterface<RefusedSize>
{
};

TEST_P(FrameSetSizeRefusal, LeavesTheFrameAsItWas)
{
    // A refusal must come before any component is touched; otherwise some would have the new size
    // and others the old.
    const RefusedSize& c = GetParam();
    if (c.planelessComponent)
        frame.AppendComponent(new C_Component("Empty", DT_FLOAT));
    EXPECT_EQ(MessageOf([&] { frame.SetSize(c.x, c.y, c.z); }), QString::fromLatin1(c.message));
    EXPECT_EQ(frame.GetSizeX(), 3u);
    EXPECT_EQ(frame.GetSizeY(), 2u);
    EXPECT_EQ(frame.GetSizeZ(), 2u);
    // Looks at A and B alone, because the extra component of the last case has no planes to check.
    for (unsigned k = 0; k < 2; ++k) {
        ASSERT_EQ(frame.GetComponent(int(k))->GetNumberOfPlanes(), 2u);
        EXPECT_EQ(frame.GetPlane(int(k), 1)->GetWidth(), 3u);
    }
    EXPECT_EQ(frame.GetValue(0, 2, 1, 1), 16.0);
}

// zeroHeightDeeper asks for an extra plane together with a height of 0, so it fails if planes are
// appended before the height is checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameSetSizeRefusal,
    ::testing::Values(RefusedSize{"zeroDepth", 3, 2, 0, false, "There are no planes in this frame."},
                      RefusedSize{"zeroWidth", 0, 2, 2, false,
                                  "One of the lower end of the boundaries is larger than the upper end."},
                      RefusedSize{"zeroHeightDeeper", 3, 0, 3, false,
                                  "One of the lower end of the boundaries is larger than the upper end."},
                      RefusedSize{"componentWithoutPlanes", 4, 2, 2, true, "There are no planes in this frame."}));

TEST_F(FrameFixture, EqualityOfClones)
{
    frame.AddAttribute(new C_Attribute<int>("n", 1));
    std::unique_ptr<I_Frame> copy(frame.Clone(true));
    EXPECT_TRUE(frame.IsEqual(copy.get()));
    // Changed attribute values and pixels do not make frames unequal. A different scale or name
    // does, as the checks below show.
    dynamic_cast<I_Attribute<int>*>(copy->GetAttribute("n"))->Set(5);
    copy->SetValue(0, 0, 0, 0, 99);
    EXPECT_TRUE(frame.IsEqual(copy.get()));
    // The copy was written at this position, so the old value 1 proves that the pixels are not
    // shared.
    EXPECT_EQ(frame.GetValue(0, 0, 0, 0), 1.0);
    Mv::LinearScale scale = copy->GetScaleX();
    scale.setUnit(QStringLiteral("mm"));
    copy->SetScaleX(scale);
    EXPECT_TRUE(frame.IsDifferent(copy.get()));
    std::unique_ptr<I_Frame> renamed(frame.Clone(true));
    renamed->SetName("x");
    EXPECT_FALSE(frame.IsEqual(renamed.get()));
    EXPECT_FALSE(frame.IsEqual(nullptr));
}

TEST_F(FrameFixture, SubFrameKeepsPhysicalPositions)
{
    frame.SetScaleX(Mv::LinearScale(0.5, 1.0, QStringLiteral("mm"), QString()));
    frame.SetName("source");
    frame.AddAttribute(new C_Attribute<int>("n", 1));
    ASSERT_TRUE(frame.CreateMask());
    frame.SetValid(2, 1, 1, false);
    // The x bounds come in reverse and are put in order, giving columns 1 to 2, row 1 and plane 1.
    std::unique_ptr<I_Frame> sub(frame.CreateSubFrame(2, 1, 1, 1, 1, 1));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->GetSizeX(), 2u);
    EXPECT_EQ(sub->GetSizeY(), 1u);
    EXPECT_EQ(sub->GetSizeZ(), 1u);
    EXPECT_EQ(sub->GetName(), "source");
    // The offset moves with the cut so that a pixel keeps its physical position: old column 1 lies
    // at 1 * 0.5 + 1.0 = 1.5, and that is now column 0.
    EXPECT_EQ(sub->GetScaleX().getOffset(), 1.5);
    EXPECT_EQ(sub->GetScaleY().getOffset(), 1.0);
    EXPECT_EQ(sub->GetScaleZ().getOffset(), 1.0);
    ASSERT_TRUE(sub->GetAttribute("n"));
    // Old pixel (1, 1, 1), 10 + 3 + 1 + 1 = 15; its right neighbour is 16.
    EXPECT_EQ(sub->GetValue(0, 0, 0, 0), 15.0);
    EXPECT_EQ(sub->GetValue(0, 1, 0, 0), 16.0);
    EXPECT_EQ(sub->GetValue(1, 1, 0, 0), 7.0);
    ASSERT_TRUE(sub->HasMask());
    EXPECT_TRUE(sub->IsValid(0, 0, 0));
    // The invalid pixel (2, 1, 1) of the source is (1, 0, 0) here, so the mask is cut along with
    // the other components.
    EXPECT_FALSE(sub->IsValid(1, 0, 0));
    ExpectConsistent(*sub);

    TestFrame wide(10, 10, 1);
    // Bounds 5 and 2 become columns 2 to 5, four in all, and the offset is 2 with a factor of 1.
    std::unique_ptr<I_Frame> strip(wide.CreateSubFrame(5, 2, 0, 0, 0, 0));
    EXPECT_EQ(strip->GetSizeX(), 4u);
    EXPECT_EQ(strip->GetSizeY(), 1u);
    EXPECT_EQ(strip->GetScaleX().getOffset(), 2.0);
}

TEST_F(FrameFixture, SubFrameReachingPastTheLastPlaneKeepsTheDepth)
{
    // Planes 1 to 3 are requested but the source ends at plane 1. The result still gets three
    // planes: the first is the source's plane 1, and the next is blank.
    std::unique_ptr<I_Frame> sub(frame.CreateSubFrame(0, 2, 0, 1, 1, 3));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->GetSizeZ(), 3u);
    ExpectConsistent(*sub);
    EXPECT_EQ(sub->GetValue(0, 0, 0, 0), 11.0);
    EXPECT_EQ(sub->GetValue(0, 0, 0, 1), 0.0);
}

// A creator that throws, used to see what the factory does with a failing one.
I_Frame* Failing(const C_FrameBaseParam*)
{
    RTE_THROW(RTE::Exception, QStringLiteral("no"));
}

TEST(FrameFactory, RegistrationAndCreation)
{
    TestFrame::Register();
    C_FrameFactory* factory = C_FrameFactory::GetInstance();
    // The type is taken already, so this creator is refused. The frame made below shows that the
    // earlier creator stays in place.
    EXPECT_EQ(MessageOf([&] { factory->Register(TestFrame::FT_TEST, &Failing); }),
              QStringLiteral("Frame type already registered."));
    const C_FrameBaseParam param(2, 3, 1);
    std::unique_ptr<I_Frame> made(factory->CreateFrame(TestFrame::FT_TEST, &param));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetSizeY(), 3u);
    // An unknown type gives nullptr, not an exception.
    EXPECT_EQ(factory->CreateFrame("FT_NONE", &param), nullptr);
    EXPECT_TRUE(factory->Register("FT_FAILING", &Failing));
    // The exception thrown by the creator does not reach the caller; CreateFrame turns it into
    // nullptr, so callers have to check the result.
    EXPECT_EQ(factory->CreateFrame("FT_FAILING", &param), nullptr);
}

} // namespace

} // namespace frame_test_file
