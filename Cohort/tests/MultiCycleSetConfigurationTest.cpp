// A recording over several cycles: one stream set per cycle, listed as the sub-sets of the root.
#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/MultiCycleSetConfiguration.h"
#include "Cohort/StreamSetConfiguration.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AddOffset.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace multi_cycle_set_configuration_test_file {

using SetApi::MultiCycleSetConfiguration;
using SetApi::Private::SubSetParameter;

// Stands in for a real recording writer and writes no data. It keeps the destination it is handed,
// so a test can see which folder a registration chose, and its one flag sets both the reader type
// and whether it counts as writing traces.
class Writer : public SetApi::I_RecordingWriter
{
public:
    explicit Writer(bool traces = false) : m_traces(traces) {}
    void SetDestination(const QString& path) override { destination = path; }
    QString GetCorrespondingReaderType() const override
    {
        return m_traces ? QStringLiteral("Cohort.Recording.TraceReader") : QStringLiteral("Cohort.Recording.FrameReader");
    }
    QString GetCorrespondingReaderName() const override { return QStringLiteral("Reader"); }
    QString GetFormatDescription() const override { return QStringLiteral("format"); }
    bool usesDecoders() const override { return false; }
    bool writesTraces() const override { return m_traces; }

    // Empty until SetDestination is called; a later call replaces the earlier path.
    QString destination;

private:
    bool m_traces;
};

// Takes the set's path without extension, as the set file lies beside the folder of the same name.
// An unreadable file fails the calling test but doesn't stop it, since EXPECT_TRUE just records
// the failure.
QString Identifier(const QString& setPath)
{
    SetApi::C_DataSetParameter parameters;
    EXPECT_TRUE(SetApi::C_SetUtilities::ReadSetGroupVariables(setPath + QStringLiteral(".set"), parameters));
    QString identifier;
    parameters.GetValue("SetIdentifier", identifier);
    return identifier;
}

int SetType(const QString& setPath)
{
    SetApi::C_DataSetParameter parameters;
    EXPECT_TRUE(SetApi::C_SetUtilities::ReadSetGroupVariables(setPath + QStringLiteral(".set"), parameters));
    // Starts at a value no test expects, so a type that isn't read can't pass for a real one.
    int type = -1;
    parameters.GetValue("SetType", type);
    return type;
}

class MultiCycle : public ::testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs with paths
    // below a folder that wasn't created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir;
};

TEST_F(MultiCycle, CycleFoldersAreListedAsSubSets)
{
    // The cycles are given unsorted and with 2 twice; each gets one folder, listed in ascending
    // order. Folder numbers are one higher than the indices, so 0 and 2 become 00001 and 00003.
    MultiCycleSetConfiguration configuration({2, 0, 2});
    // Folders have no name until Update has supplied the root, even for a cycle that is
    // configured.
    EXPECT_FALSE(configuration.folderName(0));
    EXPECT_TRUE(configuration.GetCyclePathList().isEmpty());
    QDir().mkpath(in("root"));
    configuration.Update(in("root"), QStringLiteral("c"), QString());
    Writer frames;
    // Registration needs the cycle's stream set, so it comes after Update. Frame link 0 yields
    // "Camera1", and the writer is sent to that folder inside the cycle's own folder.
    EXPECT_EQ(configuration.RegisterWriter(2, frames, SetApi::createFrameLink(0)), QStringLiteral("Camera1"));
    EXPECT_EQ(configuration.GetWriterCount(2), 1u);
    EXPECT_EQ(configuration.GetWriterCount(0), 0u);

    EXPECT_EQ(configuration.rootPath(), in("root"));
    EXPECT_EQ(configuration.GetCyclePathList(), (QStringList{in("root/Cycle=00001"), in("root/Cycle=00003")}));
    EXPECT_EQ(configuration.folderName(2), in("root/Cycle=00003"));
    // Asking for the folder of a cycle that isn't configured gives no value, whereas
    // GetWriterCount throws for one.
    EXPECT_FALSE(configuration.folderName(1));
    EXPECT_EQ(Identifier(in("root/Cycle=00001")), QStringLiteral("StreamSet"));
    // Cycle sets are recordings of images.
    EXPECT_EQ(SetType(in("root/Cycle=00001")), 4352);
    EXPECT_EQ(SetType(in("root/Cycle=00003")), 4352);
    EXPECT_TRUE(QFileInfo(in("root/Cycle=00003")).isDir());
    EXPECT_EQ(frames.destination, in("root/Cycle=00003/Camera1"));

    SubSetParameter subSets(in("root"));
    subSets.Load();
    EXPECT_EQ(subSets.getSubSetNames(), (std::vector<QString>{"Cycle=00001", "Cycle=00003"}));
    // Without trace writers the count is absent, not zero.
    EXPECT_FALSE(subSets.getSetsWithTracesCount());

    // A second update under the same root meets the first cycle's set file.
    EXPECT_THROW(configuration.Update(in("root"), QString(), QString()), RTE::Exception);
}

TEST_F(MultiCycle, RawDataFolderNamesTheCyclesAndTracesAreCounted)
{
    // The index goes up by one and is padded to five digits: 11 gives 00012. A longer number is
    // kept whole, as 123455 gives 123456. The underscore appears only with a non-empty prefix.
    EXPECT_EQ(MultiCycleSetConfiguration::CycleFolderName(11, QStringLiteral("Cam")), QStringLiteral("Cam_Cycle=00012"));
    EXPECT_EQ(MultiCycleSetConfiguration::CycleFolderName(123455, QString()), QStringLiteral("Cycle=123456"));

    // Writers register into a cycle's set once it was created; an update under another root
    // creates the sets again there and counts the cycles that write traces.
    MultiCycleSetConfiguration configuration({11, 12});
    QDir().mkpath(in("first"));
    configuration.Update(in("first"), QString(), QString());
    Writer traces(true);
    configuration.RegisterWriter(12, traces, SetApi::createGlobalAttributesLink());
    QDir().mkpath(in("root"));
    SubSetParameter before(in("root"));
    // A sub-set already listed under the root must survive: Update adds its cycles after this
    // entry and doesn't write the list anew.
    before.appendSubSetName(QStringLiteral("Earlier"), {});
    before.Save();
    // The third argument gives both the prefix of the cycle folders and a folder of its own below
    // the root; the fourth replaces the default identifier "StreamSet".
    configuration.Update(in("root"), QString(), QStringLiteral("Cam"), QStringLiteral("Own"));
    EXPECT_EQ(configuration.folderName(11), in("root/Cam_Cycle=00012"));
    EXPECT_TRUE(QFileInfo(in("root/Cam")).isDir());
    EXPECT_EQ(Identifier(in("root/Cam_Cycle=00013")), QStringLiteral("Own"));

    SubSetParameter subSets(in("root"));
    subSets.Load();
    EXPECT_EQ(subSets.getSubSetNames(), (std::vector<QString>{"Earlier", "Cam_Cycle=00012", "Cam_Cycle=00013"}));
    // Of cycles 11 and 12 just the latter has a trace writer. The list under the first root has no
    // count, because that update ran before the writer was registered.
    EXPECT_EQ(subSets.getSetsWithTracesCount(), 1u);
    SubSetParameter first(in("first"));
    first.Load();
    EXPECT_FALSE(first.getSetsWithTracesCount());
}

TEST_F(MultiCycle, UnknownCyclesAreRefused)
{
    MultiCycleSetConfiguration configuration({0});
    Writer writer;
    // Cycle 0 is configured but has no stream set before Update, so its message differs from the
    // one for an unknown cycle. The refused writer must not be counted either.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { configuration.RegisterWriter(0, writer, SetApi::createFrameLink(0)); }),
              QStringLiteral("Cycle 0 has no stream set yet; Update creates it."));
    EXPECT_EQ(configuration.GetWriterCount(0), 0u);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { configuration.RegisterWriter(5, writer, SetApi::createFrameLink(0)); }),
              QStringLiteral("Invalid cycleIndex '5'."));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { configuration.GetWriterCount(5); }),
              QStringLiteral("Invalid cycleIndex '5'."));
    // Transformers report an unknown cycle with another exception type and wording than writers
    // do, so a caller can't handle both with one specific catch.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] {
                  configuration.registerTransformer(5, DataObjects::AddOffset(1), SetApi::createFrameLink(0));
              }),
              QStringLiteral("Invalid cycle index 5"));
}

// Copies share the configurations of the cycles; a moved-from configuration has none.
TEST_F(MultiCycle, CopiesShareTheCycleConfigurations)
{
    MultiCycleSetConfiguration configuration({0});
    QDir().mkpath(in("root"));
    configuration.Update(in("root"), QString(), QString());
    MultiCycleSetConfiguration copy = configuration;
    EXPECT_EQ(copy.folderName(0), in("root/Cycle=00001"));
    Writer writer;
    // Registered through the copy and counted through the original: a change to either one's
    // cycles reaches both.
    copy.RegisterWriter(0, writer, SetApi::createFrameLink(0));
    EXPECT_EQ(configuration.GetWriterCount(0), 1u);

    MultiCycleSetConfiguration moved = std::move(copy);
    EXPECT_EQ(moved.GetWriterCount(0), 1u);
    // The moved-from object treats cycle 0 as one it never had and throws, where a count of 0
    // would suggest a configured cycle without writers.
    EXPECT_THROW(copy.GetWriterCount(0), RTE::VerificationFailed); // NOLINT(bugprone-use-after-move)

    // The reader configuration goes inside the cycle's folder, unlike the set file, which lies
    // beside it.
    moved.Save();
    EXPECT_TRUE(QFileInfo(in("root/Cycle=00001/ReaderConfiguration.xml")).isFile());
}

} // namespace multi_cycle_set_configuration_test_file
