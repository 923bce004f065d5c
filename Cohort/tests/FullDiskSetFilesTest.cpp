// The files that describe a set (stream-set index, ".set" files, the side files of particle-field
// sets, hidden-set markers and the other settings and side files) on a full disk: in every table
// each row is a writer or an operation, run with the disk filling at the start of its file and in
// its last 300, 100 and 1 bytes (handed to the system when the file is closed). Each reports the
// failure, and the folder keeps exactly what it held: the old files byte for byte, nothing
// temporary or cut beside them.
#include "MultiSetTestSupport.h"
#include "ParticleSetFixtures.h"
#include "SideStreamFixtures.h"
#include "StreamSetFolderBuilder.h"
#include "StreamSetTestSupport.h"

#include "Cohort/AdditionalSettings.h"
#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/HypersamplingTimestamps.h"
#include "Cohort/MultiSet.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/RepairCorruptStreamSet.h"
#include "Cohort/ScatterPlotSet.h"
#include "Cohort/SetFileParser.h"
#include "Cohort/SetTools.h"
#include "Cohort/SetTrashCan.h"
#include "Cohort/StreamSet.h"
#include "Cohort/StreamSetIndex.h"
#include "Cohort/XYPlotSet.h"

#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/FullDiskTestSupport.h"
#include "Keel/tests/StoreTestSupport.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ParticleFieldMemoryManager.h"
#include "Tessera/ScatterPlot.h"
#include "Tessera/XYPlotList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace full_disk_set_files_test_file {

namespace {

using SetApi::RepairCorruptStreamSetState;

// A text long enough that the files holding it pass every fill point.
QString LongText(const char* what)
{
    // Each round adds the word and three more characters, so "comment" (7) grows by 10 and stops
    // after 120 rounds at exactly 1200. The count is in QString characters; the micro sign takes
    // two bytes in UTF-8, so the stored text is longer still.
    QString text;
    while (text.size() < 1200)
        text += QString::fromLatin1(what) + QStringLiteral(" \u00b5 ");
    return text;
}

// One row: what lies in the folder before, the file whose size places the fill points, and the
// operation, which reports its failure by answering false or raising RTE::Exception.
struct Row
{
    // NameOf hands this to gtest as the test's name, so it may hold just letters, digits and
    // underscores and must be unique within its table.
    const char* name;
    // Also called again for each old mode in keepsModes, so it has to build everything the
    // operation needs and not rely on an earlier call.
    std::function<void(const QString& folder)> make;
    // Relative to the folder. It need not exist after make: a row such as NewMarker names a file
    // that the operation creates.
    QString file;
    // True means that everything was written. run() wants the failure and keepsModes() wants the
    // success, so an operation that answers the same in both cases fails one of them.
    std::function<bool(const QString& folder)> operation;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Row; without
// it a failing test would print the raw bytes of the row.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

std::string NameOf(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// Each section below gives this class an alias of its own. gtest names a suite after the word
// written in TEST_P, so each alias becomes a separate suite with its own table of rows, while the
// code stays in one place.
class FullDiskRows : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(dir.isValid());
        DataObjects::ParticleFieldMemoryManager::m_memoryManagerActive = false;
    }
    void TearDown() override
    {
        // The flag is static and outlives the fixture, so it is set back for the tests that follow
        // in the same process.
        DataObjects::ParticleFieldMemoryManager::m_memoryManagerActive = true;
        SetApi::C_SetFactory::Instance().EnableCache(false);
    }

    void run()
    {
        const Row& row = GetParam();
        // The starting state is built while there is still room; just the operation is run against
        // the full disk.
        row.make(dir.path());
        FullDiskTest::ExpectFullDiskLeavesFolder(dir.path(), dir.path() + QLatin1Char('/') + row.file,
                                                 [&] { return row.operation(dir.path()); });
    }

    // The file that the operation rewrites keeps the mode it had, and its owner and group where
    // the process may give them; a row whose file is new has nothing to keep.
    void keepsModes()
    {
        // The disk has room in this test. It guards the other side of keeping the old file on
        // failure: a writer that puts a new file in the old one's place must carry mode and owner
        // over, or the file would end up with the defaults of the process.
        const Row& row = GetParam();
        const QString file = dir.path() + QLatin1Char('/') + row.file;
        for (const int mode : StoreTest::OldModes(false)) {
            // The trace shows the mode in decimal: 0644 appears as 420.
            SCOPED_TRACE("old mode " + std::to_string(mode));
            FullDiskTest::Restore(dir.path(), {});
            // What make leaves decides whether there is anything to check. For NewMarker no
            // A.hidden exists yet, so the test returns in the first round without running the
            // operation.
            row.make(dir.path());
            if (!QFileInfo(file).isFile())
                return;
            StoreTest::SetMode(file, mode);
            // The expected owner starts as the file's present one. Where OtherOwner answers true,
            // the file is given to the owner it filled in, and that one is expected after the
            // rewrite.
            StoreTest::Owner owner = StoreTest::OwnerOf(file);
            if (StoreTest::OtherOwner(owner))
                StoreTest::GiveAway(file, owner);
            // The same operation that must fail in run() has to succeed here; otherwise the two
            // checks below would merely look at the untouched old file.
            EXPECT_TRUE(row.operation(dir.path()));
            EXPECT_EQ(StoreTest::ModeOf(file), mode);
            EXPECT_EQ(StoreTest::OwnerOf(file), owner);
        }
    }

    // gtest builds a new fixture for each test, so no two rows share a folder, and the folder goes
    // with the fixture.
    QTemporaryDir dir;
};

// ---- The stream-set index, saved and rewritten by a repair.

// A recording whose scale stream is broken, so that a repair drops it and rewrites the index.
QString MakeCorruptRecording(const QString& folder)
{
    StreamSetFolders::Builder builder(folder + QStringLiteral("/run"), QStringLiteral("run"));
    builder.addFrameStream(2, 2, 3);
    builder.addFrameStream(2, 2, 3);
    // The text ends inside a tag, so it is not well-formed XML. The file name matches the stream
    // that the reader below refers to, which is what ties the damage to that reader.
    ImsFixtures::WriteFile(builder.file(QStringLiteral("CameraScale1.scales")), "<ScalesList><broken");
    builder.addReader(QStringLiteral("ScaleReaderV1"), StreamSetFolders::ScaleReaderType, QStringLiteral("CameraScale1"),
                      SetApi::createFrameLink(0));
    // Saved after the reader is added, so that the index on disk lists the broken stream and a
    // repair has an entry to drop.
    builder.save();
    // The set-info file records the damage before the disk fills: only the repair writes then.
    SetApi::Private::StreamSet::Open(builder.path())->IsCorrupt();
    return builder.path();
}

using StreamSetIndexOnAFullDisk = FullDiskRows;

TEST_P(StreamSetIndexOnAFullDisk, ReportsAndKeepsTheSet)
{
    run();
}

TEST_P(StreamSetIndexOnAFullDisk, KeepsTheModeAndOwnerOfTheFile)
{
    keepsModes();
}

const Row IndexRows[] = {
    {"SavedIndex",
     [](const QString& folder) {
         StreamSetFolders::Builder builder(folder + QStringLiteral("/run"));
         builder.addFrameStream(2, 2, 2);
         builder.save();
     },
     QStringLiteral("run/ReaderConfiguration.xml"),
     [](const QString& folder) {
         const QString path = folder + QStringLiteral("/run/ReaderConfiguration.xml");
         // Loaded afresh from disk in each run, so a details text set in a run that failed cannot
         // carry over into the next one.
         SetApi::StreamSetIndex index = SetApi::StreamSetIndex::load(path);
         index.markAsRepaired(LongText("details"));
         // The row takes no answer from save: a failure has to arrive as an exception, and
         // reaching the return counts as written.
         index.save(path);
         return true;
     }},
    // The repair answers RepairFailed: any other answer is no report of the failure.
    {"RepairOfACorruptSet", [](const QString& folder) { MakeCorruptRecording(folder); },
     QStringLiteral("run/ReaderConfiguration.xml"),
     [](const QString& folder) {
         const std::shared_ptr<SetApi::I_Set> set(SetApi::Private::StreamSet::Open(folder + QStringLiteral("/run")));
         StreamSetTest::FakeRepairDialog dialog(true);
         const RepairCorruptStreamSetState state = SetApi::RepairCorruptStreamSet(set, dialog);
         // A failed repair counts as reported just when the last thing the dialog was told is the
         // write error. With any other last call the row answers true, which claims success and so
         // fails the full-disk test. The dialog must have recorded at least one call, since last()
         // needs a non-empty list.
         if (state == RepairCorruptStreamSetState::RepairFailed)
             return dialog.calls.last().startsWith(QStringLiteral("ReportWriteError")) ? false : true;
         // Thrown as a std::runtime_error and not as the RTE::Exception by which rows report a
         // failure, so that an unexpected state is not mistaken for a reported write error. With
         // room on the disk, Resolved is the answer that leads to true.
         if (state != RepairCorruptStreamSetState::Resolved)
             throw std::runtime_error("the repair answered " + std::to_string(int(state)));
         return true;
     }},
};

INSTANTIATE_TEST_SUITE_P(Writers, StreamSetIndexOnAFullDisk, ::testing::ValuesIn(IndexRows), NameOf);

// ---- ".set" files: the full parser, the light writer and the sets that write through it.

using SetFilesOnAFullDisk = FullDiskRows;

TEST_P(SetFilesOnAFullDisk, ReportsAndKeepsTheFile)
{
    run();
}

TEST_P(SetFilesOnAFullDisk, KeepsTheModeAndOwnerOfTheFile)
{
    keepsModes();
}

void WriteDefaultSetFile(const QString& folder)
{
    FileTest::write(folder + QStringLiteral("/A.set"), SetFileFixtures::DefaultFile("A"));
}

const Row SetFileRows[] = {
    {"Parser", WriteDefaultSetFile, QStringLiteral("A.set"),
     [](const QString& folder) {
         SetApi::SetFileParser parser(folder + QStringLiteral("/A.set"));
         parser.SetValue(QStringLiteral("SetComments"), LongText("comment"));
         return parser.Write();
     }},
    {"LightWriter", WriteDefaultSetFile, QStringLiteral("A.set"),
     [](const QString& folder) {
         SetApi::C_DataSetParameter parameters;
         // The existing settings are read first, so that the writer gets them together with the
         // changed comment and not the comment alone.
         SetApi::C_SetUtilities::ReadSetGroupVariables(folder + QStringLiteral("/A.set"), parameters);
         parameters.SetValue("SetComments", LongText("comment"));
         // The appendix is handed over as UTF-8. "appendix" grows by 11 characters a round and
         // stops after 110 rounds at 1210 characters, which are 1320 bytes because of the 110
         // micro signs.
         return SetApi::C_SetUtilities::WriteSettings(folder + QStringLiteral("/A.set"), parameters,
                                                      LongText("appendix").toStdString());
     }},
    {"FileBasedSet",
     [](const QString& folder) {
         // The set consists of the file A.set and the folder A beside it, and C_Set is opened by
         // the folder's path.
         WriteDefaultSetFile(folder);
         QDir().mkpath(folder + QStringLiteral("/A"));
     },
     QStringLiteral("A.set"),
     [](const QString& folder) {
         SetApi::C_Set set(folder + QStringLiteral("/A"));
         set.SetParameter("SetComments", LongText("comment"));
         return set.WriteSetFile();
     }},
    {"StreamSet",
     [](const QString& folder) {
         // The old and the new title have the same length: both are 9 characters plus 3 a round,
         // 1200 after 100 rounds. The rewrite thus replaces a long text by another long one.
         StreamSetFolders::Builder builder(folder + QStringLiteral("/run"), LongText("old title"));
         builder.addFrameStream(2, 2, 1);
         builder.save();
     },
     QStringLiteral("run.set"),
     [](const QString& folder) {
         const std::unique_ptr<SetApi::Private::StreamSet> set =
             SetApi::Private::StreamSet::Open(folder + QStringLiteral("/run"));
         // No separate write follows: SetParameter itself is expected to store the title, and its
         // answer is the row's answer.
         return set->SetParameter("SetTitle", LongText("new title"));
     }},
    // The sub-set list: no entry is added in memory that the file does not hold.
    {"MultiSetSubSetList",
     [](const QString& folder) {
         const std::unique_ptr<SetApi::MultiSet> loop = SetApi::MultiSet::Create(
             folder + QStringLiteral("/loop"), QStringLiteral("Loop"), SetApi::I_Set::SET_TYPE_IMAGE);
         for (int i = 0; i < 20; ++i) {
             MultiSetTest::WriteImageSet(folder + QStringLiteral("/loop/A%1").arg(i), MultiSetTest::ImageSetKeys{1});
             loop->AppendSubSet(QStringLiteral("A%1").arg(i), {});
         }
         // B lies on disk but is not appended here; adding it to the list is left to the
         // operation.
         MultiSetTest::WriteImageSet(folder + QStringLiteral("/loop/B"), MultiSetTest::ImageSetKeys{1});
     },
     QStringLiteral("loop/RecLoopData.xml"),
     [](const QString& folder) {
         // Opened anew in each run, so the count starts from the 20 entries of the file and not
         // from what an earlier attempt left in memory.
         const std::unique_ptr<SetApi::MultiSet> loop = SetApi::MultiSet::Open(folder + QStringLiteral("/loop"));
         try {
             loop->AppendSubSet(QStringLiteral("B"), {SetApi::ScanValueInfo("Speed", "v", "3", "m/s")});
         } catch (const RTE::Exception&) {
             // After a refused append the list in memory must still count 20; 21 would mean that B
             // was added before the file was written. That case raises a different exception type,
             // while the original one is passed on as the row's report.
             if (loop->GetSubSetCount() != 20)
                 throw std::runtime_error("an entry that the file does not hold was kept");
             throw;
         }
         return true;
     }},
};

INSTANTIATE_TEST_SUITE_P(Writers, SetFilesOnAFullDisk, ::testing::ValuesIn(SetFileRows), NameOf);

// ---- The side files of particle-field sets: info, snapshot positions, scales and attributes.

using ParticleSideFilesOnAFullDisk = FullDiskRows;

TEST_P(ParticleSideFilesOnAFullDisk, ReportsAndKeepsTheSet)
{
    run();
}

TEST_P(ParticleSideFilesOnAFullDisk, KeepsTheModeAndOwnerOfTheFile)
{
    keepsModes();
}

void WriteParticleSet(const QString& folder, bool withScalars)
{
    ParticleSetFixtures::Set set = ParticleSetFixtures::SmallSet();
    if (!withScalars) {
        // The names and the values of each snapshot are cleared together, so that the set's files
        // agree that there are no scalars.
        set.scalarNames.clear();
        for (ParticleSetFixtures::Snapshot& snapshot : set.snapshots)
            snapshot.scalars.clear();
    }
    // ASSERT_TRUE needs a function returning void, and a failure returns from this function alone:
    // the make step that called it goes on.
    ASSERT_TRUE(ParticleSetFixtures::WriteSet(folder + QStringLiteral("/P"), ParticleSetFixtures::Files(set)));
}

bool AddScalar(const QString& folder)
{
    // The opened set is a temporary that lives until the end of this statement, which covers the
    // whole call and its callback.
    SetApi::C_ParticleFieldSet::Open(folder + QStringLiteral("/P"))
        ->AddParticleScalar(LongText("scalar"), Mv::LinearScale(2.0, 1.0, QStringLiteral("m/s"), LongText("scale")),
                            [](unsigned int, unsigned int, std::vector<float>& values) {
                                // Particle p gets the value p, so three particles get 0, 1 and 2.
                                // The vector's size says how many values are wanted.
                                for (std::size_t p = 0; p < values.size(); ++p)
                                    values[p] = float(p);
                            });
    return true;
}

DataObjects::AttributesContainer LongAttributes()
{
    DataObjects::AttributesContainer attributes;
    // The long remark makes the appended attribute larger than the widest fill distance of 300
    // bytes.
    attributes.setAttributeValue("Remark", LongText("remark"));
    return attributes;
}

const Row ParticleRows[] = {
    {"AddTheFirstScalar", [](const QString& folder) { WriteParticleSet(folder, false); },
     QStringLiteral("P/scales.xml"), AddScalar},
    {"AddAScalarBesideOthers", [](const QString& folder) { WriteParticleSet(folder, true); },
     QStringLiteral("P/scales.xml"), AddScalar},
    {"RemoveAScalar",
     [](const QString& folder) {
         WriteParticleSet(folder, true);
         // The scales file is replaced by one with two long names. After scalar 0 is removed,
         // "second" remains with 1206 characters (134 rounds of 9), so the rewritten file is still
         // long enough for the fill points.
         FileTest::write(folder + QStringLiteral("/P/scales.xml"),
                         ParticleSetFixtures::ScalesFile({LongText("first").toUtf8(), LongText("second").toUtf8()}));
     },
     QStringLiteral("P/scales.xml"),
     [](const QString& folder) {
         SetApi::C_ParticleFieldSet::Open(folder + QStringLiteral("/P"))->RemoveParticleScalar(0);
         return true;
     }},
    {"AppendGlobalAttributes", [](const QString& folder) { WriteParticleSet(folder, true); },
     QStringLiteral("P/attributes.attr"),
     [](const QString& folder) {
         // Called with the set's path and without opening the set.
         SetApi::C_ParticleFieldSet::AppendGlobalAttributes(folder + QStringLiteral("/P"), LongAttributes());
         return true;
     }},
    {"AppendBlockAttributes", [](const QString& folder) { WriteParticleSet(folder, true); },
     QStringLiteral("P/attributesblocks.attr"),
     [](const QString& folder) {
         SetApi::C_ParticleFieldSet::AppendBlockAttributes(folder + QStringLiteral("/P"), 1, LongAttributes());
         return true;
     }},
};

INSTANTIATE_TEST_SUITE_P(Writers, ParticleSideFilesOnAFullDisk, ::testing::ValuesIn(ParticleRows), NameOf);

// ---- Hidden-set markers: a marker not written whole hides nothing and is not announced.

using MarkersOnAFullDisk = FullDiskRows;

TEST_P(MarkersOnAFullDisk, ReportsAndKeepsTheMarker)
{
    run();
}

TEST_P(MarkersOnAFullDisk, KeepsTheModeAndOwnerOfTheFile)
{
    keepsModes();
}

bool HideAndHear(const QString& folder)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    bool announced = false;
    // The factory is a single instance that outlives this function, while the slot writes to a
    // local variable. Tying the connection to this local object ends it on return, so a later run
    // cannot write to a variable that is gone.
    QObject context;
    QObject::connect(&factory, &SetApi::C_SetFactory::SetVisibilityChanged, &context,
                     [&](const QString&, bool visible) { announced = !visible; });
    // The row reads nothing but the signal: announced stays false when none arrives or when it
    // says visible, and false is how the failure is reported.
    factory.makeHidden(folder + QStringLiteral("/A"), LongText("hidden because"));
    return announced;
}

const Row MarkerRows[] = {
    {"NewMarker", WriteDefaultSetFile, QStringLiteral("A.hidden"), HideAndHear},
    {"MarkerOverAnOldOne",
     [](const QString& folder) {
         WriteDefaultSetFile(folder);
         // The short old reason must survive a failed write. Of the two rows this is the one that
         // gives the mode and owner test a file to compare.
         FileTest::write(folder + QStringLiteral("/A.hidden"), "the old reason");
     },
     QStringLiteral("A.hidden"), HideAndHear},
};

INSTANTIATE_TEST_SUITE_P(Writers, MarkersOnAFullDisk, ::testing::ValuesIn(MarkerRows), NameOf);

// ---- Further settings and side files of sets.

using SideFilesOnAFullDisk = FullDiskRows;

TEST_P(SideFilesOnAFullDisk, ReportsAndKeepsTheFolder)
{
    run();
}

TEST_P(SideFilesOnAFullDisk, KeepsTheModeAndOwnerOfTheFile)
{
    keepsModes();
}

const Row SideFileRows[] = {
    {"SetInfo",
     [](const QString& folder) { SetApi::AdditionalSettings::writeSetInfo(folder, {7, false, false}); },
     QStringLiteral("Settings_SetInfo.xml"),
     [](const QString& folder) {
         // 4000000000 fits an unsigned 32-bit number (up to 4294967295) but not a signed one (up
         // to 2147483647). Both flags change too, so the new content differs from the old in each
         // value.
         SetApi::AdditionalSettings::writeSetInfo(folder, {4000000000u, true, true});
         return true;
     }},
    {"HypersamplingTimestamps", [](const QString&) {}, QStringLiteral("HyperSamplingTimeStamps.bin"),
     [](const QString& folder) {
         SetApi::HypersamplingTimestamps stamps;
         stamps.setExposures(std::vector<RTE::TimeSpan>(100, RTE::TimeSpan(5000000)));
         stamps.setCdms(std::vector<RTE::TimeSpan>(100, RTE::TimeSpan(7000000)));
         return stamps.save(folder);
     }},
    {"SetFileWithoutIdentifier",
     [](const QString& folder) {
         // The long note is there because the copy drops the identifier: what remains to be
         // written to B.set must still exceed the fill distances.
         FileTest::write(folder + QStringLiteral("/A.set"),
                         SetFileFixtures::DefaultFile("A", {}, {"SetIdentifier = \"X\";", "Note = \"" + LongText("note").toUtf8() + "\";"}));
     },
     QStringLiteral("B.set"),
     [](const QString& folder) {
         // B.set does not exist beforehand, so a failed copy must leave no file of that name.
         return SetApi::CopySetFileWithoutSetIdentifier(QFileInfo(folder + QStringLiteral("/A.set")),
                                                        QFileInfo(folder + QStringLiteral("/B.set")));
     }},
    // A set whose former place is not noted whole stays where it is.
    {"TrashedSetsFormerPlace",
     [](const QString& folder) {
         // The restore folder and the trash lie in the same temporary folder, which is compared as
         // a whole. A set moved although its note could not be written would therefore show up at
         // both ends.
         QDir().mkpath(folder + QStringLiteral("/restore/Sub/Deeper/A"));
         FileTest::write(folder + QStringLiteral("/restore/Sub/Deeper/A.set"), SetFileFixtures::DefaultFile("A"));
         QDir().mkpath(folder + QStringLiteral("/trash"));
     },
     QStringLiteral("trash/A.originalSetName"),
     [](const QString& folder) {
         SetApi::SetTrashCan can(folder + QStringLiteral("/trash"), folder + QStringLiteral("/restore"));
         return can.put(folder + QStringLiteral("/restore/Sub/Deeper/A"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Writers, SideFilesOnAFullDisk, ::testing::ValuesIn(SideFileRows), NameOf);


// ---- Records appended to the data file of a set being written.

DataObjects::ScatterPlot ScatterOf(unsigned int points, double first)
{
    // Point p holds the pair first + p and its negative, so ScatterOf(3, 10) gives (10, -10), (11,
    // -11) and (12, -12). The first value identifies the entry when it is read back.
    DataObjects::ScatterPlot::Points values;
    for (unsigned int p = 0; p < points; ++p)
        values.emplace_back(std::vector<DataObjects::ScatterPlotValue>{{first + p, true}, {-first - p, true}});
    return DataObjects::ScatterPlot(values, {Mv::LinearScale(), Mv::LinearScale()});
}

DataObjects::XYPlotList ListOf(unsigned int plots, unsigned int points, double first)
{
    // The first coordinate runs with the point and the second is constant within a plot: ListOf(2,
    // 3, 10) gives x 10, 11, 12 in both plots, with 10 in plot p0 and 11 in plot p1.
    std::vector<DataObjects::XYPlot> list;
    for (unsigned int k = 0; k < plots; ++k) {
        std::vector<DataObjects::XYPlotPoint> values;
        for (unsigned int p = 0; p < points; ++p)
            values.push_back({first + p, first + k, true, 0.0});
        list.emplace_back(QStringLiteral("p%1").arg(k), values, Mv::LinearScale(), Mv::LinearScale());
    }
    return DataObjects::XYPlotList(list);
}

// A set being written takes two small entries, then, on a disk that has filled just behind them,
// a large one; with room again the set is closed. write answers whether the large one was refused.
struct Appender
{
    const char* name;
    // The name inside the set's folder; the test measures this file to decide where the disk is
    // full.
    QString dataFile;
    // Runs in a child process, so what it changes in memory is lost: its answer and the files on
    // disk are all that the test sees.
    std::function<bool(const QString& path, const std::function<void()>& fill, const std::function<void()>& room)> write;
    // The entries the set reads back, as text.
    std::function<QStringList(const QString& path)> read;
    QStringList expected;
};

template <class Set, class Append>
bool AppendOnFullDisk(Set& set, Append append, const std::function<void()>& fill, const std::function<void()>& room)
{
    // The limit is taken from the size of the data file at this moment, so the entries that must
    // survive have to be appended before this call.
    fill();
    bool refused = false;
    try {
        append(set);
    } catch (const RTE::Exception&) {
        refused = true;
    }
    // Room comes back before Close, so that closing can still write what it needs. Close runs
    // whether or not the append was refused, and an entry cut short must not spoil it.
    room();
    set.Close();
    return refused;
}

const Appender Appenders[] = {
    {"ScatterPlots", QStringLiteral("data.scatterplot"),
     [](const QString& path, const std::function<void()>& fill, const std::function<void()>& room) {
         const std::unique_ptr<SetApi::ScatterPlotSet> set = SetApi::ScatterPlotSet::Create(path, QStringLiteral("S"), false);
         set->AppendScatterPlot(ScatterOf(2, 1));
         set->AppendScatterPlot(ScatterOf(3, 10));
         // The 5000 points cannot fit into the 100 bytes that fill leaves, so this append has to
         // be refused.
         return AppendOnFullDisk(
             *set, [](SetApi::ScatterPlotSet& s) { s.AppendScatterPlot(ScatterOf(5000, 100)); }, fill, room);
     },
     [](const QString& path) {
         const std::unique_ptr<SetApi::ScatterPlotSet> set = SetApi::ScatterPlotSet::Open(path);
         QStringList entries;
         for (unsigned int i = 0; i < set->getSize(); ++i) {
             const DataObjects::ScatterPlot plot = set->LoadScatterPlot(i);
             // The number is printed in its shortest form, so a first value of 1.0 gives "2 points
             // from 1" as in the expected list.
             entries << QStringLiteral("%1 points from %2").arg(plot.GetPointCount()).arg(plot.GetPoint(0).values[0].value);
         }
         return entries;
     },
     {"2 points from 1", "3 points from 10"}},
    {"XYPlotLists", QStringLiteral("data.xyplot"),
     [](const QString& path, const std::function<void()>& fill, const std::function<void()>& room) {
         const std::unique_ptr<SetApi::XYPlotSet> set = SetApi::XYPlotSet::Create(path, QStringLiteral("X"));
         set->AppendXYPlotList(ListOf(1, 2, 1));
         set->AppendXYPlotList(ListOf(2, 3, 10));
         return AppendOnFullDisk(
             *set, [](SetApi::XYPlotSet& s) { s.AppendXYPlotList(ListOf(3, 5000, 100)); }, fill, room);
     },
     [](const QString& path) {
         const std::unique_ptr<SetApi::XYPlotSet> set = SetApi::XYPlotSet::Open(path);
         QStringList entries;
         for (unsigned int i = 0; i < set->getSize(); ++i) {
             const DataObjects::XYPlotList list = set->LoadXYPlotList(i);
             // The first plot stands for the list: its size and first x, together with the number
             // of plots, tell the two small entries apart.
             entries << QStringLiteral("%1 plots of %2 points from %3")
                            .arg(list.getSize())
                            .arg(list[0].getSize())
                            .arg(list[0].getPoint(0).x);
         }
         return entries;
     },
     {"1 plots of 2 points from 1", "2 plots of 3 points from 10"}},
};

class AppendOnAFullDisk : public ::testing::TestWithParam<Appender>
{
};

void PrintTo(const Appender& appender, std::ostream* os)
{
    *os << appender.name;
}

TEST_P(AppendOnAFullDisk, EntriesStoredBeforeAFailedAppendStayReadable)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/set");
    const Appender& appender = GetParam();
    rlimit room{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &room), 0);
    // The child starts with the hard limit as its file size limit, so the small entries have room;
    // fill and again then move the limit from inside. Limits belong to a process, so the test's
    // own process is not affected.
    const FullDiskTest::ChildOutcome outcome = FullDiskTest::WriteWithFileSizeLimit(room.rlim_max, [&] {
        const auto fill = [&] {
            // Just the soft limit is lowered, since a process without privileges could not raise a
            // lowered hard limit again. A data file of 500 bytes gets a limit of 600: the large
            // record can begin and is then cut, which is harder to recover from than a refusal at
            // its first byte.
            const rlimit full{rlim_t(QFileInfo(path + QLatin1Char('/') + appender.dataFile).size() + 100), room.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &full);
        };
        const auto again = [&] { ::setrlimit(RLIMIT_FSIZE, &room); };
        return std::string(appender.write(path, fill, again) ? "refused" : "appended");
    });
    if (outcome.code == FullDiskTest::ChildOutcome::Unavailable)
        GTEST_SKIP() << "no file size limit here";
    ASSERT_EQ(outcome.code, FullDiskTest::ChildOutcome::Returned) << outcome.message;
    EXPECT_EQ(outcome.message, "refused");
    // Read by the test's process after the child has returned, so the entries come from the files
    // and not from the writer's memory. The list must match exactly: a trace of the large entry
    // would fail it too.
    EXPECT_EQ(appender.read(path), appender.expected);
}

INSTANTIATE_TEST_SUITE_P(Sets, AppendOnAFullDisk, ::testing::ValuesIn(Appenders),
                         [](const ::testing::TestParamInfo<Appender>& info) { return std::string(info.param.name); });

} // namespace

} // namespace full_disk_set_files_test_file
