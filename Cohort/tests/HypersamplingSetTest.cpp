// The hypersampling set over recording folders and over open recordings: its parameter files,
// the samplers its parameters choose, the snippets it adds, the write-back of its parameters and
// the factory's view of it.
#include "EventLoopSupport.h"
#include "HypersamplingParameterFixtures.h"
#include "RecordingTestSet.h"
#include "SamplerFixtures.h"
#include "SideStreamTestSupport.h"
#include "StreamSetFolderBuilder.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/HypersamplingSet.h"
#include "Cohort/RangeUnits.h"
#include "Cohort/RangeUnitsNames.h"

#include "Keel/CrankAngleSample.h"
#include "Keel/Exception.h"
#include "Keel/TimeSample.h"
#include "Keel/Parameter/C_Category.h"
#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_Enumeration.h"
#include "Keel/Parameter/C_EnumerationEntry.h"
#include "Keel/Parameter/C_ParameterServer.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/DefinitionRegistry.h"
#include "Keel/Parameter/ParameterStorage.h"
#include "Keel/SettingsDocument.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/Trace.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace hypersampling_set_test_file {

namespace {

using SetApi::Private::HypersamplingSet;
using SideStreamTest::Folder;

// Both paths join the category name and the child name with a dot. ParameterTreeOfTheDefinition
// checks those names, so a renamed child has to be changed here too or the lookups of nearly every
// test miss.
const QString MethodPath = QStringLiteral("Hypersampling.ComputationMethod");
const QString ResolutionPath = QStringLiteral("Hypersampling.ViewingResolution");

// Exposures on every CDM over one PPR step from -180 to 170 degrees; a minimal PPR distance of
// 25 degrees skips the exposures below -155 degrees, the first three.
RTE::CycleTimestamps Timestamps()
{
    // The 36 exposures lie 10 degrees apart. Those at -180, -170 and -160 are less than 25 degrees
    // past the start of the step and drop out, so the first usable one is number 3 at -150 degrees
    // and 33 remain. The sizes and indices expected in the tests rest on these numbers.
    SamplerFixtures::Cycle cycle;
    cycle.pprSteps = {{-180.0, 170.0}};
    cycle.exposures = SamplerFixtures::OnEveryCdm();
    cycle.minimalPprDistance = 25.0;
    return SamplerFixtures::Timestamps(cycle);
}

void WriteParameters2(const QString& folder, long long method, double resolution)
{
    // Starting from the set's own definition gives the file every parameter the definition has,
    // with only the method and the resolution replaced. The method is passed by entry value, so 3
    // means the entry whose value is 3, not the fourth one. The folder has to exist already.
    const std::shared_ptr<RTE::Parameter::C_Tree> tree = SetApi::Private::createHypersamplingParameterTree();
    tree->GetEnumeration(MethodPath)->SetCurrentEntry_Detail(method);
    tree->GetDouble(ResolutionPath)->SetValue(resolution);
    Storage::SettingsDocument document(folder + QStringLiteral("/Parameters2.xml"), Storage::LoadAndSave);
    Storage::SerializeTo(document, tree);
}

double StoredResolution(const QString& folder)
{
    // Reading into a fresh tree reports what is on disk, independent of the live tree of a set
    // that may still be open.
    const Storage::SettingsDocument document(folder + QStringLiteral("/Parameters2.xml"), Storage::LoadOnly);
    std::shared_ptr<RTE::Parameter::C_Tree> tree;
    Storage::DeserializeFrom(document, tree);
    return tree->GetDouble(ResolutionPath)->GetValue();
}

// A stream set of 36 images of 2x2 pixels with the fixture's time stamps beside it.
struct RecordingFolder
{
    explicit RecordingFolder(const QString& path) : builder(path)
    {
        // The 36 images have to match the 36 exposures of Timestamps(), because the kept exposures
        // are used to pick images. No parameter file is written here, so each test decides which
        // one the set finds, if any.
        builder.addFrameStream(2, 2, 36);
        builder.save();
        // The set file lies next to the folder, as run.set beside run, while the time stamps go
        // inside the folder.
        ImsFixtures::WriteFile(path + QStringLiteral(".set"),
                               "SetType = 4352;\nSetIdentifier = \"HyperSamplingSet\";\n");
        Timestamps().store(path);
    }
    QString path() const { return builder.path(); }
    StreamSetFolders::Builder builder;
};

long long Mode(HypersamplingSet& set)
{
    // The result is the value of the chosen entry, 0 or 3, and not its position in the list.
    return set.GetParameterTree()->GetEnumeration(MethodPath)->GetCurrentValue();
}

TEST(HypersamplingSet, ParameterTreeOfTheDefinition)
{
    const std::shared_ptr<RTE::Parameter::C_Tree> tree =
        RTE::Parameter::DefinitionRegistry::Instance().Create(QStringLiteral("Hypersampling.Parameter"));
    ASSERT_TRUE(tree);
    const auto category = tree->GetCategory(QStringLiteral("Hypersampling"));
    ASSERT_TRUE(category);
    EXPECT_EQ(category->GetDescription(), QStringLiteral("Settings for the Hypersampling Movie"));
    QStringList children;
    for (const auto& child : category->GetChildList())
        children << child->GetName();
    // The comparison covers the order of the children as well as their names.
    EXPECT_EQ(children, (QStringList{QStringLiteral("ComputationMethod"), QStringLiteral("ViewingResolution"),
                                     QStringLiteral("CrankAngleOffset")}));

    const auto method = tree->GetEnumeration(MethodPath);
    EXPECT_EQ(method->GetLabel(), QStringLiteral("Method"));
    EXPECT_EQ(method->GetPreferredEditor(), QStringLiteral("ComboBox"));
    EXPECT_EQ(method->GetCurrentValue(), 0);
    std::vector<std::pair<QString, long long>> entries;
    for (const auto& entry : method->GetEntries())
        entries.emplace_back(entry->GetName(), entry->GetValue());
    // The values have a gap between 0 and 3, and parameter files store the value. Renumbering the
    // entries would change what existing files select.
    EXPECT_EQ(entries, (std::vector<std::pair<QString, long long>>{{QStringLiteral("Raw"), 0},
                                                                   {QStringLiteral("Nearest"), 3}}));

    const auto resolution = tree->GetDouble(ResolutionPath);
    EXPECT_EQ(resolution->GetLabel(), QStringLiteral("Resolution (\u00B0CA)"));
    EXPECT_EQ(resolution->GetValue(), 1.0);
    // The lower limit keeps a step of zero out of normal use;
    // SamplerThatCannotBeBuiltKeepsThePreviousOne has to widen this range to get one in.
    EXPECT_EQ(resolution->GetRange().min, 0.01);
    EXPECT_EQ(resolution->GetRange().max, 720.0);
    EXPECT_EQ(resolution->GetPrecision(), 2u);
    const auto offset = tree->GetDouble(QStringLiteral("Hypersampling.CrankAngleOffset"));
    EXPECT_EQ(offset->GetValue(), 0.0);
    EXPECT_EQ(offset->GetRange().min, -180.0);
    EXPECT_EQ(offset->GetVisibilityLevel(), RTE::Parameter::Visible4Developer);
}

TEST(HypersamplingSet, OpensAFolderWithItsParameters)
{
    Folder folder;
    const RecordingFolder recording(folder.Path(QStringLiteral("run")));
    // "Parameters2.xml" beats the older file beside it.
    WriteParameters2(recording.path(), 3, 30.0);
    // The older file asks for method 0 and 5 degrees. Had it been the one read, the mode below
    // would be 0 and the size 33 instead of 3 and 12.
    ImsFixtures::WriteFile(recording.builder.file(QStringLiteral("Parameters.xml")),
                           HypersamplingParameterFixtures::Document(
                               HypersamplingParameterFixtures::MethodBlock({{"A", "0"}}, "A") +
                               HypersamplingParameterFixtures::ResolutionBlock("5")));
    // The bytes are taken before the set opens, so the comparison at the end covers anything that
    // opening, changing or closing the set might write.
    const QByteArray stored = SideStreamTest::ReadBytes(recording.builder.file(QStringLiteral("Parameters2.xml")));

    HypersamplingSet set(recording.path());
    EXPECT_EQ(set.GetPath(), recording.path());
    EXPECT_EQ(set.GetTitle(), QStringLiteral("run"));
    EXPECT_EQ(Mode(set), 3);
    // Every 30 degrees from -180 to 150.
    EXPECT_EQ(set.getSize(), 12u);
    EXPECT_EQ(int(set.GetSetType()), 8388608);
    EXPECT_EQ(set.GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_RECORDING"));
    EXPECT_TRUE(set.IsVirtualDataSet());
    EXPECT_EQ(set.GetParameterTree()->Get(ResolutionPath)->GetVisibilityLevel(), RTE::Parameter::Visible4Customer);

    // Raw: the 36 images but the three skipped ones.
    set.GetParameterTree()->GetEnumeration(MethodPath)->SetCurrentEntry_Detail(0);
    EXPECT_EQ(set.getSize(), 33u);
    // Starting at 9 shows that each output is really assigned; a first index left untouched could
    // otherwise pass as the expected 0.
    unsigned count = 9, first = 9, last = 9;
    set.GetInfo(count, first, last);
    // First and last count within the set itself, from 0 to 32, and not within the recording,
    // where the same images are 3 to 35.
    EXPECT_EQ((std::vector<unsigned>{count, first, last}), (std::vector<unsigned>{33, 0, 32}));
    const std::unique_ptr<BufferApi::I_Buffer> buffer = set.LoadBuffer(0);
    // Image 0 is exposure 3, at -180 + 3 * 10 = -150 degrees.
    EXPECT_EQ(BufferApi::C_FrameAttributes(buffer->GetFrame(0)).GetString("AcqPhase"), QStringLiteral("-150.00 \u00B0CA"));
    EXPECT_EQ(thrownMessage<RTE::OutOfRangeError>([&] { set.LoadBuffer(33); }), QStringLiteral("Invalid buffer index"));

    // A set opened from a folder never writes its parameters back.
    set.GetParameterTree()->GetDouble(ResolutionPath)->SetValue(45.0);
    // Close does not close such a set: it still reports itself open afterwards.
    set.Close();
    EXPECT_TRUE(set.IsOpen());
    EXPECT_EQ(SideStreamTest::ReadBytes(recording.builder.file(QStringLiteral("Parameters2.xml"))), stored);
}

TEST(HypersamplingSet, OldParameterFileChoosesNearestOnlyForThree)
{
    struct Case
    {
        QByteArray method;
        long long mode;
    };
    Folder folder;
    int run = 0;
    // Only 3 carries over as Nearest. The values 1 and 5 have no entry in the current definition
    // and fall back to Raw, just as 0 selects it.
    for (const Case& c : {Case{"3", 3}, Case{"0", 0}, Case{"1", 0}, Case{"5", 0}}) {
        SCOPED_TRACE(c.method.toStdString());
        // A new folder for each case keeps the files of the previous case out of the way.
        const RecordingFolder recording(folder.Path(QStringLiteral("run%1").arg(++run)));
        ImsFixtures::WriteFile(recording.builder.file(QStringLiteral("Parameters.xml")),
                               HypersamplingParameterFixtures::Document(
                                   HypersamplingParameterFixtures::MethodBlock({{"A", c.method}}, "A") +
                                   HypersamplingParameterFixtures::ResolutionBlock("60")));
        HypersamplingSet set(recording.path());
        EXPECT_EQ(Mode(set), c.mode);
        EXPECT_EQ(set.GetParameterTree()->GetDouble(ResolutionPath)->GetValue(), 60.0);
        // At 60 degrees Nearest yields -180, -120, -60, 0, 60 and 120, six images. Raw ignores the
        // resolution and keeps its 33.
        EXPECT_EQ(set.getSize(), c.mode == 3 ? 6u : 33u);
    }
    // Sets opened from old files share the server's tree.
    RTE::Parameter::C_ParameterServer::GetInstance().Remove("Hypersampling.Parameter", -1);
}

TEST(HypersamplingSet, FolderWithoutParameterFile)
{
    Folder folder;
    const RecordingFolder recording(folder.Path(QStringLiteral("run")));
    // A hand-written try block is used because the file name of the error is checked as well as
    // its message.
    try {
        HypersamplingSet set(recording.path());
        // Without this line the test would pass silently if the set opened.
        FAIL() << "opened";
    } catch (const RTE::FileError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Hypersampling parameters file does not exit"));
        EXPECT_EQ(error.fileName(), QString());
    }
}

TEST(HypersamplingSet, ThroughTheFactory)
{
    Folder folder;
    const RecordingFolder recording(folder.Path(QStringLiteral("run")));
    WriteParameters2(recording.path(), 0, 1.0);
    // The factory is a process-wide instance and the cache is not switched on again here, so the
    // setting also holds for tests that run later in the same process.
    SetApi::C_SetFactory::Instance().EnableCache(false);
    const std::shared_ptr<SetApi::I_Set> set = SetApi::C_SetFactory::Instance().Open(recording.path(), false);
    ASSERT_TRUE(set->IsOpen());
    EXPECT_NE(dynamic_cast<HypersamplingSet*>(set.get()), nullptr);
    EXPECT_EQ(set->getSize(), 33u);
    // Creation is refused in two ways: the static function throws, whereas the factory call below
    // hands back a set that is not open.
    EXPECT_EQ(thrownMessage<RTE::NotImplemented>([] {
                  HypersamplingSet::create(QStringLiteral("/x"), QStringLiteral("x"), SetApi::I_Set::SET_TYPE_NONE);
              }),
              QStringLiteral("Operation not supported"));
    EXPECT_FALSE(SetApi::C_SetFactory::Instance()
                     .CreateWithDepricatedSetType(QStringLiteral("HyperSamplingSet"), folder.Path(QStringLiteral("new")),
                                                  SetApi::I_Set::SET_TYPE_NONE, false, false)
                     ->IsOpen());
}

// Reports traces exactly when the test has filled the traces member, so one class serves tests
// with and without them. Its 36 images match the exposures of Timestamps().
class TracedSet : public SetTest::RecordingTestSet
{
public:
    TracedSet(const QString& path) : RecordingTestSet(36, path) {}
    bool hasTraces() const override { return !traces.empty(); }
};

class OverOpenRecording : public ::testing::Test
{
protected:
    std::shared_ptr<TracedSet> Recording(const QString& path = QStringLiteral("/sets/recording"))
    {
        auto set = std::make_shared<TracedSet>(path);
        // Each decorated buffer declares a single data source under index 0, the same index as the
        // DevDataTrace0 attribute read in the snippet test.
        set->decorate = [](BufferApi::I_Buffer& buffer) {
            BufferApi::C_BufferAttributes attributes(&buffer);
            attributes.SetString("DevDataSources", QStringLiteral("1"));
            attributes.SetString("DevDataName0", QStringLiteral("ADC 1 channel 1"));
        };
        return set;
    }

    // Every call builds its own parameter tree with the defaults, Raw and 1 degree, so sets made
    // here do not influence each other and start with 33 images over a full recording.
    std::unique_ptr<HypersamplingSet> Make(std::shared_ptr<SetApi::I_Set> raw)
    {
        return std::make_unique<HypersamplingSet>(std::move(raw), Timestamps(),
                                                  SetApi::Private::createHypersamplingParameterTree(), nullptr);
    }
};

TEST_F(OverOpenRecording, NameRefusalsAndVisibility)
{
    const std::unique_ptr<HypersamplingSet> set = Make(Recording());
    const std::unique_ptr<HypersamplingSet> other = Make(Recording());
    // The name is a vertical bar, a fixed prefix and a lower-case UUID in braces. The UUID keeps
    // two sets over the same recording path apart, as the comparison with the second set shows.
    const QRegularExpression name(QStringLiteral(
        "^\\|HypersamplingSet_\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    EXPECT_TRUE(name.match(set->GetPath()).hasMatch()) << set->GetPath().toStdString();
    EXPECT_EQ(set->GetTitle(), set->GetPath());
    EXPECT_NE(set->GetPath(), other->GetPath());

    // Null buffers and arbitrary indices are enough here, since the refusal must come whatever the
    // arguments are.
    const std::vector<std::function<void()>> refused = {
        [&] { set->StoreBuffer(nullptr, 0); },     [&] { set->AppendBuffer(nullptr); },
        [&] { set->SetSourceMapping(0, 1, 2); },   [&] { set->SetSourceName(QStringLiteral("x")); },
        [&] { set->WriteSetFile(); },              [&] { set->updateSize(); },
        [&] { set->removeItem(0); },               [&] { set->removeItemRange(0, 1); },
    };
    for (const auto& call : refused)
        EXPECT_EQ(thrownMessage<RTE::NotImplemented>(call), QStringLiteral("Operation not supported"));
    // Not every unsupported request ends in NotImplemented: this one throws InvalidRequest, and
    // the two below simply answer false.
    EXPECT_THROW(set->GetSourceIndex(0u), RTE::InvalidRequest);
    EXPECT_FALSE(set->SetPackTypeWord(0));
    EXPECT_FALSE(set->supportsRemoveItem());

    int announced = 0;
    QObject context;
    // The signal comes from the shared factory, so the slot counts only announcements with this
    // set's path. The context object is declared after the counter and therefore destroyed first,
    // which ends the connection before the counter goes away.
    QObject::connect(&SetApi::C_SetFactory::Instance(), &SetApi::C_SetFactory::SetDataOrSizeChanged, &context,
                     [&](const QString& path) { announced += path == set->GetPath() ? 1 : 0; });
    const auto resolution = set->GetParameterTree()->Get(ResolutionPath);
    // In Raw mode the resolution has no effect on the images, and its visibility level differs
    // from the customer level it gets with Nearest. The level follows each change of the method in
    // both directions.
    EXPECT_EQ(int(resolution->GetVisibilityLevel()), 1000);
    set->GetParameterTree()->GetEnumeration(MethodPath)->SetCurrentEntry_Detail(3);
    EXPECT_EQ(resolution->GetVisibilityLevel(), RTE::Parameter::Visible4Customer);
    // Every degree from -180 to 170.
    EXPECT_EQ(set->getSize(), 351u);
    const int afterFirst = announced;
    // Only growth is checked, which leaves open how many announcements one change of method
    // causes.
    EXPECT_GT(afterFirst, 0);
    set->GetParameterTree()->GetEnumeration(MethodPath)->SetCurrentEntry_Detail(0);
    EXPECT_EQ(int(resolution->GetVisibilityLevel()), 1000);
    EXPECT_EQ(set->getSize(), 33u);
    EXPECT_GT(announced, afterFirst);
}

TEST_F(OverOpenRecording, RecordingShorterThanTheSkippedImagesIsEmpty)
{
    // The stamps still describe 36 exposures, but the recording holds only images 0 and 1. The
    // first kept exposure is number 3, so none of the kept ones has an image.
    const std::unique_ptr<HypersamplingSet> set =
        Make(std::make_shared<SetTest::RecordingTestSet>(2, QStringLiteral("/sets/short")));
    EXPECT_EQ(set->getSize(), 0u);
    EXPECT_TRUE(set->isEmpty());
    unsigned count = 9, first = 9, last = 9;
    set->GetInfo(count, first, last);
    // An empty set reports 0 for the last index too; computing it as count - 1 would wrap around
    // in unsigned arithmetic.
    EXPECT_EQ((std::vector<unsigned>{count, first, last}), (std::vector<unsigned>{0, 0, 0}));
    EXPECT_EQ(thrownMessage<RTE::OutOfRangeError>([&] { set->LoadBuffer(0); }), QStringLiteral("Invalid buffer index"));
}

TEST_F(OverOpenRecording, SamplerThatCannotBeBuiltKeepsThePreviousOne)
{
    const std::unique_ptr<HypersamplingSet> set = Make(Recording());
    set->GetParameterTree()->GetEnumeration(MethodPath)->SetCurrentEntry_Detail(3);
    int announced = 0;
    QObject context;
    // Connecting after the switch to Nearest keeps the announcements of that switch out of the
    // count.
    QObject::connect(&SetApi::C_SetFactory::Instance(), &SetApi::C_SetFactory::SetDataOrSizeChanged, &context,
                     [&](const QString& path) { announced += path == set->GetPath() ? 1 : 0; });
    const auto resolution = set->GetParameterTree()->GetDouble(ResolutionPath);
    // The definition allows nothing below 0.01, so the range is widened first; the assertion after
    // it makes sure that the zero really arrived in the parameter.
    resolution->SetRange(-1.0, 720.0);
    resolution->SetValue(0.0);
    ASSERT_EQ(resolution->GetValue(), 0.0);
    // No sampler can be built with a step of zero. The one for 1 degree stays in use with its 351
    // images, and because nothing changed, nothing is announced.
    EXPECT_EQ(set->getSize(), 351u);
    EXPECT_EQ(announced, 0);
    resolution->SetValue(90.0);
    // The set recovers with the next usable value: -180, -90, 0 and 90 give four images, announced
    // exactly once.
    EXPECT_EQ(set->getSize(), 4u);
    EXPECT_EQ(announced, 1);
}

TEST_F(OverOpenRecording, BuffersCarryTheSnippetsOfTheirCrankAngle)
{
    auto raw = Recording();
    auto trace = std::make_shared<DataObjects::Trace>(QStringLiteral("pressure"));
    // One sample per microsecond with twice its time as value makes every sample recognisable:
    // samples 2, 3 and 4 are recorded as 4, 6 and 8.
    for (int t = 0; t < 36; ++t)
        trace->append(t, 2.0 * t);
    trace->setXScaleProperties(QStringLiteral("\u00B5s"), QStringLiteral("time"));
    raw->traces = {trace};
    const std::unique_ptr<HypersamplingSet> set = Make(raw);
    // Index 0 is exposure 3 at -150 degrees: the samples of the CDMs within 12.5 degrees of it,
    // 2, 3 and 4.
    std::vector<RTE::TimeSample> samples;
    for (const QPointF& point : trace->constData())
        samples.emplace_back(SamplerFixtures::Microseconds(point.x()), point.y());
    // The expected snippet is taken from the same time stamp mapping that the set was given. The
    // window runs from -162.5 to -137.5 degrees, so it holds the CDMs at -160, -150 and -140 and
    // no others.
    const std::vector<RTE::CrankAngleSample> mapped = Timestamps().mapToCrankAngle(samples);
    const std::unique_ptr<BufferApi::I_Buffer> buffer = set->LoadBuffer(0);
    // The loaded image is number 3 of the recording, which shows that the index was translated
    // past the skipped exposures.
    EXPECT_EQ(SetTest::LoadedElement(*buffer), QStringLiteral("3"));
    EXPECT_EQ(DataObjects::BufferAttributes(*buffer).attributeValue("DevDataTrace0").value<std::vector<double>>(),
              (std::vector<double>{mapped[2].value, mapped[3].value, mapped[4].value}));
    const auto whole = set->loadTraces();
    ASSERT_EQ(whole.size(), 1u);
    // The raw trace was given in microseconds; the set hands out the whole trace over crank angle
    // instead.
    EXPECT_EQ(whole[0]->xScaleProperties().unit, QStringLiteral("\u00B0CA"));

    const SetApi::RangeUnits phase(SetApi::RangeUnitsIds::Phase, QStringLiteral("Phase"), QStringLiteral("deg"),
                                   QStringLiteral("deg"));
    EXPECT_EQ(set->mapToValue(0, phase), -150.0);
}

TEST_F(OverOpenRecording, WritesItsParametersBackOnlyIntoAnExistingFile)
{
    Folder folder;
    const QString withFile = folder.Path(QStringLiteral("with"));
    const QString without = folder.Path(QStringLiteral("without"));
    QDir().mkpath(withFile);
    QDir().mkpath(without);
    // The file has to be there before the set closes, because a set over an open recording updates
    // an existing file but does not create one.
    WriteParameters2(withFile, 0, 1.0);
    {
        const std::unique_ptr<HypersamplingSet> set = Make(Recording(withFile));
        set->GetParameterTree()->GetDouble(ResolutionPath)->SetValue(15.0);
        set->Close();
        EXPECT_EQ(StoredResolution(withFile), 15.0);
        // This change comes after Close, yet it must be in the file once the block has ended and
        // the set is destroyed.
        set->GetParameterTree()->GetDouble(ResolutionPath)->SetValue(20.0);
    }
    EXPECT_EQ(StoredResolution(withFile), 20.0);
    // The temporary set is destroyed at the end of this statement, so both Close and the
    // destructor have run before the check for the file.
    Make(Recording(without))->Close();
    EXPECT_FALSE(QFileInfo::exists(without + QStringLiteral("/Parameters2.xml")));
}

TEST_F(OverOpenRecording, ChangeFromAnotherThreadResamplesInTheSetsThread)
{
    // The application object has to exist before the set is used, since the resampling is
    // delivered through the event loop of this thread.
    const EventLoopTest::Application application;
    const std::unique_ptr<HypersamplingSet> set = Make(Recording());
    // The thread is joined before the wait, so the parameter has already changed and only the
    // resampling in this thread is outstanding. The wait runs the event loop until the new size
    // shows or the time limit is reached.
    std::thread([&] { set->GetParameterTree()->GetEnumeration(MethodPath)->SetCurrentEntry_Detail(3); }).join();
    EXPECT_TRUE(EventLoopTest::RunUntil([&] { return set->getSize() == 351u; }, 5000));
    std::thread([&] { set->GetParameterTree()->GetDouble(ResolutionPath)->SetValue(30.0); }).join();
    EXPECT_TRUE(EventLoopTest::RunUntil([&] { return set->getSize() == 12u; }, 5000));
}

TEST_F(OverOpenRecording, RefusedRawSetsAndTrees)
{
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { Make(nullptr); }), QStringLiteral("Raw SET is null"));
    // The message ends with a source line number that shifts with every edit of that file, so only
    // its beginning is compared.
    EXPECT_TRUE(thrownMessage<RTE::InvalidArgumentError>([&] {
                    HypersamplingSet(Recording(), Timestamps(), nullptr, nullptr);
                }).startsWith(QStringLiteral("Pointer may not be NULL (HypersamplingSet.cpp, line ")));
    // A tree that exists but lacks the method and the resolution is refused as well. Its message
    // is only required not to be empty.
    EXPECT_NE(thrownMessage<RTE::InvalidArgumentError>([&] {
                  HypersamplingSet(Recording(), Timestamps(), std::make_shared<RTE::Parameter::C_Tree>(), nullptr);
              }),
              QString());
}

} // namespace

} // namespace hypersampling_set_test_file
