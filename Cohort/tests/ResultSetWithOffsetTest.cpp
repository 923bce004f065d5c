/*
 * Checks a view that shows a wrapped result set shifted by a fixed offset. Loading, storing and
 * removing add the offset to the index, while appends go by a counter that belongs to the view.
 * The wrapped set is a recording one that notes which elements were reached, and the tests compare
 * these notes. Size and path come through unshifted, and the view answers range mappings itself.
 */
#include "Cohort/ResultSetWithOffset.h"

#include "RecordingTestSet.h"

#include "Cohort/RangeUnitsNames.h"
#include "Keel/Exception.h"
#include "Tessera/Trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace result_set_with_offset_test_file {

namespace {

using SetApi::ResultSetWithOffset;
using SetTest::RecordingTestSet;

using Removed = std::vector<std::pair<unsigned int, unsigned int>>;

const SetApi::RangeUnits TimeUnits(SetApi::RangeUnitsIds::Time, QStringLiteral("Time"), QStringLiteral("us"),
                                   QStringLiteral("us"));

TEST(ResultSetWithOffset, ElementOperationsReachTheShiftedElement)
{
    auto wrapped = std::make_shared<RecordingTestSet>(20);
    ResultSetWithOffset view(wrapped, 10);

    EXPECT_EQ(SetTest::LoadedElement(*view.LoadBuffer(0)), QStringLiteral("10"));
    EXPECT_EQ(SetTest::LoadedElement(*view.LoadBuffer(9)), QStringLiteral("19"));
    // The size is that of the wrapped set, not reduced by the offset: 20, although index 9 already
    // reaches its last element.
    EXPECT_EQ(view.getSize(), 20u);
    EXPECT_EQ(view.GetPath(), wrapped->GetPath());

    view.StoreBuffer(nullptr, 2);
    view.store(DataObjects::TraceList(), std::uint64_t(4));
    EXPECT_EQ(wrapped->stored, (std::vector<unsigned int>{12, 14}));
}

TEST(ResultSetWithOffset, RemovingARangeShiftsBothBounds)
{
    auto wrapped = std::make_shared<RecordingTestSet>(20);
    ResultSetWithOffset view(wrapped, 3);
    view.removeItemRange(0, 2);
    EXPECT_EQ(wrapped->removed, (Removed{{3, 5}}));
}

TEST(ResultSetWithOffset, AppendsFillConsecutiveElementsFromTheOffset)
{
    auto wrapped = std::make_shared<RecordingTestSet>(0);
    ResultSetWithOffset view(wrapped, 5);
    // Both kinds of append share one counter, which starts at the offset even though the wrapped
    // set is empty.
    view.AppendBuffer(nullptr);
    view.append(DataObjects::TraceList());
    view.AppendBuffer(nullptr);
    EXPECT_EQ(wrapped->stored, (std::vector<unsigned int>{5, 6, 7}));
}

TEST(ResultSetWithOffset, ACopyCountsItsOwnAppendsFromTheMomentOfCopying)
{
    auto wrapped = std::make_shared<RecordingTestSet>(0);
    ResultSetWithOffset view(wrapped, 5);
    view.AppendBuffer(nullptr);
    view.AppendBuffer(nullptr);
    // The copy takes over the count of two appends but shares the wrapped set. From here each
    // counts alone, so both store to element 7 before the copy goes on to 8.
    ResultSetWithOffset copy(view);
    copy.AppendBuffer(nullptr);
    view.AppendBuffer(nullptr);
    copy.AppendBuffer(nullptr);
    EXPECT_EQ(wrapped->stored, (std::vector<unsigned int>{5, 6, 7, 7, 8}));
}

TEST(ResultSetWithOffset, RangeMappingIsTheViewsOwn)
{
    auto wrapped = std::make_shared<RecordingTestSet>(4);
    ResultSetWithOffset view(wrapped, 1);
    EXPECT_TRUE(std::isnan(view.mapToValue(0, TimeUnits)));
    EXPECT_TRUE(wrapped->mappedToValue.empty());
    EXPECT_EQ(view.mapToIndex(12.5, TimeUnits), 0u);
    EXPECT_TRUE(view.getRangeUnits().empty());
    EXPECT_FALSE(view.HasExternalDataFiles());

    // With an empty wrapped set there is no index to give, so the mapping raises instead of
    // answering 0.
    ResultSetWithOffset emptyView(std::make_shared<RecordingTestSet>(0), 1);
    EXPECT_THROW(emptyView.mapToIndex(12.5, TimeUnits), RTE::VerificationFailed);
}

// An element beyond the 32-bit index range is refused, never wrapped round onto element 0
// upwards of the wrapped set.
TEST(ResultSetWithOffset, AShiftBeyondThirtyTwoBitsIsRefused)
{
    auto wrapped = std::make_shared<RecordingTestSet>(20);
    // The offset is the largest 32-bit value, so only index 0 can be reached; index 1 would wrap
    // round to element 0.
    ResultSetWithOffset view(wrapped, 4294967295u);
    EXPECT_THROW(view.LoadBuffer(1), RTE::OutOfRangeError);
    EXPECT_THROW(view.StoreBuffer(nullptr, 3), RTE::OutOfRangeError);
    // The lower bound still fits and only the upper one does not, yet nothing may be removed.
    EXPECT_THROW(view.removeItemRange(0, 1), RTE::OutOfRangeError);
    // The first append lands on the last possible element, and the second has none left.
    view.AppendBuffer(nullptr);
    EXPECT_THROW(view.AppendBuffer(nullptr), RTE::OutOfRangeError);
    EXPECT_EQ(wrapped->stored, (std::vector<unsigned int>{4294967295u}));
    EXPECT_TRUE(wrapped->loaded.empty());
    EXPECT_TRUE(wrapped->removed.empty());
}

} // namespace

} // namespace result_set_with_offset_test_file
