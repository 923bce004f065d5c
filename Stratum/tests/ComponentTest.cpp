/*
 * Builds components with and without a frame and checks how their lists of planes grow, shrink,
 * get replaced and get cloned. A frame handed to the constructor decides the number and size of
 * the planes; without one the list starts empty and is filled through AddPlane. Refusals are
 * compared by their text through MessageOf, so rewording a message in the component breaks these
 * tests. The removal cases run from a table in which the planes carry their original index as
 * pixel value, so the survivors can be read back.
 */
#include "Keel/Exception.h"
#include "Stratum/C_Component.h"
#include "Stratum/C_PlaneFactory.h"
#include "TestFrame.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace component_test_file {

using namespace BufferApi;

namespace {

TEST(Component, MadeForAFrameHasZeroPlanesAndTheCountsScale)
{
    // Width 4, height 3 and two planes, so the last pixel is (3, 2) and the last plane index is 1.
    TestFrame frame(4, 3, 2);
    C_Component component("A", DT_WORD, &frame, true);
    ASSERT_EQ(component.GetNumberOfPlanes(), 2u);
    for (unsigned z = 0; z < 2; ++z) {
        EXPECT_EQ(component.GetPlane(z)->GetWidth(), 4u);
        EXPECT_EQ(component.GetPlane(z)->GetHeight(), 3u);
        EXPECT_EQ(component.GetPlane(z)->GetValue(3, 2), 0.0);
    }
    EXPECT_EQ(component.GetScale().getUnit(), QStringLiteral("counts"));
    EXPECT_EQ(component.GetScale().getFactor(), 1.0);
    EXPECT_TRUE(component.GetScale().getDescription().isEmpty());
    // Reading past the last plane answers nullptr, while SetPlane and RemovePlane throw for such
    // an index.
    EXPECT_EQ(component.GetPlane(2), nullptr);

    C_Component loose("B", DT_WORD);
    EXPECT_EQ(loose.GetNumberOfPlanes(), 0u);
    EXPECT_EQ(loose.GetPlane(0), nullptr);
}

TEST(Component, NamesAndPlaneMemoryChecks)
{
    // A colon with nothing after it is refused. A text after the colon, or no colon at all, is
    // accepted, as the two cases further down show.
    EXPECT_EQ(MessageOf([] { C_Component c("TS:", DT_FLOAT); }),
              QStringLiteral("Empty scalar field names (\"TS:\") are not allowed."));
    EXPECT_THROW(C_Component("TS:", DT_FLOAT), RTE::VerificationFailed);
    EXPECT_NO_THROW(C_Component("TS:a", DT_FLOAT));
    EXPECT_NO_THROW(C_Component("TS", DT_FLOAT));

    TestFrame frame(2, 2, 2);
    // The list is one entry longer than the frame has planes and is still refused, whereas the two
    // entries used below are accepted.
    std::vector<void*> three(3, nullptr);
    EXPECT_EQ(MessageOf([&] { C_Component c("A", DT_FLOAT, &frame, true, three); }),
              QStringLiteral("Not enough plane data memory defined for required number of planes"));
    EXPECT_EQ(MessageOf([&] { C_Component c("A", DT_UNKNOWN, &frame, true); }), QStringLiteral("Plane of of memory."));

    auto* first = new float[4]{1, 2, 3, 4};
    // A pointer in the list becomes the plane's own pixel memory without a copy, and a null entry
    // makes the component allocate that plane itself. Pixel (1, 1) of a plane 2 wide is element 1
    // * 2 + 1 = 3 of the array, which holds 4.
    std::vector<void*> memory{first, nullptr};
    C_Component onMemory("A", DT_FLOAT, &frame, true, memory);
    EXPECT_EQ(onMemory.GetPlane(0)->GetData(), first);
    EXPECT_EQ(onMemory.GetPlane(0)->GetValue(1, 1), 4.0);
    EXPECT_NE(onMemory.GetPlane(1)->GetData(), nullptr);
}

TEST(Component, SetPlaneChecksInOrder)
{
    TestFrame frame(2, 2, 2);
    C_Component component("A", DT_FLOAT, &frame, true);
    const std::shared_ptr<I_PlaneBase> wide(CreatePlane(DT_FLOAT, 3, 2));
    const std::shared_ptr<I_PlaneBase> bytes(CreatePlane(DT_BYTE, 2, 2));
    // Wrong in size and in type at once: the size message it gets below shows that the size is
    // checked before the type.
    const std::shared_ptr<I_PlaneBase> wideBytes(CreatePlane(DT_BYTE, 3, 2));
    const std::shared_ptr<I_PlaneBase> good(CreatePlane(DT_FLOAT, 2, 2));

    const QString outOfBounds = MessageOf([&] { component.SetPlane(2, good); });
    // The message carries a source line number in the middle, so just its start and its end are
    // compared.
    EXPECT_TRUE(outOfBounds.startsWith(QStringLiteral("Plane index was out of bounds. 2 out of bounds 0 - 1 [line ")))
        << outOfBounds.toStdString();
    EXPECT_TRUE(outOfBounds.endsWith(QStringLiteral("C_Component.cpp]")));
    EXPECT_EQ(MessageOf([&] { component.SetPlane(0, nullptr); }), QStringLiteral("New plane is invalid."));
    EXPECT_EQ(MessageOf([&] { component.SetPlane(0, wide); }), QStringLiteral("Plane size is different."));
    EXPECT_EQ(MessageOf([&] { component.SetPlane(0, bytes); }), QStringLiteral("Plane type is different."));
    EXPECT_EQ(MessageOf([&] { component.SetPlane(0, wideBytes); }), QStringLiteral("Plane size is different."));
    component.SetPlane(1, good);
    EXPECT_EQ(component.GetPlane(1), good.get());

    // With no planes the upper bound 0 - 1 wraps round in unsigned 32-bit arithmetic, which gives
    // the 4294967295 in the message.
    C_Component empty("B", DT_FLOAT);
    EXPECT_TRUE(MessageOf([&] { empty.RemovePlane(0); })
                    .startsWith(QStringLiteral("Plane index was out of bounds. 0 out of bounds 0 - 4294967295 [line ")));
}

TEST(Component, InsertPlanesPutsTheGivenPlaneFirst)
{
    C_Component component("A", DT_INT32);
    I_PlaneBase* a = CreatePlane(DT_INT32, 2, 2);
    I_PlaneBase* b = CreatePlane(DT_INT32, 2, 2);
    component.AddPlane(a);
    component.AddPlane(b);
    I_PlaneBase* p = CreatePlane(DT_INT32, 2, 2);
    // The fill value is what new planes made after this one start with. The two further planes
    // below therefore read 6 although no pixel was set.
    p->SetFillValue(6);
    // Three planes go in before index 0: p itself, then two separate new ones. The old planes a
    // and b move from 0 and 1 to 3 and 4.
    component.InsertPlanes(0, 3, p);
    ASSERT_EQ(component.GetNumberOfPlanes(), 5u);
    EXPECT_EQ(component.GetPlane(0), p);
    EXPECT_EQ(component.GetPlane(1)->GetValue(1, 1), 6.0);
    EXPECT_EQ(component.GetPlane(2)->GetValue(0, 0), 6.0);
    EXPECT_NE(component.GetPlane(1), component.GetPlane(2));
    EXPECT_EQ(component.GetPlane(3), a);
    EXPECT_EQ(component.GetPlane(4), b);
    // Index 5 equals the number of planes, one past the last, and is refused without changing the
    // list.
    EXPECT_THROW(component.InsertPlanes(5, 1, CreatePlane(DT_INT32, 2, 2)), RTE::Exception);
    EXPECT_EQ(component.GetNumberOfPlanes(), 5u);
}

// One row of the removal table; kept lists the original indices of the planes that must remain, in
// order.
struct RemovalCase
{
    const char* name;
    int first; // -100: TruncatePlanes(count)
    int count;
    std::vector<int> kept;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RemovalCase. Failures then show the case's name instead of raw bytes.
void PrintTo(const RemovalCase& c, std::ostream* os)
{
    *os << c.name;
}

class ComponentRemoval : public ::testing::TestWithParam<RemovalCase>
{
};

TEST_P(ComponentRemoval, KeepsTheRightPlanes)
{
    const RemovalCase& c = GetParam();
    C_Component component("A", DT_INT32);
    for (int i = 0; i < 4; ++i) {
        I_PlaneBase* plane = CreatePlane(DT_INT32, 1, 1);
        // The single pixel stores the plane's original index, which identifies the plane after
        // others have moved up.
        plane->SetValue(0, 0, i);
        component.AddPlane(plane);
    }
    // The marker is compared exactly, because other negative values are real inputs: the table
    // also removes from -5.
    if (c.first == -100)
        component.TruncatePlanes(c.count);
    else
        component.RemovePlanes(c.first, c.count);
    std::vector<int> kept;
    for (unsigned i = 0; i < component.GetNumberOfPlanes(); ++i)
        kept.push_back(component.GetPlane(i)->GetValueAsInt(0, 0));
    EXPECT_EQ(kept, c.kept);
}

// A negative first counts as 0 with the count unchanged, so (-5, 2) removes planes 0 and 1. A
// count reaching past the end is cut, so (2, 9) removes 2 and 3. Truncating to a negative count
// empties the list, and truncating to more than there is changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ComponentRemoval,
                         ::testing::Values(RemovalCase{"truncate0", -100, 0, {}}, RemovalCase{"truncateNeg", -100, -1, {}},
                                           RemovalCase{"truncate2", -100, 2, {0, 1}},
                                           RemovalCase{"truncateMore", -100, 9, {0, 1, 2, 3}},
                                           RemovalCase{"negativeFirst", -5, 2, {2, 3}},
                                           RemovalCase{"middle", 1, 2, {0, 3}},
                                           RemovalCase{"pastEnd", 4, 2, {0, 1, 2, 3}},
                                           RemovalCase{"countCut", 2, 9, {0, 1}},
                                           RemovalCase{"countZero", 1, 0, {0, 1, 2, 3}}));

TEST(Component, CloneAndEquality)
{
    TestFrame frame(2, 2, 2);
    C_Component component("A", DT_FLOAT, &frame, true);
    component.GetPlane(0)->SetFillValue(1.0);
    component.GetPlane(1)->SetFillValue(1.0);
    // One pixel now differs from the fill value, so a clone with the data reads 5 here and a clone
    // without it reads 1.
    component.GetPlane(0)->SetValue(0, 0, 5.0);
    component.SetScale(Mv::LinearScale(2.0, 1.0, QStringLiteral("m"), QStringLiteral("d")));

    std::unique_ptr<C_Component> blank(component.Clone(false));
    std::unique_ptr<C_Component> full(component.Clone(true));
    EXPECT_EQ(blank->GetPlane(0)->GetValue(0, 0), 1.0);
    EXPECT_EQ(blank->GetPlane(1)->GetValue(1, 1), 1.0);
    EXPECT_EQ(blank->GetScale().getUnit(), QStringLiteral("m"));
    EXPECT_EQ(full->GetPlane(0)->GetValue(0, 0), 5.0);
    EXPECT_NE(full->GetPlane(0)->GetData(), component.GetPlane(0)->GetData());

    // Neither the scale nor the pixel values count for IsEqual. The name, the data type and the
    // number of planes do, as the three unequal components below show.
    full->SetScale(Mv::LinearScale());
    full->GetPlane(1)->SetValue(1, 1, 9.0);
    EXPECT_TRUE(component.IsEqual(full.get()));
    EXPECT_FALSE(component.IsEqual(nullptr));
    C_Component other("B", DT_FLOAT, &frame, true);
    EXPECT_FALSE(component.IsEqual(&other));
    full->RemovePlane(1);
    EXPECT_FALSE(component.IsEqual(full.get()));
    C_Component bytes("A", DT_BYTE, &frame, true);
    EXPECT_FALSE(component.IsEqual(&bytes));
}

} // namespace

} // namespace component_test_file
