/*
 * Checks how coded marks are turned into a flat list of doubles and back. A mark takes nine
 * values, its identifier followed by the x and y of four corners, and the tests cover incomplete
 * groups, identifiers that int cannot hold, full round trips and the texts of the marker
 * dictionaries.
 */
#include "Tessera/CodedMark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace coded_mark_test_file {

using DataObjects::CodedMark;
using DataObjects::MarkerDictionary;

namespace {

// Numbers the coordinates upwards from first, so MarkOf(3, 1) has the corners (1, 2), (3, 4), (5,
// 6) and (7, 8), the order they have in the flat list.
CodedMark MarkOf(int identifier, double first)
{
    CodedMark mark;
    mark.identifier = identifier;
    for (std::size_t j = 0; j < mark.corners.size(); ++j)
        mark.corners[j] = Math::Point2T<double>(first + 2.0 * j, first + 2.0 * j + 1.0);
    return mark;
}

void ExpectSameMarks(const std::vector<CodedMark>& actual, const std::vector<CodedMark>& expected)
{
    // The sizes must match before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].identifier, expected[i].identifier) << "mark " << i;
        EXPECT_EQ(actual[i].corners, expected[i].corners) << "mark " << i;
    }
}

TEST(CodedMark, DefaultMarkAndAttributeName)
{
    EXPECT_EQ(CodedMark::getAttributeName(), "CodedMarker");
    EXPECT_EQ(DataObjects::marksToVector({}), std::vector<double>());
    EXPECT_EQ(DataObjects::marksToVector({CodedMark()}), std::vector<double>({-1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CodedMark, GroupsOfNineValuesBecomeMarks)
{
    // The identifier 3.9 is cut to 3. Only whole groups of nine count: a tenth value is dropped,
    // and eight values give no mark.
    const std::vector<double> values{3.9, 1, 2, 3, 4, 5, 6, 7, 8};
    ExpectSameMarks(DataObjects::vectorToMarks(values), {MarkOf(3, 1)});

    std::vector<double> ten = values;
    ten.push_back(99);
    ExpectSameMarks(DataObjects::vectorToMarks(ten), {MarkOf(3, 1)});

    const std::vector<double> eight(values.begin(), values.end() - 1);
    EXPECT_TRUE(DataObjects::vectorToMarks(eight).empty());
}

// Truncation comes before the range check: 2147483647.9 still fits, 2147483648.0 does not.
// Rejected values, including NaN and the infinities, become -1, the identifier of a default mark.
TEST(CodedMark, IdentifierTruncatesTowardZeroAndRejectsWhatIntCannotHold)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        int identifier;
    } cases[] = {
        {-2.7, -2},
        {0.5, 0},
        {2147483647.9, 2147483647},
        {-2147483648.9, -2147483647 - 1},
        {2147483648.0, -1},
        {-2147483649.0, -1},
        {1e300, -1},
        {nan, -1},
        {infinity, -1},
        {-infinity, -1},
    };
    for (const auto& c : cases) {
        const auto marks = DataObjects::vectorToMarks({c.value, 1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].identifier, c.identifier) << c.value;
    }
}

TEST(CodedMark, ListsRoundTrip)
{
    const std::vector<CodedMark> marks{MarkOf(0, -4.25), CodedMark(), MarkOf(2147483647, 1e9), MarkOf(-7, 0.5)};
    const std::vector<double> values = DataObjects::marksToVector(marks);
    ASSERT_EQ(values.size(), 36u);
    // The third mark starts at 2 * 9 = 18, so its corners fill 19 to 26 and end with 1e9 + 7.
    EXPECT_EQ(values[18], 2147483647.0);
    EXPECT_EQ(values[19], 1e9);
    EXPECT_EQ(values[26], 1e9 + 7);
    ExpectSameMarks(DataObjects::vectorToMarks(values), marks);
}

TEST(CodedMark, DictionaryTexts)
{
    const struct
    {
        int value;
        const char* text;
    } cases[] = {
        {0, "Dict4x4"}, {1, "Dict5x5"}, {2, "Dict6x6"}, {7, "Unknown dictionary: 7"}, {-1, "Unknown dictionary: -1"},
    };
    // The cast allows values without an enumerator, which must print their number instead of
    // failing.
    for (const auto& c : cases) {
        std::ostringstream stream;
        stream << static_cast<MarkerDictionary>(c.value);
        EXPECT_EQ(stream.str(), c.text);
    }
}

} // namespace

} // namespace coded_mark_test_file
