/*
 * Checks sets that show a range of another set's elements, computing each linked index from a
 * start, an end and an increment. The fixture opens one numbered set through the factory's cache
 * and links the sets it creates to it, so the tests can read from that shared object which indices
 * were loaded and whether it was closed. The tests follow a linked set from creation, through the
 * text of its set file, to opening it again, and then cover refused changes, empty ranges, index
 * mapping, lifetime and links that cannot be opened. The last test reads ranges from text alone.
 */
#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/LinkedRangedSet.h"

#include "Keel/Exception.h"
#include "Keel/IndexRange.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/SetTypeIds.h"

#include "SetFactoryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace linked_ranged_set_test_file {

namespace {

using RTE::IndexRange;
using SetApi::I_Set;
using SetApi::LinkedRangedSet;
using SetFactoryTest::NumberedKind;
using SetFactoryTest::NumberedSet;

const SetApi::RangeUnits LinkedRangeUnits(QStringLiteral("Any"), "Any", "x", "x");

// Holds the linked set "B" as its concrete test type, because the tests use its load record, its
// close count and its open flag directly. Sets made by create() go to "A", so a second create() in
// one test meets what the first left there.
class LinkedRanged : public SetFactoryTest::SetFolder
{
protected:
    void SetUp() override
    {
        SetFolder::SetUp();
        // Cached, so that the set opened again reaches the same linked set.
        factory.EnableCache(true);
        SetFactoryTest::WriteNumberedSet(in("B"));
        linked = std::dynamic_pointer_cast<NumberedSet>(factory.Open(in("B"), true));
        ASSERT_TRUE(linked);
    }

    std::unique_ptr<LinkedRangedSet> create(IndexRange range)
    {
        return LinkedRangedSet::create(in("A"), QStringLiteral("Every second"), linked, range);
    }

    std::shared_ptr<NumberedSet> linked;
};

// Expects the range 10 to 20 in steps of 2, that is the linked elements 10, 12, 14, 16, 18 and 20
// at the indices 0 to 5. It serves both the created and the reopened set, which must behave alike.
void LinkedRangedExpectRange(const I_Set& set, const NumberedSet& linked)
{
    EXPECT_EQ(set.getSize(), 6u);
    EXPECT_FALSE(set.isEmpty());
    // The linked set is shared, so loads recorded by an earlier call would otherwise add to those
    // expected here.
    linked.loaded.clear();
    EXPECT_NE(set.LoadBuffer(0), nullptr);
    EXPECT_NE(set.LoadBuffer(5), nullptr);
    EXPECT_EQ(set.LoadBuffer(6), nullptr);
    // Index 0 loads 10 + 0 * 2 = 10 and index 5 loads 10 + 5 * 2 = 20. Index 6 is past the end and
    // must not reach the linked set at all.
    EXPECT_EQ(linked.loaded, (std::vector<unsigned int>{10, 20}));
    // Starts from values that differ from the expected ones, so an output that GetInfo leaves
    // unwritten shows up.
    unsigned int count = 0, lowest = 9, highest = 0;
    set.GetInfo(count, lowest, highest);
    EXPECT_EQ(std::vector<unsigned int>({count, lowest, highest}), std::vector<unsigned int>({6, 0, 5}));
    EXPECT_EQ(set.GetSourceIndex(3), 16u);
    EXPECT_EQ(set.GetSourceIndex(6), 0u);
    // Cut to 32 bits this index would be 3 and give 16; the 64-bit overload must treat it as out
    // of range and give 0.
    EXPECT_EQ(set.getSourceIndex(std::uint64_t{4294967296 + 3}), 0u);
    EXPECT_EQ(set.GetBufferTitle(1), QStringLiteral("12"));
    EXPECT_EQ(set.GetBufferTitle(6), QString());
}

TEST_F(LinkedRanged, ShowsEveryIncrementthElementAndOpensAgain)
{
    const auto created = create(IndexRange(10, 20, 2));
    EXPECT_EQ(created->GetPath(), in("A"));
    EXPECT_EQ(created->GetTitle(), QStringLiteral("Every second"));
    EXPECT_EQ(created->GetTypeIdentifier(), NumberedKind);
    LinkedRangedExpectRange(*created, *linked);

    const QByteArray text = FileTest::read(in("A.set"));
    EXPECT_TRUE(text.contains("\nSetType = 256;\n"));
    // The linked path is stored relative to the set's own folder: from "A", "../B.set" is the set
    // file beside "A.set".
    EXPECT_TRUE(text.contains("\nSetIdentifier = \"" + NumberedKind.toUtf8() + "\";\nSetLinkedPath = \"../B.set\";\n"));
    SetApi::C_DataSetParameter parameters;
    ASSERT_TRUE(SetApi::C_SetUtilities::ReadSetGroupVariables(in("A.set"), parameters));
    QString range;
    parameters.GetValue("SetLinkedRange", range);
    EXPECT_TRUE(range.contains(QStringLiteral("IndexRange"))) << range.toStdString();
    EXPECT_EQ(SetApi::Private::ReadLinkedRange(range), IndexRange(10, 20, 2));
    EXPECT_TRUE(QFileInfo(in("A")).isDir());

    // This set is built from the file alone. The cache hands it the same linked object, which is
    // why the load record can be checked again below.
    const std::shared_ptr<I_Set> opened = factory.Open(in("A"), false);
    ASSERT_NE(dynamic_cast<LinkedRangedSet*>(opened.get()), nullptr);
    EXPECT_TRUE(opened->IsOpen());
    EXPECT_EQ(opened->GetTitle(), QStringLiteral("Every second"));
    LinkedRangedExpectRange(*opened, *linked);
}

TEST_F(LinkedRanged, EveryChangeIsRefused)
{
    const auto set = create(IndexRange(10, 20, 2));
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"StoreBuffer", [&] { set->StoreBuffer(nullptr, 0); }},
        {"AppendBuffer", [&] { set->AppendBuffer(nullptr); }},
        {"removeItem", [&] { set->removeItem(0); }},
        {"removeItemRange", [&] { set->removeItemRange(0, 1); }},
        {"SetSourceName", [&] { set->SetSourceName(QStringLiteral("x")); }},
        {"SetSourceMapping", [&] { set->SetSourceMapping(1, 1, 2); }},
    };
    for (const auto& [name, call] : changes)
        EXPECT_EQ(thrownMessage<RTE::Exception>(call), QStringLiteral("Can't modify the linked set.")) << name;
    EXPECT_FALSE(set->supportsRemoveItem());
}

TEST_F(LinkedRanged, EmptyAndInactiveRanges)
{
    // A start beyond the end with a nonzero increment gives no elements. Reads then return null or
    // empty results instead of throwing.
    const auto empty = create(IndexRange(5, 3, 1));
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->getSize(), 0u);
    unsigned int count = 9, lowest = 9, highest = 0;
    empty->GetInfo(count, lowest, highest);
    // The highest index is the count minus one, so for a count of 0 the unsigned value wraps to
    // 4294967295.
    EXPECT_EQ(std::vector<unsigned int>({count, lowest, highest}), std::vector<unsigned int>({0, 0, 4294967295u}));
    EXPECT_EQ(empty->LoadBuffer(0), nullptr);
    EXPECT_EQ(empty->getAttributes(std::uint64_t{0}).frames.size(), 0u);
    EXPECT_EQ(empty->getBufferStructureInformation(7).frameCount, 0u);
    EXPECT_EQ(empty->mapToIndex(4, LinkedRangeUnits), 0u);

    QFile::remove(in("A.set"));
    // An increment of 0 switches the range off: start and end are ignored, all 30 linked elements
    // show, and each index maps to itself.
    const auto passing = create(IndexRange(5, 3, 0));
    EXPECT_EQ(passing->getSize(), 30u);
    linked->loaded.clear();
    passing->LoadBuffer(7);
    EXPECT_EQ(linked->loaded, std::vector<unsigned int>{7});
    EXPECT_EQ(passing->GetSourceIndex(7), 7u);
    EXPECT_EQ(passing->mapToIndex(12, LinkedRangeUnits), 12u);
    // Narrowed to 32 bits the index would be 7, a valid element, so the exception shows that the
    // full 64-bit value is checked.
    EXPECT_THROW(passing->getAttributes(std::uint64_t{4294967296 + 7}), RTE::OutOfRangeError);
}

// An index of the linked set below Start maps into the set, not far beyond it.
TEST_F(LinkedRanged, LinkedIndicesMapBackIntoTheRange)
{
    const auto set = create(IndexRange(10, 20, 2));
    // Inside the range the offset is divided by the increment and rounded down: 15 gives (15 - 10)
    // / 2 = 2.5, so 2. Values outside are clamped, 4 to index 0 and 100 to index 5.
    const std::vector<std::pair<double, unsigned int>> cases = {{14, 2}, {15, 2}, {10, 0}, {20, 5}, {4, 0}, {0, 0},
                                                                {21, 5}, {100, 5}};
    for (const auto& [linkedIndex, index] : cases)
        EXPECT_EQ(set->mapToIndex(linkedIndex, LinkedRangeUnits), index) << linkedIndex;
}

// The linked set may be held by the cache and by others: the set's end leaves it open.
TEST_F(LinkedRanged, EndingReleasesTheLinkedSetWithoutClosingIt)
{
    // The temporary set is destroyed at once, so the checks that follow see the state after its
    // end.
    create(IndexRange(10, 20, 2)).reset();
    EXPECT_TRUE(linked->IsOpen());
    factory.Open(in("A"), false).reset();
    EXPECT_TRUE(linked->IsOpen());
    EXPECT_EQ(linked->closes, 0);
    EXPECT_EQ(factory.findInCache(in("B")), linked);
}

TEST_F(LinkedRanged, CreateRefusals)
{
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { LinkedRangedSet::create(in("A"), QString(), nullptr, IndexRange(0, 1, 1)); }),
              QStringLiteral("Linked set doesn't exist or is closed."));
    linked->Close();
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { create(IndexRange(0, 1, 1)); }),
              QStringLiteral("Linked set doesn't exist or is closed."));
    EXPECT_FALSE(QFileInfo::exists(in("A.set")));
    // Sets the flag back by hand, so that the next refusal comes from the missing parent folder
    // and not from the closed linked set.
    linked->open = true;
    EXPECT_THROW(LinkedRangedSet::create(in("missing/A"), QString(), linked, IndexRange(0, 1, 1)),
                 RTE::FileWriteError);
    EXPECT_FALSE(QFileInfo::exists(in("missing/A")));
}

TEST_F(LinkedRanged, OpenOfWhatIsNotThere)
{
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { LinkedRangedSet::open(in("none")); }),
              QStringLiteral("Could not open set file for reading: '") + in("none") + QStringLiteral(".set'"));
    // Unlike LinkedRangedSet::open, which throws, the factory returns a set object that is not
    // open.
    EXPECT_FALSE(factory.Open(in("none"), false)->IsOpen());

    // A linked set that cannot be opened leaves the set closed, its reads refused by the null set.
    SetFactoryTest::WriteSetFile(in("C"), {"SetLinkedPath = \"" + in("gone").toUtf8() + ".set\";"});
    const auto set = LinkedRangedSet::open(in("C"));
    EXPECT_FALSE(set->IsOpen());
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->LoadBuffer(0); }),
              QStringLiteral("Null set without data: ") + in("gone"));
    EXPECT_EQ(set->GetTypeIdentifier(), DataObjects::SetTypeIds::NullSet);
}

TEST_F(LinkedRanged, AbsoluteLinkedPathIsUsedAsItIs)
{
    SetFactoryTest::WriteSetFile(in("C"), {"SetLinkedPath = \"" + in("B").toUtf8() + ".set\";",
                                           "SetLinkedRange = \"not a settings document\";"});
    const auto set = LinkedRangedSet::open(in("C"));
    EXPECT_TRUE(set->IsOpen());
    EXPECT_EQ(set->GetTypeIdentifier(), NumberedKind);
    // Range text that cannot be parsed falls back to start 0, end 0 and increment 1, which leaves
    // just the first linked element.
    EXPECT_EQ(set->getSize(), 1u);
}

// A set file that links the set to itself, directly or through another, opens no set without end.
TEST_F(LinkedRanged, SetsLinkedInACircleDoNotOpen)
{
    // "Self" names itself by absolute path and "Up" by relative path, while "One" and "Two" name
    // each other.
    SetFactoryTest::WriteSetFile(in("Self"), {"SetLinkedPath = \"" + in("Self").toUtf8() + ".set\";"});
    SetFactoryTest::WriteSetFile(in("Up"), {"SetLinkedPath = \"../Up.set\";"});
    SetFactoryTest::WriteSetFile(in("One"), {"SetLinkedPath = \"../Two.set\";"});
    SetFactoryTest::WriteSetFile(in("Two"), {"SetLinkedPath = \"../One.set\";"});
    for (const char* name : {"Self", "Up", "One"}) {
        QDir().mkpath(in(name));
        EXPECT_FALSE(factory.Open(in(name), true)->IsOpen()) << name;
    }
    // "One" was opened in the loop before the folder "Two" existed; now the circle is entered from
    // the other side with both folders present.
    QDir().mkpath(in("Two"));
    EXPECT_FALSE(factory.Open(in("Two"), true)->IsOpen());
}

TEST(LinkedRange, ReadFromText)
{
    // Text that is empty, malformed or of another class yields the default range as a whole, so
    // the start of 4 under "Other" is not taken over. In the right class, a missing member keeps
    // its own default: only the end changes to 9.
    const std::vector<std::pair<QString, IndexRange>> cases = {
        {QString(), IndexRange(0, 0, 1)},
        {QStringLiteral("<x"), IndexRange(0, 0, 1)},
        {QStringLiteral("<root class=\"Other\"><Start class=\"uint32_t\" value=\"4\"/></root>"), IndexRange(0, 0, 1)},
        {QStringLiteral("<root class=\"IndexRange\"><End class=\"uint32_t\" value=\"9\"/></root>"), IndexRange(0, 9, 1)},
    };
    for (const auto& [text, range] : cases)
        EXPECT_EQ(SetApi::Private::ReadLinkedRange(text), range) << text.toStdString();
}

} // namespace

} // namespace linked_ranged_set_test_file
