// Every road that makes a set at a path (stores, copies, moves, creations, stream writers) leaves
// what is no set as it was: a folder that holds files but has no ".set" file beside it, or whose
// ".set" is a folder or a link, a folder in the place of the ".set" file, a file in the place of the
// folder. A link in the place of the ".set" file is replaced, never written through; an empty
// folder and a set there are used as before.
#include "Cohort/BufferStreamWriter.h"
#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/DataObjectSerialization/StoreBufferLibFile.h"
#include "Cohort/GenericSet.h"
#include "Cohort/ImageBufferStreamWriterSet.h"
#include "Cohort/LinkedRangedSet.h"
#include "Cohort/MultiSet.h"
#include "Cohort/Object3DSet.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/ScatterPlotSet.h"
#include "Cohort/SetCopier.h"
#include "Cohort/SetTools.h"
#include "Cohort/SetTrashCan.h"
#include "Cohort/StreamSetWriter.h"
#include "Cohort/XYPlotSet.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ParticleField.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <vector>

namespace plain_folder_targets_test_file {

namespace {

using MultiSetTest::MultiSetFolder;
using SetApi::C_SetFactory;
using SetApi::I_Set;

enum class Outcome {
    Made,
    Refused,
};

// What lies at the target before the road runs.
enum class Target {
    PlainFolder,
    EmptyFolder,
    ExistingSet,
    // The user's folder, and beside it a folder, a dangling link or a link to the user's notes
    // where the ".set" file belongs.
    FolderBesideSetFolder,
    FolderBesideDanglingLink,
    FolderBesideLinkToNotes,
    // A folder where the ".set" file belongs, and nothing else.
    SetFolderAlone,
    // A link to the user's notes where the ".set" file belongs, and nothing else.
    LinkToNotesAlone,
    // The user's file where the set's folder belongs.
    FileAsFolder,
};

const char* NameOf(Target kind)
{
    switch (kind) {
    case Target::PlainFolder:
        return "plain folder";
    case Target::EmptyFolder:
        return "empty folder";
    case Target::ExistingSet:
        return "existing set";
    case Target::FolderBesideSetFolder:
        return "plain folder beside a \".set\" folder";
    case Target::FolderBesideDanglingLink:
        return "plain folder beside a dangling \".set\" link";
    case Target::FolderBesideLinkToNotes:
        return "plain folder beside a \".set\" link to the notes";
    case Target::SetFolderAlone:
        return "\".set\" folder alone";
    case Target::LinkToNotesAlone:
        return "\".set\" link to the notes alone";
    case Target::FileAsFolder:
        return "file as folder";
    }
    return "";
}

// The user's notes in the case folder, which a link in the place of a ".set" file points to.
const QByteArray Notes = "the user's notes";

// The user's files in a folder that is no set, with the names the roads write themselves.
const char* const UserFiles[] = {"info.bin",         "scales.xml",    "snapshots.bin",   "B00001.im7",
                                 "data.scatterplot", "data.xyplot",   "config.object3d", "RecLoopData.xml",
                                 "StreamSet.xml",    ".hidden notes", "sub/B00002.im7"};

// One road: it makes a set at the target from the sets of the folder ("src", an image set of one
// item, and "multi", a multi-set of two); false or RTE::Exception is a refusal.
struct Road
{
    const char* name;
    std::function<bool(const QString& folder, const QString& target)> run;
    Outcome intoEmptyFolder;
    Outcome ontoSet;
    // Where a link to the user's notes lies in the place of the ".set" file and nothing else.
    Outcome overLink;
    // Whether the road makes a set, not a file, at the target.
    bool makesSet = true;
};

std::vector<Road> Roads()
{
    static RTE::DummyActivityControl control;
    static RTE::ActivityFeedback feedback;
    C_SetFactory& factory = C_SetFactory::Instance();
    const auto src = [](const QString& folder) { return folder + QStringLiteral("/src"); };
    const auto made = Outcome::Made;
    const auto refused = Outcome::Refused;
    return {
        {"particle field Store",
         [](const QString&, const QString& target) {
             SetApi::C_ParticleFieldSet::Store(target, DataObjects::ParticleField(1, 1, 0), 0);
             return true;
         },
         made, made, made},
        {"particle field Create",
         [](const QString&, const QString& target) {
             SetApi::C_ParticleFieldSet::Create(target, QStringLiteral("T"))->Close();
             return true;
         },
         made, made, made},
        {"file set Create",
         [](const QString&, const QString& target) {
             return SetApi::C_Set::Create(target, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE)->IsOpen();
         },
         made, made, made},
        {"factory Create",
         [&factory](const QString&, const QString& target) {
             return factory.Create(target, DataObjects::SetTypeIds::Image, false)->IsOpen();
         },
         made, made, made},
        {"multi-set Create",
         [](const QString&, const QString& target) {
             return SetApi::MultiSet::Create(target, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE)->IsOpen();
         },
         made, made, made},
        {"generic set",
         [](const QString&, const QString& target) {
             return SetApi::CreateGenericSet(target, QString(), QStringLiteral("RamanDBView"))->IsOpen();
         },
         made, made, made},
        {"linked ranged set",
         [&factory, src](const QString& folder, const QString& target) {
             return SetApi::LinkedRangedSet::create(target, QStringLiteral("T"), factory.Open(src(folder), false),
                                                    RTE::IndexRange(0, 0, 1))
                 ->IsOpen();
         },
         made, made, made},
        {"scatter plots",
         [](const QString&, const QString& target) {
             SetApi::ScatterPlotSet::Create(target, QStringLiteral("T"), true)->Close();
             return true;
         },
         made, made, made},
        {"XY plots",
         [](const QString&, const QString& target) {
             SetApi::XYPlotSet::Create(target, QStringLiteral("T"))->Close();
             return true;
         },
         made, made, made},
        {"3-D objects",
         [](const QString&, const QString& target) {
             SetApi::Object3DSet::create(target, QStringLiteral("T"))->Close();
             return true;
         },
         made, made, made},
        // A stream set is made new only: one there already is refused, as ever.
        {"buffer stream writer",
         [](const QString&, const QString& target) {
             SetApi::BufferStreamWriter(target, I_Set::SET_TYPE_IMAGE_RECORDING, 0).Close();
             return true;
         },
         made, refused, refused},
        {"recording writer",
         [](const QString&, const QString& target) {
             SetApi::StreamSetWriter(target, 0).close();
             return true;
         },
         made, refused, refused},
        {"image buffer stream writer set",
         [](const QString&, const QString& target) {
             SetApi::ImageBufferStreamWriterSet(target, I_Set::SET_TYPE_IMAGE_RECORDING);
             return true;
         },
         made, refused, refused},
        {"copy by name",
         [&factory, src](const QString& folder, const QString& target) {
             const bool copied = factory.Copy(src(folder), target, false, false);
             EXPECT_EQ(factory.getLastCopyResult(), copied ? C_SetFactory::CopyOk : C_SetFactory::CopyInvalidTarget);
             return copied;
         },
         made, made, made},
        {"copy by name, whole and replacing",
         [&factory, src](const QString& folder, const QString& target) {
             return factory.Copy(src(folder), target, true, true);
         },
         made, made, made},
        {"multi-set copy",
         [&factory](const QString& folder, const QString& target) {
             return factory.CopyMultiSet(folder + QStringLiteral("/multi"), target);
         },
         made, made, made},
        // The progress copy and the moves need a place where no folder is; the move by name
        // replaces a set.
        {"copy with progress",
         [&factory, src](const QString& folder, const QString& target) {
             return factory.Copy(src(folder), target, control, feedback, false, true);
         },
         refused, refused, refused},
        {"move by name",
         [&factory, src](const QString& folder, const QString& target) {
             return factory.Move(src(folder), target, false);
         },
         refused, made, refused},
        {"move with progress",
         [&factory, src](const QString& folder, const QString& target) {
             return factory.Move(src(folder), target, control, feedback, false);
         },
         refused, refused, made},
        // A buffer file never takes the place of a folder; one that holds files is named early.
        {"buffer file store",
         [](const QString&, const QString& target) {
             SetApi::StoreBufferLibFile writer(target);
             const bool stored = writer.store(DataObjects::ImageBuffer<unsigned short>(4, 4, 1, 1, 7, false));
             if (!stored && QFileInfo(target + QStringLiteral("/B00001.im7")).isFile()) {
                 EXPECT_TRUE(writer.error().message.contains(target)) << writer.error().message.toStdString();
             }
             return stored;
         },
         refused, refused, refused, false},
    };
}

class PlainFolderTargets : public MultiSetFolder
{
protected:
    // A folder of its own for each case, copied from sets made once.
    QString caseFolder()
    {
        const QString sources = in(QStringLiteral("sources"));
        if (!QFileInfo::exists(sources)) {
            QDir().mkpath(sources);
            MultiSetTest::WriteImageSet(sources + QStringLiteral("/src"), MultiSetTest::ImageSetKeys{1});
            MultiSetTest::WriteImageSet(sources + QStringLiteral("/set"), MultiSetTest::ImageSetKeys{1});
            imageMultiSetOf(QStringLiteral("sources/multi"), {1, 1}).reset();
        }
        const QString folder = in(QString::number(++m_cases));
        std::filesystem::copy(QFile::encodeName(sources).toStdString(), QFile::encodeName(folder).toStdString(),
                              std::filesystem::copy_options::recursive);
        return folder;
    }

    static void placeTarget(const QString& folder, const QString& target, Target kind)
    {
        const QString setFile = target + QStringLiteral(".set");
        const QString notes = folder + QStringLiteral("/notes.txt");
        FileTest::write(notes, Notes);
        switch (kind) {
        case Target::PlainFolder:
            placeUsersFolder(target);
            break;
        case Target::EmptyFolder:
            QDir().mkpath(target);
            break;
        case Target::ExistingSet:
            std::filesystem::rename(QFile::encodeName(folder + QStringLiteral("/set")).toStdString(),
                                    QFile::encodeName(target).toStdString());
            std::filesystem::rename(QFile::encodeName(folder + QStringLiteral("/set.set")).toStdString(),
                                    QFile::encodeName(setFile).toStdString());
            break;
        case Target::FolderBesideSetFolder:
            placeUsersFolder(target);
            [[fallthrough]];
        case Target::SetFolderAlone:
            QDir().mkpath(setFile);
            FileTest::write(setFile + QStringLiteral("/user.txt"), "the user's user.txt");
            break;
        case Target::FolderBesideDanglingLink:
            placeUsersFolder(target);
            FileTest::symlink(folder + QStringLiteral("/gone.set"), setFile);
            break;
        case Target::FolderBesideLinkToNotes:
            placeUsersFolder(target);
            [[fallthrough]];
        case Target::LinkToNotesAlone:
            FileTest::symlink(notes, setFile);
            break;
        case Target::FileAsFolder:
            FileTest::write(target, "the user's file");
            break;
        }
    }

    // The user's files in a folder that is no set.
    static void placeUsersFolder(const QString& target)
    {
        for (const char* name : UserFiles) {
            const QString file = target + u'/' + QString::fromUtf8(name);
            QDir().mkpath(QFileInfo(file).absolutePath());
            FileTest::write(file, QByteArray("the user's ") + name);
        }
    }

private:
    int m_cases = 0;
};

TEST_F(PlainFolderTargets, WhatIsNoSetIsRefusedAndKeptAnEmptyFolderOrASetIsUsedAsBefore)
{
    C_SetFactory::Instance().EnableCache(false);
    for (const Road& road : Roads()) {
        for (const Target kind : {Target::PlainFolder, Target::EmptyFolder, Target::ExistingSet,
                                  Target::FolderBesideSetFolder, Target::FolderBesideDanglingLink,
                                  Target::FolderBesideLinkToNotes, Target::SetFolderAlone, Target::LinkToNotesAlone,
                                  Target::FileAsFolder}) {
            const Outcome expected = kind == Target::EmptyFolder        ? road.intoEmptyFolder
                                     : kind == Target::ExistingSet      ? road.ontoSet
                                     : kind == Target::LinkToNotesAlone ? road.overLink
                                                                        : Outcome::Refused;
            // A file is stored where no folder is, as ever.
            if (!road.makesSet
                && (kind == Target::SetFolderAlone || kind == Target::LinkToNotesAlone || kind == Target::FileAsFolder))
                continue;
            SCOPED_TRACE(std::string(road.name) + ", " + NameOf(kind));
            const QString folder = caseFolder();
            const QString target = folder + QStringLiteral("/results");
            placeTarget(folder, target, kind);
            const QStringList before = FileTest::digest(folder);
            bool succeeded = false;
            QString refusal;
            try {
                succeeded = road.run(folder, target);
            } catch (const RTE::Exception& e) {
                refusal = e.message();
            }
            C_SetFactory::Instance().ClearCache();
            EXPECT_EQ(FileTest::read(folder + QStringLiteral("/notes.txt")), Notes);
            if (expected == Outcome::Refused) {
                EXPECT_FALSE(succeeded);
                EXPECT_EQ(FileTest::digest(folder), before);
                if (kind != Target::EmptyFolder && kind != Target::ExistingSet && !refusal.isEmpty()) {
                    EXPECT_TRUE(refusal.contains(target)) << refusal.toStdString();
                }
            } else {
                EXPECT_TRUE(succeeded) << refusal.toStdString();
                const QFileInfo setFile(target + QStringLiteral(".set"));
                EXPECT_TRUE(setFile.isFile() && !setFile.isSymLink());
            }
        }
    }
}

// The roads that take the next free name in a folder (the list copy and move after the set's
// title, the set copier, the trash can's put and restore after the set's name) pass over whatever
// lies in the way of a name: a folder that is no set, a file, a ".set" folder or link. It stays as
// it was, and the set takes the next name.
TEST_F(PlainFolderTargets, TheNextFreeNamePassesOverWhatLiesInTheWay)
{
    C_SetFactory& factory = C_SetFactory::Instance();
    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    struct NamingRoad
    {
        const char* name;
        std::function<bool(const QString& source, const QString& into)> run;
    };
    const std::vector<NamingRoad> roads = {
        {"list copy",
         [&](const QString& source, const QString& into) {
             const SetApi::CopyMoveResult copied = factory.Copy(QStringList{source}, into, control, feedback, false);
             return copied.success && copied.newPaths.at(source) == into + QStringLiteral("/src_01");
         }},
        {"list move",
         [&](const QString& source, const QString& into) {
             return factory.Move(QStringList{source}, into, control, feedback, false);
         }},
        {"set copier",
         [](const QString& source, const QString& into) {
             SetApi::SetCopier copier;
             return copier.Copy(QStringList{source}, QStringList{into + QStringLiteral("/src")})
                    && copier.GetTargetSets() == QStringList{into + QStringLiteral("/src_01")};
         }},
        {"trash can put",
         [](const QString& source, const QString& into) { return SetApi::SetTrashCan(into).put(source); }},
        {"trash can restore",
         [](const QString& source, const QString& into) {
             SetApi::SetTrashCan can(QFileInfo(source).absolutePath() + QStringLiteral("/trash"), into);
             return can.put(source) && can.restore({QFileInfo(source).absolutePath() + QStringLiteral("/trash/src")});
         }},
    };
    for (const NamingRoad& road : roads) {
        for (const Target kind : {Target::PlainFolder, Target::FileAsFolder, Target::SetFolderAlone,
                                  Target::LinkToNotesAlone, Target::FolderBesideDanglingLink}) {
            SCOPED_TRACE(std::string(road.name) + ", " + NameOf(kind));
            const QString folder = caseFolder();
            const QString into = folder + QStringLiteral("/into");
            QDir().mkpath(into);
            placeTarget(folder, into + QStringLiteral("/src"), kind);
            const auto inTheWay = [&] {
                QStringList entries = FileTest::digest(folder);
                entries.removeIf([](const QString& entry) {
                    return !entry.startsWith(QStringLiteral("into/src"))
                           || entry.startsWith(QStringLiteral("into/src_01"));
                });
                return entries;
            };
            const QStringList before = inTheWay();
            EXPECT_TRUE(road.run(folder + QStringLiteral("/src"), into));
            EXPECT_EQ(factory.Open(into + QStringLiteral("/src_01"), false)->getSize(), 1u);
            EXPECT_EQ(inTheWay(), before);
            EXPECT_EQ(FileTest::read(folder + QStringLiteral("/notes.txt")), Notes);
        }
    }
}

// A removal, also into the trash can, and a move take only a set: what is no set stays as it was.
TEST_F(PlainFolderTargets, WhatIsNoSetIsNotRemovedOrMoved)
{
    C_SetFactory& factory = C_SetFactory::Instance();
    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    struct RemovingRoad
    {
        const char* name;
        std::function<bool(const QString& folder, const QString& target)> run;
    };
    const std::vector<RemovingRoad> roads = {
        {"remove", [&](const QString&, const QString& target) { return factory.Remove(target); }},
        {"remove with an error text",
         [&](const QString&, const QString& target) {
             QString error;
             const bool removed = factory.Remove(target, error);
             EXPECT_EQ(error, QStringLiteral("SET does not exist"));
             return removed;
         }},
        {"remove with progress",
         [&](const QString&, const QString& target) { return factory.Remove(target, control, feedback, nullptr); }},
        {"remove into the trash can",
         [&](const QString& folder, const QString& target) {
             return factory.Remove(target, control, feedback,
                                   std::make_shared<SetApi::SetTrashCan>(folder + QStringLiteral("/trash")));
         }},
        {"trash can put",
         [](const QString& folder, const QString& target) {
             return SetApi::SetTrashCan(folder + QStringLiteral("/trash")).put(target);
         }},
        {"move by name",
         [&](const QString& folder, const QString& target) {
             return factory.Move(target, folder + QStringLiteral("/moved"), false);
         }},
        {"move with progress",
         [&](const QString& folder, const QString& target) {
             return factory.Move(target, folder + QStringLiteral("/moved"), control, feedback, false);
         }},
    };
    for (const RemovingRoad& road : roads) {
        for (const Target kind : {Target::PlainFolder, Target::FolderBesideSetFolder, Target::FolderBesideDanglingLink,
                                  Target::FolderBesideLinkToNotes, Target::SetFolderAlone, Target::LinkToNotesAlone}) {
            SCOPED_TRACE(std::string(road.name) + ", " + NameOf(kind));
            const QString folder = caseFolder();
            QDir().mkpath(folder + QStringLiteral("/trash"));
            const QString target = folder + QStringLiteral("/results");
            placeTarget(folder, target, kind);
            const QStringList before = FileTest::digest(folder);
            EXPECT_FALSE(road.run(folder, target));
            C_SetFactory::Instance().ClearCache();
            EXPECT_EQ(FileTest::digest(folder), before);
        }
    }
}

} // namespace

} // namespace plain_folder_targets_test_file
