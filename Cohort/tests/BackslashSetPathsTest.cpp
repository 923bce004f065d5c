// A "\" in a set path reads as "/" at every entry point, as the factory reads every path: with a
// set "a\b" (made by hand) and a set "b" in the folder "a" beside each other, "dir/a\b" names the
// set "dir/a/b" for opening, creating, storing, copying, moving, renaming, removing and the trash
// can, and the entry "a\b" is never touched.
#include "Cohort/BufferStreamWriter.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/ScatterPlotSet.h"
#include "Cohort/SetTrashCan.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/ParticleField.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace backslash_set_paths_test_file {

namespace {

using MultiSetTest::MultiSetFolder;
using SetApi::C_SetFactory;

// The items of the set at the path, or -1 when none opens there.
int ItemsAt(const QString& path)
{
    C_SetFactory::Instance().ClearCache();
    const std::shared_ptr<SetApi::I_Set> set = C_SetFactory::Instance().Open(path, false);
    return set->IsOpen() ? int(set->getSize()) : -1;
}

bool SetAt(const QString& path)
{
    return QFileInfo(path + QStringLiteral(".set")).isFile();
}

// One entry point given the path "<case>/dir/a\b"; afterwards `check` tells, from the case folder,
// whether it acted on "dir/a/b" as it should.
struct EntryPoint
{
    const char* name;
    std::function<bool(const QString& folder, const QString& path)> run;
    std::function<bool(const QString& folder)> check;
};

class BackslashSetPaths : public MultiSetFolder
{
protected:
    // "dir/a/b" of two items, the decoy "dir/a\b" of one, "src" of three, the multi-set "multi"
    // and a trash folder: made once, copied for each case.
    QString caseFolder()
    {
        const QString sources = in(QStringLiteral("sources"));
        if (!QFileInfo::exists(sources)) {
            QDir().mkpath(sources + QStringLiteral("/dir/a"));
            QDir().mkpath(sources + QStringLiteral("/trash"));
            MultiSetTest::WriteImageSet(sources + QStringLiteral("/dir/a/b"), MultiSetTest::ImageSetKeys{2});
            MultiSetTest::WriteImageSet(sources + QStringLiteral("/decoy"), MultiSetTest::ImageSetKeys{1});
            MultiSetTest::WriteImageSet(sources + QStringLiteral("/src"), MultiSetTest::ImageSetKeys{3});
            imageMultiSetOf(QStringLiteral("sources/multi"), {1}).reset();
            for (const QString& suffix : {QString(), QStringLiteral(".set")})
                std::filesystem::rename(
                    QFile::encodeName(sources + QStringLiteral("/decoy") + suffix).toStdString(),
                    QFile::encodeName(sources + QStringLiteral("/dir/a\\b") + suffix).toStdString());
        }
        const QString folder = in(QString::number(++m_cases));
        std::filesystem::copy(QFile::encodeName(sources).toStdString(), QFile::encodeName(folder).toStdString(),
                              std::filesystem::copy_options::recursive);
        return folder;
    }

    // The decoy's entries, hidden ones too.
    static QStringList Decoy(const QString& folder)
    {
        QStringList decoy = FileTest::digest(folder + QStringLiteral("/dir"));
        decoy.removeIf([](const QString& entry) { return !entry.startsWith(QStringLiteral("a\\b")); });
        return decoy;
    }

private:
    int m_cases = 0;
};

TEST_F(BackslashSetPaths, EveryEntryPointActsOnTheSetThePathNamesWithSlashes)
{
    static RTE::DummyActivityControl control;
    static RTE::ActivityFeedback feedback;
    C_SetFactory& factory = C_SetFactory::Instance();
    const auto at = [](const QString& folder, const char* relative) {
        return folder + u'/' + QString::fromUtf8(relative);
    };
    const auto gone = [at](const QString& folder) {
        return !QFileInfo::exists(at(folder, "dir/a/b")) && !SetAt(at(folder, "dir/a/b"));
    };
    const std::vector<EntryPoint> entryPoints = {
        {"open", [](const QString&, const QString& path) { return ItemsAt(path) == 2; },
         [](const QString&) { return true; }},
        {"copy from",
         [&, at](const QString& folder, const QString& path) {
             return factory.Copy(path, at(folder, "c"), false, true);
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "c")) == 2; }},
        {"copy onto",
         [&, at](const QString& folder, const QString& path) {
             return factory.Copy(at(folder, "src"), path, false, true);
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "dir/a/b")) == 3; }},
        {"copy with progress from",
         [&, at](const QString& folder, const QString& path) {
             return factory.Copy(path, at(folder, "c"), control, feedback, false, true);
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "c")) == 2; }},
        {"list copy from",
         [&, at](const QString& folder, const QString& path) {
             return factory.Copy(QStringList{path}, at(folder, "into"), control, feedback, false).success;
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "into/b")) == 2; }},
        {"multi-set copy onto",
         [&, at](const QString& folder, const QString& path) {
             return factory.CopyMultiSet(at(folder, "multi"), path);
         },
         [at](const QString& folder) {
             return dynamic_cast<SetApi::MultiSet*>(C_SetFactory::Instance().Open(at(folder, "dir/a/b"), false).get());
         }},
        {"move by name from",
         [&, at](const QString& folder, const QString& path) { return factory.Move(path, at(folder, "c"), false); },
         [at, gone](const QString& folder) { return gone(folder) && ItemsAt(at(folder, "c")) == 2; }},
        {"move by name onto",
         [&, at](const QString& folder, const QString& path) { return factory.Move(at(folder, "src"), path, false); },
         [at](const QString& folder) { return ItemsAt(at(folder, "dir/a/b")) == 3; }},
        {"move with progress from",
         [&, at](const QString& folder, const QString& path) {
             return factory.Move(path, at(folder, "c"), control, feedback, false);
         },
         [at, gone](const QString& folder) { return gone(folder) && ItemsAt(at(folder, "c")) == 2; }},
        {"list move from",
         [&, at](const QString& folder, const QString& path) {
             return factory.Move(QStringList{path}, at(folder, "into"), control, feedback, false);
         },
         [at, gone](const QString& folder) { return gone(folder) && ItemsAt(at(folder, "into/b")) == 2; }},
        {"rename", [&](const QString&, const QString& path) { return factory.Rename(path, QStringLiteral("c")); },
         [at, gone](const QString& folder) { return gone(folder) && ItemsAt(at(folder, "dir/a/c")) == 2; }},
        {"remove", [&](const QString&, const QString& path) { return factory.Remove(path); }, gone},
        {"remove with progress",
         [&](const QString&, const QString& path) { return factory.Remove(path, control, feedback, nullptr); }, gone},
        {"remove into the trash can",
         [&, at](const QString& folder, const QString& path) {
             return factory.Remove(path, control, feedback, std::make_shared<SetApi::SetTrashCan>(at(folder, "trash")));
         },
         [at, gone](const QString& folder) { return gone(folder) && ItemsAt(at(folder, "trash/b")) == 2; }},
        {"trash can put and restore",
         [at](const QString& folder, const QString& path) {
             SetApi::SetTrashCan can(at(folder, "trash"), at(folder, "dir"));
             // The trashed set comes back by a path of the same spelling.
             return can.put(path) && ItemsAt(at(folder, "trash/b")) == 2 && can.restore({at(folder, "trash\\b")});
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "dir/a/b")) == 2; }},
        {"create",
         [&](const QString&, const QString& path) {
             return factory.Create(path, DataObjects::SetTypeIds::Image, false)->IsOpen();
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "dir/a/b")) == 0; }},
        {"particle field store and open",
         [](const QString&, const QString& path) {
             SetApi::C_ParticleFieldSet::Store(path, DataObjects::ParticleField(3, 1, 0), 0);
             DataObjects::AttributesContainer added;
             added.setAttributeValue("Kind", QStringLiteral("stored"));
             SetApi::C_ParticleFieldSet::AppendGlobalAttributes(path, added);
             return SetApi::C_ParticleFieldSet::Open(path)->getSize() == 3;
         },
         [at](const QString& folder) {
             return SetApi::C_ParticleFieldSet::Open(at(folder, "dir/a/b"))->getSize() == 3;
         }},
        {"scatter plot set store",
         [](const QString&, const QString& path) {
             SetApi::ScatterPlotSet::Create(path, QStringLiteral("T"), true)->Close();
             return SetApi::ScatterPlotSet::Open(path)->IsOpen();
         },
         [at](const QString& folder) {
             return SetApi::ScatterPlotSet::Open(at(folder, "dir/a/b"))->GetTypeIdentifier()
                    == SetApi::ScatterPlotSet::TypeIdentifier;
         }},
        // A stream set is made new only: the set "dir/a/b" is there, and so it is refused.
        {"stream set writer",
         [](const QString&, const QString& path) {
             try {
                 SetApi::BufferStreamWriter(path, SetApi::I_Set::SET_TYPE_IMAGE_RECORDING, 0);
             } catch (const RTE::Exception& e) {
                 return e.message().contains(QStringLiteral("dir/a/b.set"));
             }
             return false;
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "dir/a/b")) == 2; }},
    };
    for (const EntryPoint& entry : entryPoints) {
        SCOPED_TRACE(entry.name);
        const QString folder = caseFolder();
        const QStringList decoy = Decoy(folder);
        ASSERT_FALSE(decoy.isEmpty());
        bool ran = false;
        try {
            ran = entry.run(folder, folder + QStringLiteral("/dir/a\\b"));
        } catch (const RTE::Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        EXPECT_TRUE(ran);
        EXPECT_TRUE(entry.check(folder));
        EXPECT_EQ(Decoy(folder), decoy);
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/trash/a\\b.set")));
    }
}

} // namespace

} // namespace backslash_set_paths_test_file
