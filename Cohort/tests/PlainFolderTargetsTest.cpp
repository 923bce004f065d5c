// Every road that makes a set at a path (stores, copies, moves, creations, stream writers) leaves
// a folder that holds files but has no ".set" file beside it as it was; an empty folder and a set
// there are used as before.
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
#include "Cohort/SetTools.h"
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
};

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
         made, made},
        {"particle field Create",
         [](const QString&, const QString& target) {
             SetApi::C_ParticleFieldSet::Create(target, QStringLiteral("T"))->Close();
             return true;
         },
         made, made},
        {"file set Create",
         [](const QString&, const QString& target) {
             return SetApi::C_Set::Create(target, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE)->IsOpen();
         },
         made, made},
        {"factory Create",
         [&factory](const QString&, const QString& target) {
             return factory.Create(target, DataObjects::SetTypeIds::Image, false)->IsOpen();
         },
         made, made},
        {"multi-set Create",
         [](const QString&, const QString& target) {
             return SetApi::MultiSet::Create(target, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE)->IsOpen();
         },
         made, made},
        {"generic set",
         [](const QString&, const QString& target) {
             return SetApi::CreateGenericSet(target, QString(), QStringLiteral("RamanDBView"))->IsOpen();
         },
         made, made},
        {"linked ranged set",
         [&factory, src](const QString& folder, const QString& target) {
             return SetApi::LinkedRangedSet::create(target, QStringLiteral("T"), factory.Open(src(folder), false),
                                                    RTE::IndexRange(0, 0, 1))
                 ->IsOpen();
         },
         made, made},
        {"scatter plots",
         [](const QString&, const QString& target) {
             SetApi::ScatterPlotSet::Create(target, QStringLiteral("T"), true)->Close();
             return true;
         },
         made, made},
        {"XY plots",
         [](const QString&, const QString& target) {
             SetApi::XYPlotSet::Create(target, QStringLiteral("T"))->Close();
             return true;
         },
         made, made},
        {"3-D objects",
         [](const QString&, const QString& target) {
             SetApi::Object3DSet::create(target, QStringLiteral("T"))->Close();
             return true;
         },
         made, made},
        // A stream set is made new only: one there already is refused, as ever.
        {"buffer stream writer",
         [](const QString&, const QString& target) {
             SetApi::BufferStreamWriter(target, I_Set::SET_TYPE_IMAGE_RECORDING, 0).Close();
             return true;
         },
         made, refused},
        {"recording writer",
         [](const QString&, const QString& target) {
             SetApi::StreamSetWriter(target, 0).close();
             return true;
         },
         made, refused},
        {"image buffer stream writer set",
         [](const QString&, const QString& target) {
             SetApi::ImageBufferStreamWriterSet(target, I_Set::SET_TYPE_IMAGE_RECORDING);
             return true;
         },
         made, refused},
        {"copy by name",
         [&factory, src](const QString& folder, const QString& target) {
             const bool copied = factory.Copy(src(folder), target, false, false);
             EXPECT_EQ(factory.getLastCopyResult(), copied ? C_SetFactory::CopyOk : C_SetFactory::CopyInvalidTarget);
             return copied;
         },
         made, made},
        {"copy by name, whole and replacing",
         [&factory, src](const QString& folder, const QString& target) {
             return factory.Copy(src(folder), target, true, true);
         },
         made, made},
        {"multi-set copy",
         [&factory](const QString& folder, const QString& target) {
             return factory.CopyMultiSet(folder + QStringLiteral("/multi"), target);
         },
         made, made},
        // The progress copy and the moves need a place where no folder is; the move by name
        // replaces a set.
        {"copy with progress",
         [&factory, src](const QString& folder, const QString& target) {
             return factory.Copy(src(folder), target, control, feedback, false, true);
         },
         refused, refused},
        {"move by name",
         [&factory, src](const QString& folder, const QString& target) {
             return factory.Move(src(folder), target, false);
         },
         refused, made},
        {"move with progress",
         [&factory, src](const QString& folder, const QString& target) {
             return factory.Move(src(folder), target, control, feedback, false);
         },
         refused, refused},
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
         refused, refused},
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
        switch (kind) {
        case Target::PlainFolder:
            for (const char* name : UserFiles) {
                const QString file = target + u'/' + QString::fromUtf8(name);
                QDir().mkpath(QFileInfo(file).absolutePath());
                FileTest::write(file, QByteArray("the user's ") + name);
            }
            break;
        case Target::EmptyFolder:
            QDir().mkpath(target);
            break;
        case Target::ExistingSet:
            std::filesystem::rename(QFile::encodeName(folder + QStringLiteral("/set")).toStdString(),
                                    QFile::encodeName(target).toStdString());
            std::filesystem::rename(QFile::encodeName(folder + QStringLiteral("/set.set")).toStdString(),
                                    QFile::encodeName(target + QStringLiteral(".set")).toStdString());
            break;
        }
    }

private:
    int m_cases = 0;
};

TEST_F(PlainFolderTargets, AFolderThatIsNoSetIsRefusedAndKeptAnEmptyFolderOrASetIsUsedAsBefore)
{
    C_SetFactory::Instance().EnableCache(false);
    for (const Road& road : Roads()) {
        for (const Target kind : {Target::PlainFolder, Target::EmptyFolder, Target::ExistingSet}) {
            const Outcome expected = kind == Target::PlainFolder   ? Outcome::Refused
                                     : kind == Target::EmptyFolder ? road.intoEmptyFolder
                                                                   : road.ontoSet;
            SCOPED_TRACE(std::string(road.name)
                         + (kind == Target::PlainFolder   ? ", plain folder"
                            : kind == Target::EmptyFolder ? ", empty folder"
                                                          : ", existing set"));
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
            if (expected == Outcome::Refused) {
                EXPECT_FALSE(succeeded);
                EXPECT_EQ(FileTest::digest(folder), before);
                if (kind == Target::PlainFolder && !refusal.isEmpty()) {
                    EXPECT_TRUE(refusal.contains(target)) << refusal.toStdString();
                }
            } else {
                EXPECT_TRUE(succeeded) << refusal.toStdString();
                EXPECT_TRUE(QFileInfo(target + QStringLiteral(".set")).isFile());
            }
        }
    }
}

// A list copy or move names each set after its title inside the target folder: a folder of
// that name that is no set is passed over for the next free name, and stays as it was.
TEST_F(PlainFolderTargets, AListCopyOrMoveNamesItsSetPastAFolderThatIsNoSet)
{
    C_SetFactory& factory = C_SetFactory::Instance();
    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const QString folder = caseFolder();
        const QString into = folder + QStringLiteral("/into");
        const QString title = factory.Open(folder + QStringLiteral("/src"), false)->GetTitle();
        placeTarget(folder, into + u'/' + title, Target::PlainFolder);
        const QStringList before = FileTest::digest(into + u'/' + title);
        const QStringList sources{folder + QStringLiteral("/src")};
        if (move) {
            EXPECT_TRUE(factory.Move(sources, into, control, feedback, false));
        } else {
            const SetApi::CopyMoveResult copied = factory.Copy(sources, into, control, feedback, false);
            EXPECT_TRUE(copied.success);
            EXPECT_EQ(copied.newPaths.at(sources.front()), into + u'/' + title + QStringLiteral("_01"));
        }
        EXPECT_EQ(factory.Open(into + u'/' + title + QStringLiteral("_01"), false)->getSize(), 1u);
        EXPECT_EQ(FileTest::digest(into + u'/' + title), before);
        EXPECT_FALSE(QFileInfo::exists(into + u'/' + title + QStringLiteral(".set")));
    }
}

} // namespace

} // namespace plain_folder_targets_test_file
