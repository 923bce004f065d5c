/*
 * Copies, moves, renames and removes sub-sets of multi-sets on disk, then checks the sub-set
 * lists, the sizes and the files left in both folders. The fixture builds a filled source in "src"
 * and an empty target in "dst", and the tests call the source's methods on them. Much of the
 * checking concerns external files: several sub-sets may list one file, so whether it is copied,
 * kept or deleted depends on which other sub-sets still list it.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/SetTrashCan.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace multi_set_sub_set_operations_test_file {

using namespace MultiSetTest;
using SetApi::MultiSet;

// Relative to the folder of the multi-set: sub-sets list it in this form, while the tests put
// "src/" or "dst/" before it to find the file on disk.
const QString Shared = QStringLiteral("data/shared.bin");

class SubSetOperations : public MultiSetFolder
{
protected:
    // A multi-set titled Loop whose sub-sets S0, S1, ... hold 2 items each; the first `sharing`
    // of them list the shared file of its folder.
    std::shared_ptr<MultiSet> source(int count, int sharing)
    {
        std::shared_ptr<MultiSet> multiSet =
            MultiSet::Create(in("src"), QStringLiteral("Loop"), SetApi::I_Set::SET_TYPE_IMAGE);
        // QFile::open creates no missing folders, so the data folder has to exist before the file
        // is written.
        QDir().mkpath(in("src/data"));
        QFile file(in("src/") + Shared);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("shared");
        file.close();
        // The shared file is on disk even when `sharing` is 0. With count 2 and sharing 1, S0
        // lists it and S1 lists no external file.
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("S%1").arg(i);
            WriteItemSet(in("src/") + name, ItemSetKeys{2, false, std::nullopt,
                                                        i < sharing ? QStringList{Shared} : QStringList{}});
            multiSet->AppendSubSet(name, {});
        }
        return multiSet;
    }

    std::shared_ptr<MultiSet> target()
    {
        return MultiSet::Create(in("dst"), QStringLiteral("Target"), SetApi::I_Set::SET_TYPE_IMAGE);
    }

    static std::vector<QString> names(const MultiSet& multiSet) { return multiSet.getSubSetList(); }

    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
};

// One copy or move of a group of sub-sets, with the state expected afterwards in both folders.
struct SharingCase
{
    const char* what;
    // Used both as the number of sub-sets in the source and as the number that list the shared
    // file, so every sub-set of the source lists it.
    int sharing;
    bool move;
    QStringList names;
    // The target's new sub-sets have no external files: they were copied item by item.
    bool itemByItem;
    bool fileInTarget;
    bool fileInSource;
    std::vector<QString> sourceLeft;
};

// The group's share of the file's users decides how it travels. For 1 of 4 or 1 of 3 the items are
// copied singly and the file stays behind; for 2 of 4, 2 of 3 or 3 of 3 the target gets the file.
// The source loses its file only when no user is left there, as in the move of 3 of 3.
TEST_F(SubSetOperations, SharedExternalFilesFollowTheShareOfTheGroup)
{
    const std::vector<SharingCase> cases{
        {"copy 1 of 4", 4, false, {"S0"}, true, false, true, {"S0", "S1", "S2", "S3"}},
        {"copy 2 of 4", 4, false, {"S1", "S0"}, false, true, true, {"S0", "S1", "S2", "S3"}},
        {"move 3 of 3", 3, true, {"S0", "S1", "S2"}, false, true, false, {}},
        {"move 2 of 3", 3, true, {"S0", "S1"}, false, true, true, {"S2"}},
        {"move 1 of 3", 3, true, {"S0"}, true, false, true, {"S1", "S2"}},
    };
    for (const SharingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<MultiSet> from = source(c.sharing, c.sharing);
        const std::shared_ptr<MultiSet> to = target();
        // A name that the source does not hold is passed along in each case: it must neither make
        // the call return false nor show up in the target.
        QStringList requested = c.names;
        requested << QStringLiteral("unknown");
        const bool ok = c.move ? from->MoveSubSetsToMultiSet(requested, to, control, feedback)
                               : from->CopySubSetsToMultiSet(requested, to, control, feedback, true);
        EXPECT_TRUE(ok);

        // A new sub-set is named after the source's title and its old name, so S0 of Loop becomes
        // Loop_S0.
        std::vector<QString> expectedTarget;
        for (const QString& name : c.names)
            expectedTarget.push_back(QStringLiteral("Loop_") + name);
        // The second case asks for S1 before S0, yet the target is expected to list Loop_S0 first.
        std::sort(expectedTarget.begin(), expectedTarget.end());
        EXPECT_EQ(names(*to), expectedTarget);
        for (unsigned int i = 0; i < to->GetSubSetCount(); ++i) {
            const std::shared_ptr<SetApi::I_Set> copy = to->GetSubSetAt(i);
            EXPECT_EQ(copy->GetTypeIdentifier(), ItemKind);
            EXPECT_EQ(copy->getSize(), 2u);
            EXPECT_EQ(copy->GetExternalDataFiles().empty(), c.itemByItem);
        }
        EXPECT_EQ(to->getSize(), 2u * c.names.size());
        EXPECT_EQ(QFileInfo::exists(in("dst/") + Shared), c.fileInTarget);
        EXPECT_EQ(QFileInfo::exists(in("src/") + Shared), c.fileInSource);
        EXPECT_EQ(names(*from), c.sourceLeft);
        EXPECT_EQ(from->getSize(), 2u * c.sourceLeft.size());
        for (const QString& name : names(*from))
            EXPECT_TRUE(QFileInfo(in("src/") + name).isDir()) << name.toStdString();

        // Each case builds "src" and "dst" again at the same paths, so the factory's cache is
        // emptied before the folders go.
        SetApi::C_SetFactory::Instance().ClearCache();
        QDir(in("src")).removeRecursively();
        QDir(in("dst")).removeRecursively();
        // The set file lies beside the folder of its multi-set, not inside it, and needs its own
        // removal.
        QFile::remove(in("src.set"));
        QFile::remove(in("dst.set"));
    }
}

// The second copy finds Loop_S0 taken and gets the suffix _01 instead of replacing the first.
TEST_F(SubSetOperations, CopiedNameAvoidsAnEntryOfTheTarget)
{
    const std::shared_ptr<MultiSet> from = source(1, 0);
    const std::shared_ptr<MultiSet> to = target();
    ASSERT_TRUE(from->CopySubSetsToMultiSet({QStringLiteral("S0")}, to, control, feedback, true));
    ASSERT_TRUE(from->CopySubSetsToMultiSet({QStringLiteral("S0")}, to, control, feedback, true));
    EXPECT_EQ(names(*to), (std::vector<QString>{"Loop_S0", "Loop_S0_01"}));
}

TEST_F(SubSetOperations, MovingIntoTheSameMultiSetIsRefused)
{
    // The refusal must come before any change, so the list is checked for both names afterwards.
    const std::shared_ptr<MultiSet> from = source(2, 0);
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>(
                  [&] { from->MoveSubSetsToMultiSet({QStringLiteral("S0")}, from, control, feedback); }),
              "The sub set must be moved to a different multi set than the multi set of origin.");
    EXPECT_EQ(names(*from), (std::vector<QString>{"S0", "S1"}));
}

TEST_F(SubSetOperations, RenameChangesFolderAndEntry)
{
    // An unknown name is answered in two ways: RenameSubSet throws, ChangePathInConfiguration
    // returns false.
    const std::shared_ptr<MultiSet> from = source(2, 0);
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { from->RenameSubSet("X", "Y"); }),
              "There is no subset with the title \"X\".");
    EXPECT_FALSE(from->ChangePathInConfiguration(QStringLiteral("X"), QStringLiteral("Y")));

    from->RenameSubSet(QStringLiteral("S1"), QStringLiteral("Renamed"));
    // The renamed entry keeps its place in the list, so global item indices stay the same.
    EXPECT_EQ(names(*from), (std::vector<QString>{"S0", "Renamed"}));
    EXPECT_TRUE(QFileInfo(in("src/Renamed")).isDir());
    // Reading the multi-set again from disk shows that the new name was saved and leads to the 2
    // items.
    const std::unique_ptr<MultiSet> reopened = MultiSet::Open(in("src"));
    EXPECT_EQ(reopened->getSubSetList(), (std::vector<QString>{"S0", "Renamed"}));
    EXPECT_EQ(reopened->GetSubSetAt(1)->getSize(), 2u);
}

TEST_F(SubSetOperations, RemovalForgetsTheRecordedTotal)
{
    const std::shared_ptr<MultiSet> from = source(3, 0);
    // Records a total of 6 first, so that a stale total would show: after S1 goes with its 2
    // items, getSize must give 4.
    ASSERT_TRUE(from->determineTotalSubSetInfo());
    ASSERT_EQ(from->getSize(), 6u);
    EXPECT_FALSE(from->RemoveSubSet(QStringLiteral("X"), control, feedback, nullptr));
    ASSERT_TRUE(from->RemoveSubSet(QStringLiteral("S1"), control, feedback, nullptr));
    EXPECT_EQ(from->getSize(), 4u);
    EXPECT_FALSE(QFileInfo::exists(in("src/S1")));
    SetApi::Private::SubSetParameter recorded(in("src"));
    recorded.Load();
    EXPECT_EQ(recorded.getSubSetNames(), (std::vector<QString>{"S0", "S2"}));
}

TEST_F(SubSetOperations, ExternalFilesGoWithTheirLastUserOnly)
{
    // S0 and S1 list the shared file; S2 lists it beside a file of its own.
    const std::shared_ptr<MultiSet> from = source(2, 2);
    // Written by hand, since the sub-sets made by source() list at most the shared file.
    WriteItemSet(in("src/S2"), ItemSetKeys{2, false, std::nullopt, {Shared, QStringLiteral("own/own.bin")}});
    QDir().mkpath(in("src/own"));
    QFile own(in("src/own/own.bin"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    from->AppendSubSet(QStringLiteral("S2"), {});

    ASSERT_TRUE(from->RemoveSubSet(QStringLiteral("S0"), control, feedback, nullptr));
    EXPECT_TRUE(QFileInfo::exists(in("src/") + Shared));
    ASSERT_TRUE(from->RemoveSubSet(QStringLiteral("S1"), control, feedback, nullptr));
    EXPECT_TRUE(QFileInfo::exists(in("src/") + Shared)) << "S2 still lists the shared file";

    // Into the trash can the set keeps its data, so that it can come back whole.
    QTemporaryDir trash;
    ASSERT_TRUE(from->RemoveSubSet(QStringLiteral("S2"), control, feedback,
                                   std::make_shared<SetApi::SetTrashCan>(trash.path())));
    EXPECT_TRUE(QFileInfo::exists(in("src/") + Shared));
    EXPECT_TRUE(QFileInfo::exists(in("src/own/own.bin")));
}

TEST_F(SubSetOperations, LastUserRemovedDeletesTheFilesAndTheirEmptiedFolder)
{
    // S0 is the only one of the two sub-sets that lists the file, so its removal without a trash
    // can takes the file along, and then the data folder, which held nothing else.
    const std::shared_ptr<MultiSet> from = source(2, 1);
    ASSERT_TRUE(from->RemoveSubSet(QStringLiteral("S0"), control, feedback, nullptr));
    EXPECT_FALSE(QFileInfo::exists(in("src/") + Shared));
    EXPECT_FALSE(QFileInfo::exists(in("src/data")));
    EXPECT_EQ(names(*from), std::vector<QString>{"S1"});
}

} // namespace multi_set_sub_set_operations_test_file
