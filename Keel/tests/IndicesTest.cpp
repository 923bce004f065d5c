/*
 * Checks index ranges with an increment, the parser that turns texts such as "2-4,!3" into flags,
 * and the index sets built from such texts. The texts mostly count from one while the flags,
 * ranges and visited indices count from zero, so "1-3" stands for 0 to 2. Marked and Visited turn
 * flags and index sets into plain lists, which lets the tests compare the parser's route with that
 * of the index set. The later tests cover the iterator's allowed positions and the settings form,
 * where a refused node must leave the object as it was.
 */
#include "Keel/Exception.h"
#include "Keel/IndexRange.h"
#include "Keel/Indices.h"
#include "Keel/ParseRangeString.h"
#include "Keel/SettingsDocument.h"

#include "ExceptionTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <random>

namespace indices_test_file {

namespace {

using RTE::IndexRange;
using RTE::Indices;
using Range = RTE::RangeT<unsigned int>;

// Lists the positions of the set flags in rising order, so expectations can name indices instead
// of long rows of booleans.
std::vector<unsigned int> Marked(const std::vector<bool>& flags)
{
    std::vector<unsigned int> marked;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i])
            marked.push_back(unsigned(i));
    }
    return marked;
}

// Walks the set from begin to end, so it shows the effect of both the ranges and the step.
std::vector<unsigned int> Visited(const Indices& indices)
{
    std::vector<unsigned int> visited;
    for (const unsigned int index : indices)
        visited.push_back(index);
    return visited;
}

TEST(IndexRange, CountsAndMapsItsIndices)
{
    // Starts at 2 and adds 3 while the result is at most 9: 2, 5, 8. The next would be 11, so the
    // count is 3.
    const IndexRange range(2, 9, 3);
    EXPECT_EQ(range.GetCount(), 3u);
    EXPECT_EQ((std::vector<unsigned>{range.Map(0), range.Map(1), range.Map(2)}), (std::vector<unsigned>{2, 5, 8}));
    // Bounds in the wrong order hold no index, and neither does an increment of zero, which must
    // not end in a division by zero.
    EXPECT_EQ(IndexRange(5, 4, 1).GetCount(), 0u);
    EXPECT_EQ(IndexRange(0, 9, 0).GetCount(), 0u);
    // A default range is not empty: it holds one index.
    EXPECT_EQ(IndexRange().GetCount(), 1u);
    // Mapping wraps in 32 bits rather than failing.
    EXPECT_EQ(IndexRange(4294967295u, 0, 2).Map(1), 1u);
}

TEST(IndexRange, StoresAndReadsItsSettingsForm)
{
    Storage::SettingsDocument document;
    // Three different numbers, so that two swapped keys would show.
    IndexRange(3, 30, 4).SerializeTo(*document.CreateNode("range"));
    IndexRange read;
    read.DeserializeFrom(*document.GetNode("range"));
    EXPECT_EQ(read, IndexRange(3, 30, 4));

    // Missing keys read as their defaults; a node of another class changes nothing.
    document.CreateNode("bare")->SetClass("IndexRange");
    read.DeserializeFrom(*document.GetNode("bare"));
    EXPECT_EQ(read, IndexRange(0, 0, 1));
    document.CreateNode("other")->SetClass("Indices");
    read = IndexRange(7, 8, 9);
    read.DeserializeFrom(*document.GetNode("other"));
    EXPECT_EQ(read, IndexRange(7, 8, 9));
}

TEST(ParseRangeString, MarksTheIndicesOfEachStatement)
{
    // Numbers in the texts count from one. In "2-4, 7 ; !3" the range marks 1 to 3, the 7 marks 6
    // and the exclusion takes 2 away, which leaves 1, 3 and 6. Exclusions win wherever they stand,
    // so "!5,4-6" gives 3 and 5. An excluded number that is also named alone stays in singles
    // although its mark is gone, as "5,!5" shows. Open ranges reach to the bound, and reversed
    // ones are read as if their ends were swapped.
    const struct
    {
        QString text;
        std::vector<unsigned int> marked;
        std::vector<unsigned int> singles;
    } cases[] = {
        {"2-4, 7 ; !3", {1, 3, 6}, {6}},
        {" ", {}, {}},
        {"", {}, {}},
        {"3-", {2, 3, 4, 5, 6, 7, 8, 9}, {}},
        {"-3", {0, 1, 2}, {}},
        {"9-2", {1, 2, 3, 4, 5, 6, 7, 8}, {}},
        {"!5,4-6", {3, 5}, {}},
        {"5,!5", {}, {4}},
        {"!!5,5", {}, {4}},
        {"1,,2;", {0, 1}, {0, 1}},
        {"10", {9}, {9}},
    };
    for (const auto& c : cases) {
        // Starts with a set flag to show that the parser replaces the old content; a leftover
        // would appear as index 0 in the singles.
        std::vector<bool> singles{true};
        const std::vector<bool> result = RTE::ParseRangeString(c.text, 0, 9, singles, true);
        // One flag for each index from 0 to 9, even when the text names none.
        EXPECT_EQ(result.size(), 10u);
        EXPECT_EQ(Marked(result), c.marked) << c.text.toStdString();
        EXPECT_EQ(Marked(singles), c.singles) << c.text.toStdString();
    }
    // With false as the last argument the numbers in the text count from zero.
    EXPECT_EQ(Marked(RTE::ParseRangeString("0-2", 0, 4, false)), (std::vector<unsigned>{0, 1, 2}));
    // The open start begins at the lower bound 3, and the flags are still addressed by the index
    // itself, not by its distance from that bound.
    EXPECT_EQ(Marked(RTE::ParseRangeString("-4", 3, 6, false)), (std::vector<unsigned>{3, 4}));
}

TEST(ParseRangeString, RefusesBadStatementsWithItsOwnTexts)
{
    const QString invalid = "ParseRangeString: Range string contains invalid range statements";
    for (const char* text : {"1--2", "a", "!2-3", "3!", "1-2-3", "+4"})
        EXPECT_EQ(thrownMessage<RTE::Exception>([&] { RTE::ParseRangeString(text, 0, 9, true); }), invalid) << text;
    // A number outside the bounds: included it is out of range, excluded merely invalid.
    for (const char* text : {"0", "11", "-11", "11-", "2-11", "99999999999"}) {
        // Counting from one, the bounds 0 to 9 allow the numbers 1 to 10, so 0 and 11 are just
        // outside. The last text does not even fit in 32 bits and must be refused the same way
        // instead of wrapping to a small number.
        EXPECT_EQ(thrownMessage<RTE::OutOfRangeError>([&] { RTE::ParseRangeString(text, 0, 9, true); }), invalid)
            << text;
    }
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { RTE::ParseRangeString("!11", 0, 9, true); }), invalid);
    EXPECT_THROW(RTE::ParseRangeString("!11", 0, 9, true), RTE::Exception);
    // Equal bounds would still leave one index; 5 above 4 leaves none, and that is reported before
    // the text matters.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { RTE::ParseRangeString("1", 5, 4, true); }),
              "ParseRangeString: Min index must be smaller than max index.");
}

TEST(ConvertBoolVectorToRangeVector, KeepsMarkedSinglesAsRangesOfTheirOwn)
{
    std::vector<bool> singles;
    // Here 4 and 9 stand alone in the text, so singles holds the indices 3 and 8.
    const std::vector<bool> marks = RTE::ParseRangeString("1-3,4,6-7,9", 0, 9, singles, true);
    // Index 3 touches the range 0 to 2 but stays apart because it is marked as a single.
    EXPECT_EQ(RTE::ConvertBoolVectorToRangeVector(marks, 0, 9, singles),
              (std::vector<Range>{{0, 2}, {3, 3}, {5, 6}, {8, 8}}));
    // Without the singles, touching marks are joined, and 3 becomes part of 0 to 3.
    EXPECT_EQ(RTE::ConvertBoolVectorToRangeVector(marks, 0, 9), (std::vector<Range>{{0, 3}, {5, 6}, {8, 8}}));
    // The bounds cut the ranges: 0 to 3 starts at 1, 5 to 6 ends at 5, and 8 drops out.
    EXPECT_EQ(RTE::ConvertBoolVectorToRangeVector(marks, 1, 5), (std::vector<Range>{{1, 3}, {5, 5}}));
}

TEST(Indices, BuildsRangesFromARangeString)
{
    // The maximum counts from zero while the text counts from one, so a maximum of 9 allows
    // numbers up to 10.
    const Indices indices("1-3,4", 9, 1);
    EXPECT_EQ(indices.toString(), "1-3,4");
    EXPECT_EQ(indices.size(), 4u);
    // Two ranges cannot be put as one index range, so the range handed back is just 0, 0, 1;
    // callers need to ask isIndexRange first.
    EXPECT_FALSE(indices.isIndexRange());
    EXPECT_EQ(indices.indexRange(), IndexRange(0, 0, 1));
    EXPECT_EQ(Visited(indices), (std::vector<unsigned>{0, 1, 2, 3}));

    const Indices stepped("1-10", 9, 3);
    EXPECT_EQ(Visited(stepped), (std::vector<unsigned>{0, 3, 6, 9}));
    EXPECT_EQ(stepped.size(), 4u);
    EXPECT_TRUE(stepped.isIndexRange());
    EXPECT_EQ(stepped.indexRange(), IndexRange(0, 9, 3));

    // The first range, 0 to 4, gives 0, 2 and 4, and the second, 6 to 8, gives 6 and 8.
    const Indices gapped("1-5,7-9", 9, 2);
    EXPECT_EQ(Visited(gapped), (std::vector<unsigned>{0, 2, 4, 6, 8}));
    EXPECT_EQ(gapped.size(), 5u);

    // An empty text is accepted and gives a set without ranges, for which begin already equals
    // end.
    const Indices none("", 9, 1);
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.isIndexRange());
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.begin(), none.end());
    EXPECT_EQ(none.toString(), "");
}

// The ranges come from the statements directly, without a flag per index; they must be what
// marking the flags and joining them gives.
TEST(Indices, AgreesWithTheFlagsOfTheParser)
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20250502);
    const char* forms[] = {"%1", "%1-%2", "-%1", "%1-", "!%1"};
    for (int round = 0; round < 2000; ++round) {
        // Small maxima make overlapping, touching, reversed and repeated statements frequent.
        const unsigned int maxIndex = random() % 40;
        QStringList parts;
        const int count = int(random() % 6);
        for (int i = 0; i < count; ++i) {
            const QString form = QString::fromLatin1(forms[random() % 5]);
            // Numbers lie between 1 and maxIndex + 1, so they are within the bounds and neither
            // side throws.
            parts << form.arg(random() % (maxIndex + 1) + 1).arg(random() % (maxIndex + 1) + 1);
        }
        const QString text = parts.join(random() % 2 ? "," : ";");
        std::vector<bool> singles;
        const std::vector<bool> marks = RTE::ParseRangeString(text, 0, maxIndex, singles, true);
        const Indices indices(text, maxIndex, 1);
        const std::vector<Range> ranges = RTE::ConvertBoolVectorToRangeVector(marks, 0, maxIndex, singles);
        QStringList expected;
        // Writes the ranges back counting from one, the way toString does: 0 to 2 becomes "1-3"
        // and 3 to 3 becomes "4".
        for (const Range& range : ranges)
            expected << (range.min == range.max ? QString::number(range.min + 1)
                                                : QStringLiteral("%1-%2").arg(range.min + 1).arg(range.max + 1));
        ASSERT_EQ(indices.toString(), expected.join(',')) << text.toStdString() << " max " << maxIndex;
        ASSERT_EQ(Visited(indices), Marked(marks)) << text.toStdString();
        // The text form reads back to the same ranges.
        ASSERT_EQ(Indices(indices.toString(), maxIndex, 1), indices) << text.toStdString();
    }
}

TEST(Indices, FromAnIndexRangeTakesTheIncrementAsStep)
{
    // The bounds are given in reverse and are put in order: the set runs from 2 to 9, which the
    // text form shows as "3-10".
    const Indices indices(IndexRange(9, 2, 3));
    EXPECT_EQ(Visited(indices), (std::vector<unsigned>{2, 5, 8}));
    EXPECT_EQ(indices.maxIndex(), 2u);
    EXPECT_EQ(indices.stepSize(), 3u);
    EXPECT_EQ(indices.toString(), "3-10");
}

TEST(Indices, ComparesRangesAndStepButNotTheMaximum)
{
    EXPECT_EQ(Indices("1-3", 9, 1), Indices("1-3", 20, 1));
    EXPECT_NE(Indices("1-3", 9, 1), Indices("1-3", 9, 2));
    // Both visit 0, 1 and 2, but the 3 named alone stays a range of its own, and equality compares
    // the ranges.
    EXPECT_NE(Indices("1-3", 9, 1), Indices("1-2,3", 9, 1));
}

TEST(Indices, RefusesAStepOfZeroAndTheHighestMaximum)
{
    EXPECT_THROW(Indices("1", 9, 0), RTE::InvalidArgumentError);
    EXPECT_THROW(Indices("1", 4294967295u, 1), RTE::InvalidArgumentError);
    EXPECT_THROW(Indices(IndexRange(0, 5, 0)), RTE::InvalidArgumentError);
    // The limit holds for the larger bound, also when it comes first.
    EXPECT_THROW(Indices(IndexRange(4294967295u, 0, 1)), RTE::InvalidArgumentError);
    // The highest maximum allowed is 4294967294. Its number counted from one is 4294967295, the
    // largest that 32 bits can hold.
    EXPECT_EQ(Indices("4294967295", 4294967294u, 1).toString(), "4294967295");
}

TEST(IndicesIterator, IsPositionedOnlyAtVisitedIndices)
{
    // Holds the ranges 0 to 4 and 6 to 8 and visits 0, 2, 4, 6 and 8.
    const Indices indices("1-5,7-9", 9, 2);
    EXPECT_EQ(*RTE::Indices::iterator(indices, 6), 6u);
    auto at = RTE::Indices::iterator(indices, 4);
    // The postfix form hands back the old position, and the step then crosses the gap at 5 to
    // reach 6.
    EXPECT_EQ(*at++, 4u);
    EXPECT_EQ(*at, 6u);
    EXPECT_EQ(at, RTE::Indices::iterator(indices, 6));

    // Index 5 lies in the gap between the ranges and 9 behind the last one, while 3 is inside a
    // range but is skipped by the step of 2.
    const struct
    {
        unsigned int index;
        QString message;
    } refused[] = {
        {5, "Indices::iterator: currentIndex must be in one of the ranges."},
        {9, "Indices::iterator: currentIndex must be in one of the ranges."},
        {3, "Indices::iterator: currentIndex does not fit the stepSize."},
    };
    for (const auto& c : refused)
        EXPECT_EQ(thrownMessage<RTE::Exception>([&] { RTE::Indices::iterator(indices, c.index); }), c.message)
            << c.index;
    // The text "3-4" begins at index 2, so 1 lies before the first range and gets a message of its
    // own.
    EXPECT_EQ(thrownMessage<RTE::Exception>([] { RTE::Indices::iterator(Indices("3-4", 9, 1), 1); }),
              "Indices::iterator: currentIndex must be more than minimum.");
    // Without ranges there is no minimum to compare with, and the error is of the standard
    // library's type.
    EXPECT_THROW(RTE::Indices::iterator(Indices("", 9, 1), 0), std::out_of_range);

    auto last = RTE::Indices::iterator(indices, 8);
    ++last;
    EXPECT_EQ(last, indices.end());
    // Advancing an iterator that is already at the end leaves it there.
    ++last;
    EXPECT_EQ(last, indices.end());
    // Iterators of different objects never compare equal.
    const Indices copy = indices;
    EXPECT_NE(copy.begin(), indices.begin());
}

TEST(Indices, StoresAndReadsItsSettingsForm)
{
    Storage::SettingsDocument document;
    const Indices stored("2-5,8", 12, 3);
    stored.SerializeTo(*document.CreateNode("indices"));
    // Differs from the stored set in ranges, step and maximum, so a value that was not read would
    // show.
    Indices read("1", 1, 1);
    read.DeserializeFrom(*document.GetNode("indices"));
    EXPECT_EQ(read, stored);
    // Needs its own check, because equality leaves the maximum out.
    EXPECT_EQ(read.maxIndex(), 12u);
    EXPECT_FALSE(document.HasReports());
}

TEST(Indices, ChangesOnlyForAWholeValidNode)
{
    // Each refused node must leave these ranges, step and maximum untouched. The row with the bad
    // range string also carries step 7 and maximum 5, so it would reveal an object that takes over
    // some values before the text is parsed.
    const Indices before("2-4", 9, 1);
    const struct
    {
        const char* what;
        QString className;
        unsigned int version;
        QString rangeString;
        unsigned int step;
        unsigned int max;
    } refused[] = {
        {"version 2", "Indices", 2, "1-3", 1, 9},
        {"other class", "IndexRange", 1, "1-3", 1, 9},
        {"bad range string", "Indices", 1, "1--3", 7, 5},
        {"index beyond the maximum", "Indices", 1, "1-30", 1, 9},
        {"step 0", "Indices", 1, "1-3", 0, 9},
        {"highest maximum", "Indices", 1, "1-3", 1, 4294967295u},
    };
    for (const auto& c : refused) {
        Storage::SettingsDocument document;
        const auto node = document.CreateNode("indices");
        node->SetClass(c.className);
        node->SetVersion(c.version);
        node->Set("RangeString", c.rangeString);
        node->Set("StepSize", c.step);
        node->Set("Max", c.max);
        // A new copy for each row, so that one wrong change cannot carry over to the next.
        Indices indices = before;
        indices.DeserializeFrom(*node);
        EXPECT_EQ(indices, before) << c.what;
        EXPECT_EQ(indices.maxIndex(), 9u) << c.what;
        EXPECT_EQ(indices.stepSize(), 1u) << c.what;
        // Reading does not throw for a refused node; the document's reports are how a caller
        // learns of it.
        EXPECT_TRUE(document.HasReports()) << c.what;
    }
}

TEST(Indices, MissingKeysReadAsTheirDefaults)
{
    Storage::SettingsDocument document;
    const auto node = document.CreateNode("indices");
    node->SetClass("Indices");
    node->SetVersion(1);
    // Begins with values other than the defaults, so that keeping the old ones would fail. Missing
    // keys do not count as an error: the set becomes empty, with maximum and step 1, and nothing
    // is reported.
    Indices indices("2-4", 9, 3);
    indices.DeserializeFrom(*node);
    EXPECT_FALSE(indices.isValid());
    EXPECT_EQ(indices.maxIndex(), 1u);
    EXPECT_EQ(indices.stepSize(), 1u);
    EXPECT_FALSE(document.HasReports());
}

} // namespace

} // namespace indices_test_file
