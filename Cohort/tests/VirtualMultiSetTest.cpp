/*
 * Checks a multi set that only gathers sets opened elsewhere and presents them as one. The tests
 * write small item sets into a temporary folder, open them through the set factory and append them
 * in order. Item queries are answered by the first subset, while the subset queries cover the
 * whole list. An item's label joins the name of its set and its index, as in "Run_01:3", which
 * reveals the subset a buffer came from. Changes to the contents are refused, but removing a
 * subset also deletes its set from disk.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/VirtualMultiSet.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace virtual_multi_set_test_file {

using namespace MultiSetTest;
using SetApi::VirtualMultiSet;

using VirtualMultiSets = MultiSetFolder;

// With no first subset to ask, sizes are 0 and the parameter tree is null, while access to an item
// or a subset name throws. The exception types differ: the item calls raise VerificationFailed,
// and the test expects an Exception for the name, with the path of the multi set in its message.
TEST_F(VirtualMultiSets, EmptyMultiSetHasNoData)
{
    VirtualMultiSet multiSet(in("vm"), QStringLiteral("Virtual"));
    EXPECT_EQ(multiSet.GetSubSetCount(), 0u);
    EXPECT_TRUE(multiSet.isEmpty());
    EXPECT_EQ(multiSet.getSize(), 0u);
    EXPECT_EQ(multiSet.getMaxSetSize(), 0u);
    EXPECT_EQ(multiSet.GetParameterTree(), nullptr);
    // Starting from 1 proves that GetInfo writes all three values. An empty multi set reports 0
    // for the last index as well, so the count alone tells it from a set with one item.
    unsigned int count = 1;
    unsigned int first = 1;
    unsigned int last = 1;
    multiSet.GetInfo(count, first, last);
    EXPECT_EQ(std::vector<unsigned int>({count, first, last}), std::vector<unsigned int>({0, 0, 0}));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { multiSet.LoadBuffer(0); }), "Invalid set.");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { multiSet.GetAttributes(0); }),
              "No buffer found in source set.");
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { multiSet.GetSubSetName(0); }),
              "MultiSet::GetSubSetName: empty multi set " + in("vm"));
}

// The two subsets have different sizes, 10 and 25, so each answer shows its source: getSize
// follows the first subset, getMaxSetSize the largest one.
TEST_F(VirtualMultiSets, ShowsItsFirstSubSetAndListsAll)
{
    VirtualMultiSet multiSet(in("vm"), QStringLiteral("Virtual"));
    QDir().mkpath(in("A"));
    WriteItemSet(in("A/Run_01"), ItemSetKeys{10});
    WriteItemSet(in("A/Run.old"), ItemSetKeys{25});
    const std::shared_ptr<SetApi::I_Set> first = SetApi::C_SetFactory::Instance().Open(in("A/Run_01"), true);
    const std::shared_ptr<SetApi::I_Set> second = SetApi::C_SetFactory::Instance().Open(in("A/Run.old"), true);
    multiSet.AppendSubSet(first);
    multiSet.AppendSubSet(second);

    EXPECT_EQ(multiSet.getSize(), 10u);
    EXPECT_EQ(multiSet.getMaxSetSize(), 25u);
    // The starting values differ from the expected 10, 0 and 9, so a value left untouched would be
    // noticed. The last index is the count less one.
    unsigned int count = 0;
    unsigned int low = 1;
    unsigned int high = 0;
    multiSet.GetInfo(count, low, high);
    EXPECT_EQ(std::vector<unsigned int>({count, low, high}), std::vector<unsigned int>({10, 0, 9}));
    EXPECT_EQ(LoadedFrom(*multiSet.LoadBuffer(3)), "Run_01:3");
    EXPECT_EQ(multiSet.GetSubSetName(1), in("A/Run.old"));
    // Two subsets allow the indices 0 and 1, so 2 is the first that must be refused.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { multiSet.GetSubSetAt(2); }),
              "MultiSet::GetSubSetName: invalid subset index 2");

    // Whole file names, letter case included (the tests run on a case-sensitive file system).
    EXPECT_TRUE(multiSet.Contains(QStringLiteral("Run_01")));
    EXPECT_FALSE(multiSet.Contains(QStringLiteral("run_01")));
    // The dot is part of the name. Treating ".old" as a file extension would make "Run" match and
    // this name could be confused with others.
    EXPECT_TRUE(multiSet.Contains(QStringLiteral("Run.old")));
    EXPECT_FALSE(multiSet.Contains(QStringLiteral("Run")));

    EXPECT_EQ(multiSet.GetSubSetIndex(second), 1u);
    // The twin has the same path as the first subset but is another object. The lookup goes by
    // object, so callers must pass the pointer they appended and not a set opened again.
    const auto twin = std::make_shared<ItemSet>(in("A/Run_01"));
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { multiSet.GetSubSetIndex(twin); }),
              QStringLiteral("Specified set '%1' is not a subset of '%2'").arg(in("A/Run_01"), in("vm")));

    // None of these calls may touch the list, which the count of 2 at the end confirms. Appending
    // an existing set works, while creating a subset by name does not.
    EXPECT_THROW(multiSet.StoreBuffer(nullptr, 0), RTE::NotImplemented);
    EXPECT_THROW(multiSet.AppendBuffer(nullptr), RTE::NotImplemented);
    EXPECT_THROW(multiSet.RenameSubSet(QStringLiteral("Run_01"), QStringLiteral("x")), RTE::NotImplemented);
    EXPECT_THROW(multiSet.AppendSubSet(QStringLiteral("Run_02"), {}), RTE::NotImplemented);
    EXPECT_EQ(multiSet.GetSubSetCount(), 2u);
}

// A name that is not in the list returns false and throws nothing. A successful removal deletes
// the files and closes the gap, so Run_02 moves from index 1 to 0 and indices kept from before are
// no longer valid.
TEST_F(VirtualMultiSets, RemovingASubSetRemovesItsSet)
{
    VirtualMultiSet multiSet(in("vm"), QStringLiteral("Virtual"));
    QDir().mkpath(in("A"));
    WriteItemSet(in("A/Run_01"), ItemSetKeys{2});
    WriteItemSet(in("A/Run_02"), ItemSetKeys{2});
    // The sets are passed on without a pointer being kept here, so the test itself does not hold
    // on to a set that is about to be deleted.
    multiSet.AppendSubSet(SetApi::C_SetFactory::Instance().Open(in("A/Run_01"), true));
    multiSet.AppendSubSet(SetApi::C_SetFactory::Instance().Open(in("A/Run_02"), true));
    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    EXPECT_FALSE(multiSet.RemoveSubSet(QStringLiteral("Run_03"), control, feedback, nullptr));
    ASSERT_TRUE(multiSet.RemoveSubSet(QStringLiteral("Run_01"), control, feedback, nullptr));
    EXPECT_FALSE(QFileInfo::exists(in("A/Run_01.set")));
    ASSERT_EQ(multiSet.GetSubSetCount(), 1u);
    EXPECT_EQ(multiSet.GetSubSetName(0), in("A/Run_02"));
}

} // namespace virtual_multi_set_test_file
