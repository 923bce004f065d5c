/*
 * Covers the code that lets callers treat plain sets and multi-sets alike, and the conversion from
 * one to the other. MultiSetFacade presents a plain set as a multi-set with one sub-set, while
 * free functions cast, test membership and read attributes for either kind. The conversion
 * regroups items, so that the items at one position in the sub-sets end up in one single set. The
 * sets are written to the fixture's folder and mostly opened through the set factory, a singleton
 * whose registrations outlast a single test.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/MultiSetFacade.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace multi_set_facade_test_file {

using namespace MultiSetTest;
using SetApi::MultiSetFacade;
using SetApi::SetIndex;

using MultiSetTools = MultiSetFolder;

TEST_F(MultiSetTools, FacadeShowsAPlainSetAsItsOnlySubSet)
{
    WriteItemSet(in("run.final"), ItemSetKeys{4});
    MultiSetFacade facade(in("run.final"));
    EXPECT_EQ(facade.GetSubSetCount(), 1u);
    // The name of the sub-set is the full path, while Contains below is asked with the bare file
    // name.
    EXPECT_EQ(facade.GetSubSetName(0), in("run.final"));
    EXPECT_EQ(facade.GetSubSetAt(0)->getSize(), 4u);
    // The whole file name, not the name cut at its last dot.
    EXPECT_TRUE(facade.Contains(QStringLiteral("run.final")));
    EXPECT_FALSE(facade.Contains(QStringLiteral("run")));
    EXPECT_THROW(facade.GetSubSetName(1), RTE::Exception);
    EXPECT_THROW(facade.GetSubSetAt(1), RTE::Exception);
    EXPECT_EQ(facade.GetLabelForSet(), "Image");
    EXPECT_EQ(facade.GetLabelForSubSets(), "Cycle");
    EXPECT_EQ(facade.getMaxSetSize(), 4u);
    // The index is passed through unchanged and unchecked: item 7 of sub-set 3 comes back as it
    // is, though the set has four items and one sub-set.
    EXPECT_EQ(facade.GetSetIndexInSourceSet(SetIndex(7, 3)), SetIndex(7, 3));
    // The set's own name counts as taken, so a suffix is added, again after the whole file name
    // and not before ".final".
    EXPECT_EQ(facade.CreateUniqueSubSetTitle(QStringLiteral("run.final")), "run.final_01");

    // What would change the sub-sets does nothing and says so.
    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    EXPECT_FALSE(facade.RemoveSubSet(QStringLiteral("run.final"), control, feedback, nullptr));
    EXPECT_FALSE(facade.ChangePathInConfiguration(QStringLiteral("run.final"), QStringLiteral("x")));
    EXPECT_FALSE(facade.CopySubSetsToMultiSet({QStringLiteral("run.final")}, nullptr, control, feedback, true));
    // The folder still being there shows that the refused RemoveSubSet deleted nothing on disk.
    EXPECT_TRUE(QFileInfo(in("run.final")).isDir());
}

TEST_F(MultiSetTools, FacadeRefusesMultiSetsAndEmptySets)
{
    const std::shared_ptr<SetApi::MultiSet> loop = multiSetOf("loop", {1});
    // The upcast hides the multi-set from the compiler, so the facade has to find out the real
    // type at run time. A null pointer is refused with the same exception type.
    EXPECT_THROW(MultiSetFacade{std::shared_ptr<SetApi::I_Set>(loop)}, RTE::InvalidArgumentError);
    EXPECT_THROW(MultiSetFacade{std::shared_ptr<SetApi::I_Set>()}, RTE::InvalidArgumentError);
}

TEST_F(MultiSetTools, CastAndMembership)
{
    // A null set has no path to report, so the message uses a placeholder; for a real set of the
    // wrong kind it names the path.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { SetApi::CastToMultiSet(std::shared_ptr<SetApi::I_Set>()); }),
              "CastToMultiSet failed for <empty set>");
    WriteItemSet(in("a"), ItemSetKeys{1});
    const std::shared_ptr<SetApi::I_Set> plain = SetApi::C_SetFactory::Instance().Open(in("a"), false);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { SetApi::CastToMultiSet(plain); }),
              "CastToMultiSet failed for " + in("a"));

    const std::shared_ptr<SetApi::MultiSet> loop = multiSetOf("loop", {2, 3});
    EXPECT_TRUE(SetApi::isMultiSet(in("loop")));
    EXPECT_FALSE(SetApi::isMultiSet(in("a")));
    EXPECT_TRUE(SetApi::isPartOfMultiSet(in("loop/S1")));
    EXPECT_FALSE(SetApi::isPartOfMultiSet(in("a")));
    // A set in the folder that the multi-set does not list.
    WriteItemSet(in("loop/stray"), ItemSetKeys{1});
    EXPECT_FALSE(SetApi::isPartOfMultiSet(in("loop/stray")));

    const std::shared_ptr<SetApi::I_Set> subSet = loop->GetSubSetAt(1);
    EXPECT_EQ(SetApi::GetMultiSetFromSubSet(subSet)->GetPath(), in("loop"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [] { SetApi::GetMultiSetFromSubSet(std::shared_ptr<SetApi::I_Set>()); }),
              "Sub set is nullptr");
    // A plain set gives an empty label here and no exception, whereas the facade around such a set
    // answers "Cycle".
    EXPECT_EQ(SetApi::GetLabelForSubSets(plain), QString());
}

TEST_F(MultiSetTools, AttributesThroughEitherKindOfSet)
{
    const std::shared_ptr<SetApi::MultiSet> loop = multiSetOf("loop", {2, 3});
    const auto item = [](const DataObjects::GlobalAndFrameAttributes& attributes) {
        if (!attributes.global.contains("Item"))
            return QStringLiteral("<none>");
        return attributes.global.attributeValue("Item").value<QString>();
    };
    // SetIndex takes the item first and the sub-set second: (2, 1) is item 2 of S1.
    EXPECT_EQ(item(SetApi::GetGlobalAndFrameAttributes(loop, SetIndex(2, 1))), "S1:2");
    // Sub-set 5 doesn't exist, and in the next line S0 has no item 3 as it holds two. Both give
    // attributes without an item and don't throw.
    EXPECT_EQ(item(SetApi::GetGlobalAndFrameAttributes(loop, SetIndex(0, 5))), "<none>");
    EXPECT_EQ(item(SetApi::GetGlobalAndFrameAttributes(loop, SetIndex(3, 0))), "<none>");
    const std::shared_ptr<SetApi::I_Set> plain = loop->GetSubSetAt(0);
    // For a plain set the sub-set number is ignored: (1, 9) reads item 1.
    EXPECT_EQ(item(SetApi::GetGlobalAndFrameAttributes(plain, SetIndex(1, 9))), "S0:1");
    // The item number goes through the set's own source mapping and the sub-set number becomes 0,
    // where the facade hands both back untouched.
    EXPECT_EQ(SetApi::GetSourceSetIndex(plain, SetIndex(7, 3)), SetIndex(plain->getSourceIndex(7), 0));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [] { SetApi::GetSourceSetIndex(std::shared_ptr<SetApi::I_Set>(), SetIndex()); }),
              "Set is nullptr");
}

// Adds what the conversion tests need: a factory that can create new single sets, and a multi-set
// whose items carry titles.
class Conversion : public MultiSetFolder
{
protected:
    void SetUp() override
    {
        MultiSetFolder::SetUp();
        // New single sets are made by the kind the factory makes without an identifier.
        try {
            // The factory keeps these callbacks after the fixture is gone, so they capture
            // nothing. Registering an identifier twice throws, which is why every test after the
            // first ends up in the catch below.
            SetApi::C_SetFactory::Instance().registerIdentifier(
                QStringLiteral("Set"), nullptr, [](const QString& path) { return std::make_unique<ItemSet>(path); },
                [](const QString& path, const QString&, SetApi::I_Set::E_SetType) {
                    // The empty set has to be on disk before an ItemSet is made for its path; the
                    // conversion then fills it.
                    WriteItemSet(path, ItemSetKeys{});
                    return std::make_unique<ItemSet>(path);
                });
        } catch (const RTE::VerificationFailed&) {
            // Registered by the library or an earlier test.
        }
    }

    // Writes S0 a second time with the same number of items, now with titles; the other sub-sets
    // stay untitled. The sizes must not be empty, since the first one is read without a check.
    std::shared_ptr<SetApi::MultiSet> withTitles(const std::vector<int>& sizes, const QStringList& titles)
    {
        std::shared_ptr<SetApi::MultiSet> loop = multiSetOf("loop", sizes);
        WriteItemSet(in("loop/S0"), ItemSetKeys{sizes[0], false, std::nullopt, {}, titles});
        return loop;
    }

    static unsigned int sizeOf(const QString& path)
    {
        return SetApi::C_SetFactory::Instance().Open(path, false)->getSize();
    }
};

TEST_F(Conversion, ItemJOfEverySubSetGoesToSetJ)
{
    QDir().mkpath(in("out"));
    const std::shared_ptr<SetApi::MultiSet> loop = multiSetOf("loop", {2, 2, 2});
    // Three sub-sets of two items turn into two sets of three items. As more than one set results,
    // the names get the suffixes _01 and _02.
    const std::vector<QString> names =
        SetApi::ConvertMultiSetToSingleSets(*loop, in("loop"), in("out/res"), QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    ASSERT_EQ(names, (std::vector<QString>{in("out/res_01"), in("out/res_02")}));
    for (const QString& name : names)
        EXPECT_EQ(sizeOf(name), 3u) << name.toStdString();
}

TEST_F(Conversion, ALargerLaterSubSetWritesOnlyIntoSetsThatExist)
{
    QDir().mkpath(in("out"));
    // The first sub-set decides how many sets are made: with sizes 1 and 3 there is one set. It
    // takes item 0 of both sub-sets, and items 1 and 2 of the second are left out. A single result
    // keeps the base name without a number.
    const std::shared_ptr<SetApi::MultiSet> loop = multiSetOf("loop", {1, 3});
    const std::vector<QString> names =
        SetApi::ConvertMultiSetToSingleSets(*loop, in("loop"), in("out/res"), QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    ASSERT_EQ(names, std::vector<QString>{in("out/res")});
    EXPECT_EQ(sizeOf(in("out/res")), 2u);
    // One set makes two entries, its folder and its set file, so nothing was created for the items
    // left out.
    EXPECT_EQ(QDir(in("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(Conversion, BufferTitlesNameSetsInsideTheBaseFolderOnly)
{
    QDir().mkpath(in("out"));
    const std::shared_ptr<SetApi::MultiSet> loop =
        withTitles({2, 2}, {QStringLiteral("../escape"), QStringLiteral("a/b")});
    // The titles in S0 replace the base name "res", and the prefix goes in front of them. What
    // could lead to another folder is dropped: "../escape" becomes "p_escape" and "a/b" becomes
    // "p_ab".
    const std::vector<QString> names = SetApi::ConvertMultiSetToSingleSets(*loop, in("loop"), in("out/res"),
                                                                           QStringLiteral("p_"),
                                                                           SetApi::I_Set::SET_TYPE_IMAGE);
    EXPECT_EQ(names, (std::vector<QString>{in("out/p_escape"), in("out/p_ab")}));
    // This is where the set file would lie if "../" had been followed out of the target folder.
    EXPECT_FALSE(QFileInfo::exists(in("escape.set")));
}

// A title that leaves no plain set name once its separators are gone names no set: the set gets a
// number, as one without a title.
TEST_F(Conversion, BufferTitlesThatAreNoPlainNamesGiveNumberedSets)
{
    QDir().mkpath(in("out"));
    const std::shared_ptr<SetApi::MultiSet> loop = withTitles(
        {4, 4}, {QStringLiteral("."), QStringLiteral(" "), QStringLiteral("x.set"), QStringLiteral("C:x")});
    const std::vector<QString> names = SetApi::ConvertMultiSetToSingleSets(*loop, in("loop"), in("out/res"), QString(),
                                                                           SetApi::I_Set::SET_TYPE_IMAGE);
    EXPECT_EQ(names, (std::vector<QString>{in("out/res_01"), in("out/res_02"), in("out/res_03"), in("out/res_04")}));
    // Taken as a path, the title "." would mean the folder "out" itself, and its set file would
    // land beside that folder.
    EXPECT_FALSE(QFileInfo::exists(in("out.set")));
    // Four sets with a folder and a set file each.
    EXPECT_EQ(QDir(in("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 8);
}

TEST_F(Conversion, EmptyMultiSetIsRefused)
{
    const std::shared_ptr<SetApi::MultiSet> loop = multiSetOf("loop", {});
    // Without a first sub-set there is nothing to take the number of sets from, so the conversion
    // throws and doesn't return an empty list.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] {
                  SetApi::ConvertMultiSetToSingleSets(*loop, in("loop"), in("res"), QString(),
                                                      SetApi::I_Set::SET_TYPE_IMAGE);
              }),
              "Can't convert empty multi set");
}

} // namespace multi_set_facade_test_file
