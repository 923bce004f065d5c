// A set path names one set however it is spelled, at every entry point, as the factory reads every
// path: a "\" reads as "/", a final "/" or "\" names the set itself (its ".set" file lies beside
// the folder, never in it), and a relative path is taken from the folder that is current when it is
// given. With a set "a\b" (made by hand) and a set "b" in the folder "a" beside each other, each
// spelling of "dir/a/b" names the set "dir/a/b" for opening, creating, storing, copying, moving,
// renaming, removing, converting and the trash can, and the entry "a\b" is never touched.
#include "Cohort/BufferStreamWriter.h"
#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/ConvertStreamSet.h"
#include "Cohort/MultiCycleSetConfiguration.h"
#include "Cohort/MultiSet.h"
#include "Cohort/Object3DSet.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/ScatterPlotSet.h"
#include "Cohort/SetCopier.h"
#include "Cohort/SetTrashCan.h"
#include "Cohort/StreamSetWriter.h"
#include "Cohort/XYPlotSet.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ParticleField.h"

#include "MultiSetTestSupport.h"
#include "RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace backslash_set_paths_test_file {

namespace {

using MultiSetTest::MultiSetFolder;
using SetApi::C_SetFactory;

// The items of the set at the path, or -1 when none opens there.
int ItemsAt(const QString& path)
{
    // The cache is emptied first so that the answer comes from the disk. A set object kept from an
    // earlier step could otherwise still report its old items.
    C_SetFactory::Instance().ClearCache();
    const std::shared_ptr<SetApi::I_Set> set = C_SetFactory::Instance().Open(path, false);
    // An open set without items gives 0 and a path without a set gives -1, a difference the
    // "create" entries rely on.
    return set->IsOpen() ? int(set->getSize()) : -1;
}

bool SetAt(const QString& path)
{
    // Appends to the path as it stands, so callers pass it without a final separator: "dir/a/b/"
    // would ask for "dir/a/b/.set".
    return QFileInfo(path + QStringLiteral(".set")).isFile();
}

// A path below the case folder, given as "dir/a/b", in the spelling of the case.
using Spell = std::function<QString(const char* relative)>;

// "<case>/dir/a\b", "<case>/dir/a/b/", "<case>/dir/a/b\", and "dir/a/b" while the case folder is
// the current one.
struct Spelling
{
    const char* name;
    std::function<QString(const QString& folder, const QString& relative)> spell;
    // Tells the test loop to make the case folder the current one while the entry runs. The other
    // spellings contain the full folder and do not need it.
    bool relative;
};

const Spelling Spellings[] = {
    {"\\ for the last /",
     [](const QString& folder, const QString& relative) {
         // "dir/a/b" becomes "<case>/dir/a\b", which is exactly the name of the decoy. For a path
         // of one part such as "c" the joining "/" is the last one, so the result is "<case>\c".
         QString path = folder + u'/' + relative;
         return path.replace(path.lastIndexOf(u'/'), 1, u'\\');
     },
     false},
    {"final /", [](const QString& folder, const QString& relative) { return folder + u'/' + relative + u'/'; }, false},
    {"final \\", [](const QString& folder, const QString& relative) { return folder + u'/' + relative + u'\\'; },
     false},
    {"relative", [](const QString&, const QString& relative) { return relative; }, true},
};

// The current folder for the life of the object.
class CurrentFolder
{
public:
    // The old folder is stored in the initializer list, before the body changes it. The current
    // folder belongs to the whole process, so these objects must end in reverse order of their
    // making, as locals do.
    explicit CurrentFolder(const QString& folder) : m_before(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(m_before); }
    // A copy would set the old folder a second time, at whatever moment it ended.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString m_before;
};

// One entry point given "dir/a/b" and the other paths it takes in the spelling of the case;
// afterwards, with the test's own folder current again, `check` tells from the case folder whether
// it acted on the sets those paths name.
struct EntryPoint
{
    const char* name;
    // The folder is the plain path of the case, for what should not be spelled; path is "dir/a/b"
    // spelled already, and spell does the same for further paths. False means that the call itself
    // reported failure.
    std::function<bool(const QString& folder, const QString& path, const Spell& spell)> run;
    std::function<bool(const QString& folder)> check;
};

// A stream set of one image at the path.
void WriteRecording(const QString& path)
{
    SetApi::BufferStreamWriter writer(path, SetApi::I_Set::SET_TYPE_IMAGE_RECORDING, 0);
    writer.Store(DataObjects::ImageBuffer<unsigned short>(4, 4, 1, 1, 7, false));
    writer.Close();
}

// Whether a ".set" file lies in a set's own folder, where a path with a final separator would put it.
bool SetFileInAFolder(const QString& folder)
{
    // A name made by appending ".set" to "dir/a/b/" would appear here as "dir/a/b/.set", while a
    // regular "dir/a/b.set" does not contain "/.set".
    const QStringList entries = FileTest::digest(folder);
    return std::any_of(entries.begin(), entries.end(),
                       [](const QString& entry) { return entry.contains(QStringLiteral("/.set")); });
}

class BackslashSetPaths : public MultiSetFolder
{
protected:
    // "dir/a/b" of two items, the decoy "dir/a\b" of one, "src" of three, the multi-set "multi"
    // and a trash folder: made once, copied for each case.
    QString caseFolder()
    {
        // The existence of this folder serves as the mark that the sources are complete, so they
        // are built by the first call and only copied by the later ones.
        const QString sources = in(QStringLiteral("sources"));
        if (!QFileInfo::exists(sources)) {
            QDir().mkpath(sources + QStringLiteral("/dir/a"));
            QDir().mkpath(sources + QStringLiteral("/trash"));
            // The item counts work as labels: 2 is "dir/a/b", 1 the decoy and 3 "src". A check
            // that finds another number shows which set was really used.
            MultiSetTest::WriteImageSet(sources + QStringLiteral("/dir/a/b"), MultiSetTest::ImageSetKeys{2});
            MultiSetTest::WriteImageSet(sources + QStringLiteral("/decoy"), MultiSetTest::ImageSetKeys{1});
            MultiSetTest::WriteImageSet(sources + QStringLiteral("/src"), MultiSetTest::ImageSetKeys{3});
            // The returned set is released at once, so this test holds no open object on the
            // multi-set while its files are copied.
            imageMultiSetOf(QStringLiteral("sources/multi"), {1}).reset();
            // The decoy is written under a plain name and then renamed through the file system,
            // folder and ".set" file alike. Written directly as "dir/a\b" it would land in
            // "dir/a/b", as that spelling names the same set.
            for (const QString& suffix : {QString(), QStringLiteral(".set")})
                std::filesystem::rename(
                    QFile::encodeName(sources + QStringLiteral("/decoy") + suffix).toStdString(),
                    QFile::encodeName(sources + QStringLiteral("/dir/a\\b") + suffix).toStdString());
        }
        // Every call gives a new folder, "1", "2" and so on, so a set moved or removed in one case
        // is there again in the next.
        const QString folder = in(QString::number(++m_cases));
        std::filesystem::copy(QFile::encodeName(sources).toStdString(), QFile::encodeName(folder).toStdString(),
                              std::filesystem::copy_options::recursive);
        return folder;
    }

    // The decoy's entries, hidden ones too.
    static QStringList Decoy(const QString& folder)
    {
        // The entries are relative to "dir", so the decoy's folder, its content and its ".set"
        // file all begin with "a\b", while the real set begins with "a/b" or is the folder "a".
        QStringList decoy = FileTest::digest(folder + QStringLiteral("/dir"));
        decoy.removeIf([](const QString& entry) { return !entry.startsWith(QStringLiteral("a\\b")); });
        return decoy;
    }

private:
    int m_cases = 0;
};

TEST_F(BackslashSetPaths, EveryEntryPointActsOnTheSetThePathNamesHoweverItIsSpelled)
{
    // Static, so that lambdas without a capture, such as the one for the conversion, can use both
    // objects too.
    static RTE::DummyActivityControl control;
    static RTE::ActivityFeedback feedback;
    C_SetFactory& factory = C_SetFactory::Instance();
    // The plain spelling, for the checks and for the paths that are not under test. A fault in a
    // check's own path would otherwise hide a fault in the call.
    const auto at = [](const QString& folder, const char* relative) {
        return folder + u'/' + QString::fromUtf8(relative);
    };
    const auto gone = [at](const QString& folder) {
        // Both halves must have disappeared, the folder and the ".set" file beside it; a removal
        // that took only one of them would fail.
        return !QFileInfo::exists(at(folder, "dir/a/b")) && !SetAt(at(folder, "dir/a/b"));
    };
    // The kind is what tells here, as an item count alone would not separate a copied multi-set
    // from an image set. The opened set lives until the end of the expression, long enough for the
    // cast.
    const auto isMultiSet = [](const QString& path) {
        return dynamic_cast<SetApi::MultiSet*>(C_SetFactory::Instance().Open(path, false).get()) != nullptr;
    };
    // Each run gets the case's spelling, while each check uses plain paths. An entry passes only
    // if both agree on the set, so a call that writes and reads back the same wrong place is still
    // found.
    const std::vector<EntryPoint> entryPoints = {
        {"open", [](const QString&, const QString& path, const Spell&) { return ItemsAt(path) == 2; },
         [](const QString&) { return true; }},
        {"exists", [&](const QString&, const QString& path, const Spell&) { return factory.Exists(path); },
         [](const QString&) { return true; }},
        {"copy from onto a new set",
         [&](const QString&, const QString& path, const Spell& spell) {
             return factory.Copy(path, spell("c"), false, true);
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "c")) == 2; }},
        {"copy onto",
         [&, at](const QString& folder, const QString& path, const Spell&) {
             // The target exists with 2 items and the source has 3, so finding 3 afterwards proves
             // that the set was replaced and not left as it was.
             return factory.Copy(at(folder, "src"), path, false, true);
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "dir/a/b")) == 3; }},
        {"copy with progress from onto a new set",
         [&](const QString&, const QString& path, const Spell& spell) {
             return factory.Copy(path, spell("c"), control, feedback, false, true);
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "c")) == 2; }},
        {"list copy from into a folder",
         [&](const QString&, const QString& path, const Spell& spell) {
             // The set's name in the target folder is taken from the last part of its path. It has
             // to be "b" in every spelling, and neither empty after a final separator nor "a\b".
             return factory.Copy(QStringList{path}, spell("into"), control, feedback, false).success;
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "into/b")) == 2; }},
        {"multi-set copy onto",
         [&, at](const QString& folder, const QString& path, const Spell&) {
             return factory.CopyMultiSet(at(folder, "multi"), path);
         },
         [at, isMultiSet](const QString& folder) { return isMultiSet(at(folder, "dir/a/b")); }},
        {"multi-set copy from and onto a new set",
         [&](const QString&, const QString&, const Spell& spell) {
             return factory.CopyMultiSet(spell("multi"), spell("n"));
         },
         [at, isMultiSet](const QString& folder) { return isMultiSet(at(folder, "n")); }},
        {"move by name from onto a new set",
         [&](const QString&, const QString& path, const Spell& spell) { return factory.Move(path, spell("c"), false); },
         [at, gone](const QString& folder) { return gone(folder) && ItemsAt(at(folder, "c")) == 2; }},
        {"move by name onto",
         [&, at](const QString& folder, const QString& path, const Spell&) {
             return factory.Move(at(folder, "src"), path, false);
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "dir/a/b")) == 3; }},
        {"move with progress from onto a new set",
         [&](const QString&, const QString& path, const Spell& spell) {
             return factory.Move(path, spell("c"), control, feedback, false);
         },
         [at, gone](const QString& folder) { return gone(folder) && ItemsAt(at(folder, "c")) == 2; }},
        {"list move from into a folder",
         [&](const QString&, const QString& path, const Spell& spell) {
             return factory.Move(QStringList{path}, spell("into"), control, feedback, false);
         },
         [at, gone](const QString& folder) { return gone(folder) && ItemsAt(at(folder, "into/b")) == 2; }},
        {"rename",
         [&](const QString&, const QString& path, const Spell&) { return factory.Rename(path, QStringLiteral("c")); },
         [at, gone](const QString& folder) { return gone(folder) && ItemsAt(at(folder, "dir/a/c")) == 2; }},
        {"remove", [&](const QString&, const QString& path, const Spell&) { return factory.Remove(path); }, gone},
        {"remove with progress",
         [&](const QString&, const QString& path, const Spell&) {
             // Without a trash can the set is simply gone. The next entry passes one and expects
             // the set under "trash/b" with its 2 items.
             return factory.Remove(path, control, feedback, nullptr);
         },
         gone},
        {"remove into the trash can",
         [&](const QString&, const QString& path, const Spell& spell) {
             return factory.Remove(path, control, feedback, std::make_shared<SetApi::SetTrashCan>(spell("trash")));
         },
         [at, gone](const QString& folder) { return gone(folder) && ItemsAt(at(folder, "trash/b")) == 2; }},
        // The trash can notes the set's place in its restore folder, spelled as the case spells it.
        {"trash can put and restore",
         [at](const QString& folder, const QString& path, const Spell& spell) {
             SetApi::SetTrashCan can(spell("trash"), spell("dir"));
             // The order matters: the set must be seen in the trash before restore takes it out
             // again, and the chain stops at the first step that fails.
             return can.put(path) && ItemsAt(at(folder, "trash/b")) == 2 && can.restore({spell("trash/b")});
         },
         [at](const QString& folder) {
             return ItemsAt(at(folder, "dir/a/b")) == 2 && !QFileInfo::exists(at(folder, "trash/b"));
         }},
        {"set copier from onto a new set",
         [](const QString&, const QString& path, const Spell& spell) {
             return SetApi::SetCopier().Copy({path}, {spell("c")});
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "c")) == 2; }},
        {"create",
         [&](const QString&, const QString& path, const Spell&) {
             // Creating over the existing set must leave an empty one, so the check expects 0
             // items where there were 2.
             return factory.Create(path, DataObjects::SetTypeIds::Image, false)->IsOpen();
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "dir/a/b")) == 0; }},
        {"file set create",
         [](const QString&, const QString& path, const Spell&) {
             return SetApi::C_Set::Create(path, QStringLiteral("T"), SetApi::I_Set::SET_TYPE_IMAGE)->IsOpen();
         },
         [at](const QString& folder) {
             // An empty set alone could come from another way of creating, so the title "T" is
             // compared too.
             return ItemsAt(at(folder, "dir/a/b")) == 0
                    && C_SetFactory::Instance().Open(at(folder, "dir/a/b"), false)->GetTitle() == QStringLiteral("T");
         }},
        {"particle field store and open",
         [](const QString&, const QString& path, const Spell&) {
             SetApi::C_ParticleFieldSet::Store(path, DataObjects::ParticleField(3, 1, 0), 0);
             DataObjects::AttributesContainer added;
             added.setAttributeValue("Kind", QStringLiteral("stored"));
             // Adding attributes opens the stored set by the path once more, so storing, appending
             // and opening must all resolve the spelling alike. The size 3 is that of the particle
             // field, not of the image set with 2 items.
             SetApi::C_ParticleFieldSet::AppendGlobalAttributes(path, added);
             return SetApi::C_ParticleFieldSet::Open(path)->getSize() == 3;
         },
         [at](const QString& folder) {
             return SetApi::C_ParticleFieldSet::Open(at(folder, "dir/a/b"))->getSize() == 3;
         }},
        {"scatter plot set store",
         [](const QString&, const QString& path, const Spell&) {
             SetApi::ScatterPlotSet::Create(path, QStringLiteral("T"), true)->Close();
             return SetApi::ScatterPlotSet::Open(path)->IsOpen();
         },
         [at](const QString& folder) {
             // Compares the type and not just whether something opens, because the image set that
             // was at "dir/a/b" before would open as well. The next two entries do the same for
             // their types.
             return SetApi::ScatterPlotSet::Open(at(folder, "dir/a/b"))->GetTypeIdentifier()
                    == SetApi::ScatterPlotSet::TypeIdentifier;
         }},
        {"XY plot set store",
         [](const QString&, const QString& path, const Spell&) {
             SetApi::XYPlotSet::Create(path, QStringLiteral("T"))->Close();
             return SetApi::XYPlotSet::Open(path)->IsOpen();
         },
         [at](const QString& folder) {
             return SetApi::XYPlotSet::Open(at(folder, "dir/a/b"))->GetTypeIdentifier()
                    == SetApi::XYPlotSet::TypeIdentifier;
         }},
        {"3-D object set store",
         [](const QString&, const QString& path, const Spell&) {
             SetApi::Object3DSet::create(path, QStringLiteral("T"))->Close();
             return SetApi::Object3DSet::open(path)->IsOpen();
         },
         [at](const QString& folder) {
             return SetApi::Object3DSet::open(at(folder, "dir/a/b"))->GetTypeIdentifier()
                    == SetApi::Object3DSet::TypeIdentifier;
         }},
        // A stream set is made new only: the set "dir/a/b" is there, and so it is refused.
        {"stream set writer onto",
         [](const QString&, const QString& path, const Spell&) {
             // Only a refusal that names "dir/a/b.set" with forward slashes counts as success. An
             // exception about another path gives false, and so does a writer that is made without
             // complaint.
             try {
                 SetApi::BufferStreamWriter(path, SetApi::I_Set::SET_TYPE_IMAGE_RECORDING, 0);
             } catch (const RTE::Exception& e) {
                 return e.message().contains(QStringLiteral("dir/a/b.set"));
             }
             return false;
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "dir/a/b")) == 2; }},
        {"recording writer onto a new set",
         [](const QString&, const QString&, const Spell& spell) {
             SetApi::StreamSetWriter writer(spell("n"), 0);
             writer.store(std::make_shared<DataObjects::RecordedImage>(RecordingTest::Raw16Image(1, QSize(4, 4))));
             writer.stop();
             // The result is asked for only after stop and waitUntilDone, when the image has been
             // written.
             writer.waitUntilDone();
             // The set is the one the path named when it was given, wherever the process went since.
             const CurrentFolder elsewhere(QDir::rootPath());
             return writer.writtenSet()->getSize() == 1 && !writer.hasError();
         },
         [at](const QString& folder) { return ItemsAt(at(folder, "n")) == 1; }},
        {"multi-cycle recording into a new folder",
         [](const QString&, const QString&, const Spell& spell) {
             SetApi::MultiCycleSetConfiguration cycles({0});
             cycles.Update(spell("n"), QString(), QStringLiteral("raw"), std::nullopt);
             const CurrentFolder elsewhere(QDir::rootPath());
             // The size is tested first, so front is never called on an empty list. Both paths
             // have to be absolute by now, as the current folder has changed since Update.
             return cycles.GetCyclePathList().size() == 1 && SetAt(cycles.GetCyclePathList().front())
                    && QFileInfo(cycles.rootPath() + QStringLiteral("/raw")).isDir();
         },
         [at](const QString& folder) {
             // The cycle given as 0 appears in the name as 00001, beside the folder "raw" that was
             // passed to Update.
             return SetAt(at(folder, "n/raw_Cycle=00001")) && QFileInfo(at(folder, "n/raw")).isDir();
         }},
        {"stream set writer and conversion onto a new set",
         [](const QString&, const QString&, const Spell& spell) {
             // The recording is made and converted under the same spelled path, so the conversion
             // has to find what the writer has just made.
             WriteRecording(spell("n"));
             std::exception_ptr error;
             SetApi::ConvertStreamSetToNativeSet(spell("n"), SetApi::CompressionOptions(), control, feedback, error);
             return !error;
         },
         [at](const QString& folder) {
             // The set must have changed its kind to C_Set while keeping its one image; the count
             // alone would also hold for the recording before the conversion.
             return ItemsAt(at(folder, "n")) == 1
                    && dynamic_cast<SetApi::C_Set*>(C_SetFactory::Instance().Open(at(folder, "n"), false).get());
         }},
    };
    for (const Spelling& spelling : Spellings) {
        for (const EntryPoint& entry : entryPoints) {
            SCOPED_TRACE(std::string(spelling.name) + ": " + entry.name);
            const QString folder = caseFolder();
            const QStringList decoy = Decoy(folder);
            // An empty list would equal an empty list afterwards, and the comparison below would
            // prove nothing.
            ASSERT_FALSE(decoy.isEmpty());
            const Spell spell = [&](const char* relative) {
                return spelling.spell(folder, QString::fromUtf8(relative));
            };
            // Stays false if the entry throws, so the case fails at the check of this value as
            // well.
            bool ran = false;
            {
                // Set only for the relative spelling, and ended with this block, so that the
                // checks below run with the test's own folder current again.
                std::optional<CurrentFolder> current;
                if (spelling.relative)
                    current.emplace(folder);
                // Turns an exception into a failure of this one case, so the remaining entries and
                // spellings still run.
                try {
                    ran = entry.run(folder, spell("dir/a/b"), spell);
                } catch (const RTE::Exception& e) {
                    ADD_FAILURE() << e.message().toStdString();
                }
            }
            EXPECT_TRUE(ran);
            EXPECT_TRUE(entry.check(folder));
            // The decoy must have the same entries as before, whatever the entry did with
            // "dir/a/b".
            EXPECT_EQ(Decoy(folder), decoy);
            EXPECT_FALSE(SetFileInAFolder(folder));
            // A trash can that took everything after the last "/" as the name would put the set
            // here, under the decoy's name, instead of at "trash/b".
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/trash/a\\b.set")));
        }
    }
}

} // namespace

} // namespace backslash_set_paths_test_file
