/*
 * Creates multi-sets in a test folder and checks what they write to disk, how they map a global
 * item index to a sub-set and its item, and which counts they record. Most tests change a
 * multi-set through one object and then look at the result through a second one, a MultiSet opened
 * anew or a freshly loaded SubSetParameter, so that values held only in memory cannot pass. Others
 * edit the set file or the sub-set file directly to bring about a state before opening. Totals and
 * maxima are stored in the sub-set file, so the order of calls matters in several tests: asking
 * for a size can change what is recorded.
 */
#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/MultiSet.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/SetTypeIds.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace multi_set_test_file {

using namespace MultiSetTest;
using SetApi::C_DataSetParameter;
using SetApi::I_Set;
using SetApi::MultiSet;
using SetApi::SetIndex;
using SetApi::Private::SubSetParameter;

// The keys of a set file in their order, with the text of each value.
std::vector<std::pair<QString, QString>> Keys(const QString& file)
{
    // Only lines of the form `name = value;` are taken, and the others are skipped. Strings keep
    // their quotes: `SetTitle = "Loop";` gives SetTitle with the text "Loop" including both quote
    // marks, which is why the tests compare with escaped quotes.
    std::vector<std::pair<QString, QString>> keys;
    static const QRegularExpression line(QStringLiteral("^(\\w+) = (.*);$"));
    for (const QByteArray& text : FileTest::read(file).split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
        if (match.hasMatch())
            keys.emplace_back(match.captured(1), match.captured(2));
    }
    return keys;
}

// A missing key gives a text of its own, so it cannot be mistaken for a key with an empty value.
// If a name occurs twice, the first one counts.
QString Value(const std::vector<std::pair<QString, QString>>& keys, const QString& key)
{
    for (const auto& [name, value] : keys) {
        if (name == key)
            return value;
    }
    return QStringLiteral("<none>");
}

using MultiSets = MultiSetFolder;

TEST_F(MultiSets, CreateWritesTheSetFileFolderAndSubSetFile)
{
    const std::unique_ptr<MultiSet> loop =
        MultiSet::Create(in("loop"), QStringLiteral("Loop"), I_Set::SET_TYPE_IMAGE_RECORDING);
    const auto keys = Keys(in("loop.set"));
    std::vector<QString> names;
    for (const auto& key : keys)
        names.push_back(key.first);
    // Compares the whole list, so a key that is missing, added or moved fails the test.
    EXPECT_EQ(names, (std::vector<QString>{"SetType", "SetGroups", "SetTime", "SetComments", "SetStart", "SetInc",
                                           "SetEnd", "SetSourceSet", "SetTitle", "SetViewCallback",
                                           "SetLoadCallback", "SetIdentifier", "SetSubSetStart", "SetSubSetInc",
                                           "SetSubSetEnd", "SetDirection"}));
    EXPECT_EQ(Value(keys, "SetType"), QStringLiteral("4352"));
    EXPECT_EQ(Value(keys, "SetTitle"), QStringLiteral("\"Loop\""));
    EXPECT_EQ(Value(keys, "SetIdentifier"), QStringLiteral("\"RecordingLoop\""));
    EXPECT_EQ(Value(keys, "SetSubSetStart"), QStringLiteral("0"));
    EXPECT_EQ(Value(keys, "SetSubSetInc"), QStringLiteral("1"));
    EXPECT_EQ(Value(keys, "SetSubSetEnd"), QStringLiteral("0"));
    EXPECT_EQ(Value(keys, "SetDirection"), QStringLiteral("\"Horizontal\""));
    // The time differs from run to run, so it is only checked not to be empty. A missing key would
    // pass here too, but the list of names above has already ruled that out.
    EXPECT_NE(Value(keys, "SetTime"), QStringLiteral("\"\""));
    EXPECT_TRUE(QFileInfo(in("loop")).isDir());
    EXPECT_TRUE(QFileInfo(in("loop/RecLoopData.xml")).isFile());

    // The 0x400000 bit is part of the type reported by the object but not of the number in the
    // file, where SetType is 4352.
    EXPECT_EQ(int(loop->GetSetType()), I_Set::SET_TYPE_IMAGE_RECORDING | 0x400000);
    EXPECT_EQ(loop->GetTypeIdentifier(), DataObjects::SetTypeIds::Folder);
    EXPECT_EQ(loop->GetTitle(), QStringLiteral("Loop"));
    EXPECT_EQ(loop->getSize(), 0u);
    EXPECT_TRUE(loop->isEmpty());
    EXPECT_TRUE(loop->IsVirtualDataSet());
    EXPECT_FALSE(loop->HasExternalDataFiles());
    EXPECT_EQ(loop->GetLabelForSet(), QStringLiteral("Image"));
    EXPECT_EQ(loop->GetLabelForSubSets(), QStringLiteral("Cycle"));
}

// A set file that cannot be written is reported, not passed over.
TEST_F(MultiSets, CreateReportsAnUnwritableSetFile)
{
    // The parent folder does not exist. Create must throw and must not make that folder on the
    // way; the name "..." below fails with a different exception.
    EXPECT_THROW(MultiSet::Create(in("missing/loop"), QString(), I_Set::SET_TYPE_NONE), RTE::FileWriteError);
    EXPECT_FALSE(QFileInfo::exists(in("missing")));
    EXPECT_THROW(MultiSet::Create(QStringLiteral("..."), QString(), I_Set::SET_TYPE_NONE), RTE::PreconditionFailed);
}

TEST_F(MultiSets, OpeningNeedsTheSetFileButNotTheSubSetFile)
{
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { MultiSet::Open(in("none")); }),
              QStringLiteral("Could not open set file '%1'").arg(in("none")));

    MultiSet::Create(in("loop"), QStringLiteral("Loop"), I_Set::SET_TYPE_IMAGE);
    // Without the sub-set file the multi-set still opens, but holds no sub-sets and no items.
    QFile::remove(in("loop/RecLoopData.xml"));
    const std::unique_ptr<MultiSet> opened = MultiSet::Open(in("loop"));
    EXPECT_TRUE(opened->IsOpen());
    EXPECT_EQ(opened->GetSubSetCount(), 0u);
    EXPECT_EQ(opened->getSize(), 0u);
    // The set was created as an image set, yet with no sub-set to take a type from only the
    // 0x400000 bit is left after reopening.
    EXPECT_EQ(int(opened->GetSetType()), 0x400000);
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { opened->GetSubSetName(0); }),
              QStringLiteral("MultiSet::GetSubSetName: empty multi set %1").arg(in("loop")));
}

// The factory opens a multi-set by its identifier; the type joins the first sub-set's.
TEST_F(MultiSets, FactoryOpensAMultiSetWithItsSubSets)
{
    imageMultiSetOf(QStringLiteral("loop"), {2, 1});
    const std::shared_ptr<I_Set> opened = SetApi::C_SetFactory::Instance().Open(in("loop"), false);
    ASSERT_TRUE(opened->IsOpen());
    EXPECT_NE(dynamic_cast<MultiSet*>(opened.get()), nullptr);
    EXPECT_EQ(int(opened->GetSetType()), I_Set::SET_TYPE_IMAGE | 0x400000);
    EXPECT_EQ(opened->GetTypeIdentifier(), DataObjects::SetTypeIds::Image);
    EXPECT_EQ(opened->getSize(), 3u);
    // S0 holds items 0 and 1, so global index 2 is the first item of S1.
    const std::unique_ptr<BufferApi::I_Buffer> buffer = opened->LoadBuffer(2);
    EXPECT_EQ(LoadedFrom(*buffer), QStringLiteral("S1:0"));
    EXPECT_EQ(StoredAs(*buffer), QStringLiteral("S1:0"));
}

TEST_F(MultiSets, GlobalIndicesRunThroughTheSubSetsInOrder)
{
    // The sizes 3, 0 and 5 give S0 the global indices 0 to 2 and S2 the indices 3 to 7; the empty
    // S1 takes none. Index 3 is therefore S2:0, and index 7 is S2:4, since 7 - 3 = 4.
    const std::shared_ptr<MultiSet> loop = imageMultiSetOf(QStringLiteral("loop"), {3, 0, 5});
    EXPECT_EQ(loop->getSize(), 8u);
    EXPECT_FALSE(loop->isEmpty());
    EXPECT_EQ(loop->getMaxSetSize(), 5u);
    for (const auto& [index, expected] : std::vector<std::pair<unsigned, QString>>{
             {0, "S0:0"}, {2, "S0:2"}, {3, "S2:0"}, {7, "S2:4"}}) {
        const std::unique_ptr<BufferApi::I_Buffer> buffer = loop->LoadBuffer(index);
        EXPECT_EQ(LoadedFrom(*buffer), expected) << index;
        EXPECT_EQ(StoredAs(*buffer), expected) << index;
        EXPECT_EQ(loop->GetAttributes(index).global.attributeValue("Item").value<QString>(), expected) << index;
    }
    // Index 8 is the first one past the end. Loading and reading attributes both throw there, but
    // with different messages.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { loop->LoadBuffer(8); }), QStringLiteral("Invalid set."));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { loop->load(8u); }), QStringLiteral("Invalid set."));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { loop->GetAttributes(8); }),
              QStringLiteral("No buffer found in source set."));
    EXPECT_THROW(loop->AppendBuffer(nullptr), RTE::NotImplemented);

    // The sizes are kept in the sub-set file and reused by the next open, which does not count
    // the sub-sets' files again.
    SubSetParameter recorded(in("loop"));
    recorded.Load();
    EXPECT_EQ(recorded.getTotalElementCount(), 8u);
    EXPECT_EQ(recorded.getMaxSetSize(), 5u);
    // With the file of the last item gone, a new count could no longer be relied on to give 8, so
    // the size has to come from the record.
    ASSERT_TRUE(QFile::remove(SetApi::C_Set(in("loop/S2")).GetFileInfoForIndex(4).filePath()));
    EXPECT_EQ(MultiSet::Open(in("loop"))->getSize(), 8u);
}

TEST_F(MultiSets, SubSetNamesAreTheirPaths)
{
    const std::shared_ptr<MultiSet> loop = imageMultiSetOf(QStringLiteral("loop"), {1, 1});
    // GetSubSetName gives the full path, whereas getSubSetList gives the bare names as they were
    // appended.
    EXPECT_EQ(loop->GetSubSetName(1), in("loop/S1"));
    EXPECT_EQ(loop->getSubSetName(std::size_t(0)), in("loop/S0"));
    EXPECT_EQ(loop->getSubSetList(), (std::vector<QString>{"S0", "S1"}));
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { loop->GetSubSetName(2); }),
              QStringLiteral("MultiSet::GetSubSetName: invalid subset index 2"));
    EXPECT_EQ(loop->GetSubSetIndex(loop->GetSubSetAt(1)), 1u);
    // This set is also called S1 but lies outside the multi-set's folder. An equal name alone must
    // not make it count as a sub-set.
    WriteImageSet(in("S1"), ImageSetKeys{1});
    const std::shared_ptr<I_Set> other = SetApi::C_SetFactory::Instance().Open(in("S1"), false);
    ASSERT_TRUE(other->IsOpen());
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { loop->GetSubSetIndex(other); }),
              QStringLiteral("Specified set '%1' is not a subset of '%2'").arg(in("S1"), in("loop")));
    EXPECT_TRUE(loop->Contains(QStringLiteral("S0")));
    EXPECT_FALSE(loop->Contains(QStringLiteral("s0")));
}

// The index in the multi-set, and the index it should map to in the source set for one value of
// SetDirection.
struct SourceIndexCase
{
    const char* direction;
    SetIndex index;
    SetIndex expected;
};

// SetStart counts from 1, so 1 means source item 0, while SetSubSetStart counts from 0. Horizontal
// maps (3, 5) to item 0 + 3 * 2 = 6 and sub-set 4 + 5 * 1 = 9. Vertical swaps the two roles: item
// 0 + 5 * 2 = 10 and sub-set 4 + 3 * 1 = 7. The direction is case-sensitive, and "vertical" is
// treated like Horizontal.
TEST_F(MultiSets, SourceIndexFollowsTheProcessingKeys)
{
    MultiSet::Create(in("loop"), QString(), I_Set::SET_TYPE_IMAGE);
    for (const SourceIndexCase& c : std::vector<SourceIndexCase>{{"Horizontal", SetIndex(3, 5), SetIndex(6, 9)},
                                                                 {"Vertical", SetIndex(3, 5), SetIndex(10, 7)},
                                                                 {"vertical", SetIndex(3, 5), SetIndex(6, 9)}}) {
        C_DataSetParameter parameters;
        // The existing keys are read first and written back with the changes, so that the rest of
        // the set file is kept.
        ASSERT_TRUE(SetApi::C_SetUtilities::ReadSetGroupVariables(in("loop.set"), parameters));
        parameters.Add("SetStart", 1);
        parameters.Add("SetInc", 2);
        parameters.Add("SetSubSetStart", 4);
        // A step of 0 acts as a step of 1; otherwise every sub-set index would map to sub-set 4.
        parameters.Add("SetSubSetInc", 0);
        parameters.Add("SetDirection", QString::fromLatin1(c.direction));
        ASSERT_TRUE(SetApi::C_SetUtilities::WriteSettings(in("loop.set"), parameters, std::string()));
        // Opened anew for each case, so that the mapping works from the keys just written.
        const SetIndex mapped = MultiSet::Open(in("loop"))->GetSetIndexInSourceSet(c.index);
        EXPECT_EQ(mapped.setIndex, c.expected.setIndex) << c.direction;
        EXPECT_EQ(mapped.subSetIndex, c.expected.subSetIndex) << c.direction;
    }
}

TEST_F(MultiSets, UniqueSubSetTitles)
{
    const std::unique_ptr<MultiSet> loop = MultiSet::Create(in("loop"), QString(), I_Set::SET_TYPE_IMAGE);
    // A title that is still free comes back unchanged; a suffix is added only on a clash.
    EXPECT_EQ(loop->CreateUniqueSubSetTitle(QStringLiteral("A")), QStringLiteral("A"));
    for (const char* name : {"A", "A_01"}) {
        WriteImageSet(in("loop/") + QLatin1String(name), ImageSetKeys{});
        loop->AppendSubSet(QString::fromLatin1(name), {});
    }
    EXPECT_EQ(loop->CreateUniqueSubSetTitle(QStringLiteral("A")), QStringLiteral("A_02"));
    // Not loaded first, so saving replaces the list in the file by these 100 names: A and A_01 to
    // A_99. No sets are written for them, as the search for a title needs only the names.
    SubSetParameter many(in("loop"));
    many.appendSubSetName(QStringLiteral("A"), {});
    for (int i = 1; i <= 99; ++i)
        many.appendSubSetName(QStringLiteral("A_%1").arg(i, 2, 10, QLatin1Char('0')), {});
    many.Save();
    // The suffix is padded to two digits but not limited to them, so the next title after A_99 is
    // A_100. The multi-set is opened again because `loop` read its list before the file was
    // replaced.
    EXPECT_EQ(MultiSet::Open(in("loop"))->CreateUniqueSubSetTitle(QStringLiteral("A")), QStringLiteral("A_100"));
}

// QString::arg replaces markers such as %1. A title used as part of the pattern would have its own
// %1 filled with the number, instead of getting the suffix at its end.
TEST_F(MultiSets, UniqueSubSetTitlesTakePercentSignsAsText)
{
    const std::unique_ptr<MultiSet> loop = MultiSet::Create(in("loop"), QString(), I_Set::SET_TYPE_IMAGE);
    WriteImageSet(in("loop/A%1"), ImageSetKeys{});
    loop->AppendSubSet(QStringLiteral("A%1"), {});
    EXPECT_EQ(loop->CreateUniqueSubSetTitle(QStringLiteral("A%1")), QStringLiteral("A%1_01"));
}

TEST_F(MultiSets, ProcessingRangeOnlyOnANewMultiSet)
{
    const std::unique_ptr<MultiSet> loop = MultiSet::Create(in("loop"), QString(), I_Set::SET_TYPE_IMAGE);
    // The item range is stored counting from 1, so 0 to 9 becomes 1 to 10. The sub-set range is
    // stored as given, 2 to 5.
    loop->SetProcessingRange(RTE::IndexRange(0, 9, 1), RTE::IndexRange(2, 5, 1), Processing::Vertical);
    const auto keys = Keys(in("loop.set"));
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{{"SetStart", "1"},
                                                                                     {"SetInc", "1"},
                                                                                     {"SetEnd", "10"},
                                                                                     {"SetSubSetStart", "2"},
                                                                                     {"SetSubSetInc", "1"},
                                                                                     {"SetSubSetEnd", "5"},
                                                                                     {"SetDirection", "\"Vertical\""}})
        EXPECT_EQ(Value(keys, QString::fromLatin1(key)), QString::fromLatin1(value)) << key;
    // The same 16 keys that Create writes: setting the range changes values and adds no key.
    EXPECT_EQ(keys.size(), 16u);

    // Only the object that created the multi-set may set the range. One opened from disk refuses,
    // even though it still has no sub-sets.
    const std::unique_ptr<MultiSet> opened = MultiSet::Open(in("loop"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] {
                  opened->SetProcessingRange(RTE::IndexRange(0, 1, 1), RTE::IndexRange(0, 1, 1),
                                             Processing::Horizontal);
              }),
              QStringLiteral("Could not set processing range on an existing set."));

    // A set file that cannot be rewritten is reported.
    ASSERT_TRUE(QFile::remove(in("loop.set")) && QDir().mkdir(in("loop.set")));
    // A folder now has the name of the set file, so it cannot be opened for writing. `loop` is
    // used because it still accepts a new range and so gets as far as the write.
    EXPECT_THROW(loop->SetProcessingRange(RTE::IndexRange(0, 1, 1), RTE::IndexRange(0, 1, 1), Processing::Horizontal),
                 RTE::FileWriteError);
}

// The items a sub-set holds on disk, by the set and index each was written as.
std::vector<QString> Items(const QString& path)
{
    // Opens the sub-set directly from its path, so the result does not depend on the multi-set
    // under test.
    const SetApi::C_Set set(path);
    std::vector<QString> items;
    for (unsigned int i = 0; i < set.getSize(); ++i)
        items.push_back(StoredAs(*set.LoadBuffer(i)));
    return items;
}

// One call removes one item: the global index is mapped to the sub-set that holds it.
TEST_F(MultiSets, RemoveItemTakesTheItemFromItsSubSet)
{
    const std::shared_ptr<MultiSet> loop = imageMultiSetOf(QStringLiteral("loop"), {3, 0, 5});
    EXPECT_EQ(loop->getSize(), 8u);
    ASSERT_TRUE(loop->supportsRemoveItem());
    // S0 takes the indices 0 to 2 and S1 is empty, so index 4 is item 4 - 3 = 1 of S2, and S2:1
    // disappears.
    loop->removeItem(4);
    // Opened from disk, since a recorded total that had not been lowered would still give 8 here.
    EXPECT_EQ(MultiSet::Open(in("loop"))->getSize(), 7u);
    EXPECT_EQ(Items(in("loop/S0")), (std::vector<QString>{"S0:0", "S0:1", "S0:2"}));
    EXPECT_EQ(Items(in("loop/S2")), (std::vector<QString>{"S2:0", "S2:2", "S2:3", "S2:4"}));

    // Both ends are included, and both refer to the positions before the call: index 2 is S0:2 and
    // index 3 is S2:0. Removing 2 and then 3 one after the other would take S2:2 instead, because
    // the later items move down by one.
    loop->removeItemRange(2, 3);
    EXPECT_EQ(Items(in("loop/S0")), (std::vector<QString>{"S0:0", "S0:1"}));
    EXPECT_EQ(Items(in("loop/S2")), (std::vector<QString>{"S2:2", "S2:3", "S2:4"}));
    EXPECT_EQ(loop->getSize(), 5u);
    // The last index is now 4, so this range lies wholly past the end. It removes nothing and does
    // not throw.
    loop->removeItemRange(5, 9);
    EXPECT_EQ(loop->getSize(), 5u);
}

TEST_F(MultiSets, AppendSubSetRecordsTracesAndLargestSize)
{
    const std::unique_ptr<MultiSet> loop = MultiSet::Create(in("loop"), QString(), I_Set::SET_TYPE_IMAGE);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { loop->AppendSubSet(QString(), {}); }),
              QStringLiteral("Name of subset must not be empty!"));
    // The sets must be on disk before they are appended, since their sizes and traces are taken
    // over into the record. B and C have traces and A has none, so the count is 2 and the largest
    // size is 6.
    WriteImageSet(in("loop/A"), ImageSetKeys{4});
    WriteImageSet(in("loop/B"), ImageSetKeys{6, std::vector<double>{1}});
    WriteImageSet(in("loop/C"), ImageSetKeys{2, std::vector<double>{1}});
    loop->AppendSubSet(QStringLiteral("A"), {});
    EXPECT_FALSE(loop->hasTraces());
    loop->AppendSubSet(QStringLiteral("B"), {});
    loop->AppendSubSet(QStringLiteral("C"), {SetApi::ScanValueInfo("Speed", "v", "3", "m/s")});
    EXPECT_TRUE(loop->hasTraces());

    SubSetParameter recorded(in("loop"));
    recorded.Load();
    EXPECT_EQ(recorded.getSubSetNames(), (std::vector<QString>{"A", "B", "C"}));
    EXPECT_EQ(recorded.getSetsWithTracesCount(), 2u);
    EXPECT_EQ(recorded.getMaxSetSize(), 6u);
    // Appending records the largest size but no total as long as none has been determined.
    EXPECT_FALSE(recorded.getTotalElementCount());
    ASSERT_EQ(recorded.scanValueInfos(2).size(), 1u);
    EXPECT_EQ(recorded.scanValueInfos(2)[0].value, QStringLiteral("3"));

    // A recorded total grows with the appended sub-set.
    EXPECT_EQ(loop->getSize(), 12u);
    WriteImageSet(in("loop/D"), ImageSetKeys{5});
    loop->AppendSubSet(QStringLiteral("D"), {});
    EXPECT_EQ(loop->getSize(), 17u);
    EXPECT_EQ(LoadedFrom(*loop->LoadBuffer(16)), QStringLiteral("D:4"));
}

// Without a recorded maximum a large multi-set samples its first and last ten sub-sets: of 25,
// those before 10 and from 15 on.
TEST_F(MultiSets, LargestSizeOfManySubSetsIsSampled)
{
    // The values are placed at the edges of the sample: positions 9, 15 and 24 are inside it with
    // 5, 6 and 4, while 10, 12 and 14 are outside with 8, 9 and 7.
    std::vector<int> sizes(25, 1);
    sizes[9] = 5;
    sizes[10] = 8;
    sizes[12] = 9;
    sizes[14] = 7;
    sizes[15] = 6;
    sizes[24] = 4;
    imageMultiSetOf(QStringLiteral("loop"), sizes);
    SubSetParameter file(in("loop"));
    file.Load();
    // A list that was never loaded holds no maximum. Filling it with the names alone and saving it
    // removes the recorded one from the file.
    SubSetParameter withoutMaximum(in("loop"));
    for (const QString& name : file.getSubSetNames())
        withoutMaximum.appendSubSetName(name, {});
    withoutMaximum.Save();

    const std::unique_ptr<MultiSet> opened = MultiSet::Open(in("loop"));
    // Has to come before getSize: the sample gives 6, but counting all sub-sets (19 of size 1 and
    // 39 items in the other six, 58 in total) also finds the true maximum 9, which is returned
    // from then on.
    EXPECT_EQ(opened->getMaxSetSize(), 6u);
    EXPECT_EQ(opened->getSize(), 58u);
    EXPECT_EQ(opened->getMaxSetSize(), 9u);
}

// Stopped from inside a sub-set's getSize: a set kind of the tests offers that hook.
TEST_F(MultiSets, StoppedSizeDeterminationRecordsNothing)
{
    const std::shared_ptr<MultiSet> loop = imageMultiSetOf(QStringLiteral("loop"), {2, 3}, HookedKind);
    SubSetParameter file(in("loop"));
    file.Load();
    // Saves the names without total or maximum, so that opening finds nothing recorded and has to
    // ask the sub-sets.
    SubSetParameter unrecorded(in("loop"));
    for (const QString& name : file.getSubSetNames())
        unrecorded.appendSubSetName(name, {});
    unrecorded.Save();

    const std::unique_ptr<MultiSet> opened = MultiSet::Open(in("loop"));
    // The hook runs while the multi-set is asking a sub-set for its size, and so stops the loop
    // halfway. It stays in place for the next two calls, so getSize is stopped as well and gives
    // 0.
    OnGetSize() = [&] { opened->breakSubSetLoop(); };
    EXPECT_FALSE(opened->determineTotalSubSetInfo());
    EXPECT_EQ(opened->getSize(), 0u);
    // Cleared before the full count below. The hook refers to the local `opened`, so it must not
    // outlive this test either.
    OnGetSize() = nullptr;
    SubSetParameter after(in("loop"));
    after.Load();
    // Neither value may be stored after a stop, as a partial count would be taken for the real one
    // at the next open. The count that runs through then gives 2 + 3 = 5.
    EXPECT_FALSE(after.getTotalElementCount() || after.getMaxSetSize());
    EXPECT_EQ(opened->getSize(), 5u);
}

TEST_F(MultiSets, CloseSavesAndForgetsTheSubSets)
{
    std::shared_ptr<MultiSet> loop = imageMultiSetOf(QStringLiteral("loop"), {1});
    loop->Close();
    EXPECT_FALSE(loop->IsOpen());
    // Close empties only the list in memory; the file still names the one sub-set.
    EXPECT_EQ(loop->GetSubSetCount(), 0u);
    EXPECT_EQ(MultiSet::Open(in("loop"))->GetSubSetCount(), 1u);
}

long long Value(const std::shared_ptr<I_Set>& set, const char* path)
{
    // The path names nested nodes separated by dots. The node has to exist and be an integer, as
    // the result is used without a check.
    return set->GetParameterTree()->GetInteger(QString::fromLatin1(path))->GetValue();
}

// A value changed in the watched tree reaches the tree of every sub-set; a tree handed over by
// use is watched instead, and a closed multi-set watches none. The sub-sets' trees come from a
// set kind of the tests, as file-based sets have none.
TEST_F(MultiSets, ParameterChangesReachEverySubSet)
{
    SetApi::C_SetFactory::Instance().EnableCache(true);
    imageMultiSetOf(QStringLiteral("loop"), {1, 1, 1}, HookedKind);
    const std::unique_ptr<MultiSet> opened = MultiSet::Open(in("loop"));
    const std::shared_ptr<RTE::Parameter::C_Tree> tree = opened->GetParameterTree();
    // Until another tree is handed over, the multi-set watches the tree of its first sub-set
    // itself. The loop below therefore starts at sub-set 1.
    ASSERT_EQ(tree, opened->GetSubSetAt(0)->GetParameterTree());
    tree->GetInteger(QStringLiteral("Processing.Threshold"))->SetValue(7);
    for (unsigned int i = 1; i < 3; ++i)
        EXPECT_EQ(Value(opened->GetSubSetAt(i), "Processing.Threshold"), 7) << i;

    const std::shared_ptr<RTE::Parameter::C_Tree> other = RTE::Parameter::CreateTree();
    other->AddChild(RTE::Parameter::CreateInteger(QStringLiteral("Gain"), 5));
    // Handing over a tree passes on its values at once: Gain reaches all three sub-sets before
    // anything in it is changed.
    opened->use(other);
    EXPECT_EQ(opened->GetParameterTree(), other);
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(Value(opened->GetSubSetAt(i), "Gain"), 5) << i;
    other->GetInteger(QStringLiteral("Gain"))->SetValue(6);
    EXPECT_EQ(Value(opened->GetSubSetAt(2), "Gain"), 6);
    // This is still the tree of sub-set 0, but it is no longer watched, so sub-set 1 keeps the 7
    // from before.
    tree->GetInteger(QStringLiteral("Processing.Threshold"))->SetValue(9);
    EXPECT_EQ(Value(opened->GetSubSetAt(1), "Processing.Threshold"), 7);

    // Held here so that its tree can still be read after Close. The change to 8 must not arrive,
    // and Gain stays 6.
    const std::shared_ptr<I_Set> last = opened->GetSubSetAt(2);
    opened->Close();
    other->GetInteger(QStringLiteral("Gain"))->SetValue(8);
    EXPECT_EQ(Value(last, "Gain"), 6);
}

} // namespace multi_set_test_file
