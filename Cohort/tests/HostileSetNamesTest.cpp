#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/MultiSetFacade.h"
#include "Cohort/SetTools.h"
#include "Cohort/SetTrashCan.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "HostileNames.h"
#include "MultiSetTestSupport.h"
#include "RecLoopDataFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <map>

namespace hostile_set_names_test_file {

namespace {

using namespace MultiSetTest;
using SetApi::I_Set;
using SetApi::MultiSet;

// The digest without the entries at or below the given relative paths.
QStringList Without(QStringList digest, const QStringList& left)
{
    digest.removeIf([&](const QString& entry) {
        return std::any_of(left.begin(), left.end(), [&](const QString& path) {
            return entry.startsWith(path + u'/') || entry.startsWith(path + u' ');
        });
    });
    return digest;
}

// Each name is tried on a folder of sets of its own: the multi-set "loop" whose sub-set list
// names the sub-set "S0" (two items) and the hostile name; decoys that the names would reach
// inside its folder ("x", "a/b", "a\b", "C:x") and beside it ("x", "victim"); the multi-set
// "other", the set "src", a trash folder and the folder "deep" with a set "P/x" in it.
class HostileSetNames : public MultiSetFolder
{
protected:
    void build(const QString& hostile)
    {
        // The sets are made once and copied for each case: their writers sync every file.
        root = in(QStringLiteral("template"));
        if (!QFileInfo::exists(root))
            makeSets();
        root = in(QString::number(++cases));
        std::filesystem::copy(QFile::encodeName(in(QStringLiteral("template"))).toStdString(),
                              QFile::encodeName(root).toStdString(), std::filesystem::copy_options::recursive);
        // The sub-set list as a file from elsewhere holds it.
        RecLoopDataFixtures::Content list;
        list.subSets = {{"S0", {}}, {hostile.toUtf8(), {}}};
        FileTest::write(at("loop/") + SetApi::Private::SubSetParameter::FileName, RecLoopDataFixtures::Current(list));
        snapshot();
    }

    void makeSets()
    {
        ASSERT_TRUE(QDir().mkpath(root));
        {
            const std::unique_ptr<MultiSet> loop = MultiSet::Create(at("loop"), QStringLiteral("Loop"), I_Set::SET_TYPE_IMAGE);
            WriteItemSet(at("loop/S0"), ItemSetKeys{2});
            loop->AppendSubSet(QStringLiteral("S0"), {});
        }
        MultiSet::Create(at("other"), QStringLiteral("Other"), I_Set::SET_TYPE_IMAGE);
        for (const char* set : {"loop/x", "loop/a/b", "loop/a\\b", "loop/C:x", "x", "victim", "src", "deep/P/x"}) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(at(set)).absolutePath()));
            WriteItemSet(at(set), ItemSetKeys{1});
            FileTest::write(at(set) + QStringLiteral("/B00001.im7"), "data");
        }
        ASSERT_TRUE(QDir().mkpath(at("trash")));
    }

    void snapshot() { before = FileTest::digest(root); }
    QString at(const char* relative) const { return at(QString::fromUtf8(relative)); }
    QString at(const QString& relative) const { return root + u'/' + relative; }

    std::shared_ptr<MultiSet> open(const char* name) const
    {
        return std::dynamic_pointer_cast<MultiSet>(factory.Open(at(name), true));
    }

    // Nothing below the folder changed but what lies at or below the given relative paths.
    void expectUnchangedBut(const QStringList& left = {}) const
    {
        EXPECT_EQ(Without(FileTest::digest(root), left), Without(before, left));
    }

    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    int cases = 0;
    QString root;
    QStringList before;
};

TEST_F(HostileSetNames, OpeningLeavesTheEntryOut)
{
    for (const QString& name : HostileNames::All()) {
        SCOPED_TRACE(name.toStdString());
        build(name);
        {
            const std::shared_ptr<MultiSet> loop = open("loop");
            ASSERT_TRUE(loop);
            EXPECT_EQ(loop->getSubSetList(), std::vector<QString>{QStringLiteral("S0")});
            EXPECT_FALSE(loop->Contains(name));
            EXPECT_EQ(loop->getSize(), 2u);
            EXPECT_EQ(LoadedFrom(*loop->LoadBuffer(1)), QStringLiteral("S0:1"));
            EXPECT_THROW(loop->LoadBuffer(2), RTE::VerificationFailed);
            EXPECT_FALSE(loop->isEmpty());
        }
        // The sizes were recorded, and with them the list without the entry.
        expectUnchangedBut({QStringLiteral("loop/") + SetApi::Private::SubSetParameter::FileName});
        SetApi::Private::SubSetParameter list(at("loop"));
        list.Load();
        EXPECT_EQ(list.getSubSetNames(), std::vector<QString>{QStringLiteral("S0")});
    }
}

TEST_F(HostileSetNames, CopyOntoTheMultiSetReplacesOnlyItsOwn)
{
    for (const QString& name : HostileNames::All()) {
        SCOPED_TRACE(name.toStdString());
        build(name);
        EXPECT_TRUE(factory.Copy(at("src"), at("loop"), false, false));
        EXPECT_FALSE(QFileInfo::exists(at("loop/S0.set")));
        EXPECT_TRUE(QFileInfo::exists(at("loop/B00001.im7")));
        expectUnchangedBut({"loop.set", "loop/S0", "loop/S0.set", "loop/B00001.im7",
                            QStringLiteral("loop/") + SetApi::Private::SubSetParameter::FileName});
    }
}

TEST_F(HostileSetNames, SubSetOperationsRefuseTheName)
{
    for (const QString& name : HostileNames::All()) {
        SCOPED_TRACE(name.toStdString());
        build(name);
        const std::shared_ptr<MultiSet> loop = open("loop");
        const std::shared_ptr<SetApi::I_MultiSet> other = SetApi::CastToMultiSet(factory.Open(at("other"), true));
        const auto trash = std::make_shared<SetApi::SetTrashCan>(at("trash"), root);
        EXPECT_FALSE(loop->RemoveSubSet(name, control, feedback, nullptr));
        EXPECT_FALSE(loop->RemoveSubSet(name, control, feedback, trash));
        EXPECT_THROW(loop->RenameSubSet(name, QStringLiteral("renamed")), RTE::Exception);
        EXPECT_THROW(loop->RenameSubSet(QStringLiteral("S0"), name), RTE::Exception);
        EXPECT_THROW(loop->ChangePathInConfiguration(QStringLiteral("S0"), name), RTE::Exception);
        EXPECT_THROW(loop->AppendSubSet(name, {}), RTE::Exception);
        EXPECT_TRUE(loop->MoveSubSetsToMultiSet({name}, other, control, feedback));
        EXPECT_TRUE(loop->CopySubSetsToMultiSet({name}, other, control, feedback, true));
        EXPECT_EQ(loop->getSubSetList(), std::vector<QString>{QStringLiteral("S0")});
        EXPECT_EQ(other->GetSubSetCount(), 0u);
        expectUnchangedBut();
    }
}

// A sub-set copied or moved into another multi-set is named after the multi-set's title, which
// is free text: when that would not make a plain name, after the multi-set's folder.
TEST_F(HostileSetNames, SubSetsOfATitledMultiSetLandInTheTarget)
{
    for (const QString& name : HostileNames::All()) {
        SCOPED_TRACE(name.toStdString());
        build(name);
        {
            const std::unique_ptr<MultiSet> titled = MultiSet::Create(at("titled"), name, I_Set::SET_TYPE_IMAGE);
            for (const char* subSet : {"S0", "S1"}) {
                WriteItemSet(at("titled/") + QLatin1String(subSet), ItemSetKeys{1});
                titled->AppendSubSet(QLatin1String(subSet), {});
            }
        }
        snapshot();
        const std::shared_ptr<MultiSet> titled = open("titled");
        const std::shared_ptr<MultiSet> other = open("other");
        EXPECT_TRUE(titled->CopySubSetsToMultiSet({QStringLiteral("S0")}, other, control, feedback, true));
        EXPECT_TRUE(titled->MoveSubSetsToMultiSet({QStringLiteral("S1")}, other, control, feedback));
        const std::vector<QString> entries = other->getSubSetList();
        ASSERT_EQ(entries.size(), 2u);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_TRUE(SetApi::isPlainSetName(entries[i])) << entries[i].toStdString();
            EXPECT_TRUE(entries[i].endsWith(QStringLiteral("_S%1").arg(i))) << entries[i].toStdString();
            EXPECT_TRUE(QFileInfo(at("other/") + entries[i]).isDir());
        }
        expectUnchangedBut({"other", "titled/S1", "titled/S1.set",
                            QStringLiteral("titled/") + SetApi::Private::SubSetParameter::FileName});
    }
}

// A shared data file of a sub-set that lies outside the multi-set's folder has no place in the
// target's folder: it is not copied beside it.
TEST_F(HostileSetNames, ExternalFilesOutsideTheMultiSetStayAlone)
{
    build(QStringLiteral("../x"));
    FileTest::write(at("shared.bin"), "shared");
    {
        const std::unique_ptr<MultiSet> loop = MultiSet::Create(at("loop2"), QStringLiteral("Loop"), I_Set::SET_TYPE_IMAGE);
        WriteItemSet(at("loop2/S0"), ItemSetKeys{1, false, std::nullopt, {QStringLiteral("../shared.bin")}});
        loop->AppendSubSet(QStringLiteral("S0"), {});
        ASSERT_TRUE(QDir().mkpath(at("far")));
        MultiSet::Create(at("far/other"), QStringLiteral("Other"), I_Set::SET_TYPE_IMAGE);
    }
    snapshot();
    const std::shared_ptr<MultiSet> loop = open("loop2");
    EXPECT_FALSE(loop->CopySubSetsToMultiSet({QStringLiteral("S0")}, open("far/other"), control, feedback, true));
    EXPECT_FALSE(QFileInfo::exists(at("far/shared.bin")));
    expectUnchangedBut({"far/other"});
}

TEST_F(HostileSetNames, ListCopyAndMoveNameTheSetInsideTheTarget)
{
    for (const QString& name : HostileNames::All()) {
        SCOPED_TRACE(name.toStdString());
        build(name);
        MultiSet::Create(at("titled"), name, I_Set::SET_TYPE_IMAGE);
        ASSERT_TRUE(QDir().mkpath(at("T")));
        snapshot();
        const SetApi::CopyMoveResult copied = factory.Copy(QStringList{at("titled")}, at("T"), control, feedback, true);
        EXPECT_TRUE(copied.success);
        EXPECT_EQ(copied.newPaths, (std::map<QString, QString>{{at("titled"), at("T/titled")}}));
        EXPECT_TRUE(QFileInfo::exists(at("T/titled.set")));
        expectUnchangedBut({"T"});

        EXPECT_TRUE(factory.Move(QStringList{at("titled")}, at("T"), control, feedback, true));
        EXPECT_TRUE(QFileInfo::exists(at("T/titled_01.set")));
        EXPECT_TRUE(QFileInfo(at("T/titled_01")).isDir());
        expectUnchangedBut({"T", "titled", "titled.set"});
    }
}

TEST_F(HostileSetNames, RenameRefusesTheName)
{
    for (const QString& name : HostileNames::All()) {
        SCOPED_TRACE(name.toStdString());
        build(name);
        EXPECT_FALSE(factory.Rename(at("victim"), name));
        EXPECT_FALSE(factory.Rename(at("loop/S0"), name));
        expectUnchangedBut();
    }
}

// A path to put into the trash can whose last element is no plain set name is refused; a side
// file that names a place outside the restore folder keeps the set in the trash can. Side files
// naming a sub-folder, or nothing, restore inside the restore folder.
TEST_F(HostileSetNames, TrashCanRefusesTheName)
{
    const std::map<QString, QString> restoredAt = {{QStringLiteral("a/b"), QStringLiteral("deep/a/b")},
                                                   {QStringLiteral("a\\b"), QStringLiteral("deep/a/b")},
                                                   {QString(), QStringLiteral("deep/T1")},
                                                   {QStringLiteral(" "), QStringLiteral("deep/T1")}};
    for (const QString& name : HostileNames::All()) {
        SCOPED_TRACE(name.toStdString());
        build(name);
        SetApi::SetTrashCan can(at("trash"), at("deep"));
        // A final ".set" names the set itself, as it does wherever a set is named.
        if (name == QStringLiteral("x.set")) {
            EXPECT_TRUE(can.put(at("deep/P/") + name));
            EXPECT_TRUE(QFileInfo::exists(at("trash/x.set")));
            expectUnchangedBut({"trash", "deep/P/x", "deep/P/x.set"});
        } else {
            EXPECT_FALSE(can.put(at("deep/P/") + name));
            expectUnchangedBut();
        }

        WriteItemSet(at("trash/T1"), ItemSetKeys{1});
        FileTest::write(at("trash/T1.originalSetName"), name.toUtf8());
        snapshot();
        const auto found = restoredAt.find(name);
        if (found == restoredAt.end()) {
            EXPECT_FALSE(can.restore({at("trash/T1")}));
            expectUnchangedBut();
            continue;
        }
        EXPECT_TRUE(can.restore({at("trash/T1")}));
        EXPECT_TRUE(QFileInfo::exists(at(found->second + QStringLiteral(".set"))));
        expectUnchangedBut({"trash", "deep/a", found->second, found->second + QStringLiteral(".set")});
    }
}

} // namespace

} // namespace hostile_set_names_test_file
