// The stream set configuration: the set it creates on disk, the prefixes and destinations it
// hands out, and the index file it saves.
#include "SideStreamTestSupport.h"

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/StreamSetConfiguration.h"

#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AddOffset.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace stream_set_configuration_test_file {

namespace {

using namespace SetApi;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;
using SideStreamTest::ReadBytes;

// Drives a StreamSetConfiguration against a temporary folder and checks what reaches the disk.
// Createing the set comes first, because registering a writer needs its folder; writers and
// transformers are registered next, and save() then writes the index, which it refuses to do
// without a writer. The fake Writer answers with what its constructor was given and keeps the
// destination it is handed, so a test can compare it with the returned prefix. Results are read
// back independently of the configuration: the ".set" file through C_SetUtilities or as raw bytes,
// the index through StreamSetIndex::load.
class Writer : public I_RecordingWriter
{
public:
    Writer(const char* type, const char* name, bool decoders = false, bool traces = false)
        : m_type(QString::fromLatin1(type)), m_name(QString::fromLatin1(name)), m_decoders(decoders), m_traces(traces)
    {
    }
    void SetDestination(const QString& destination) override { this->destination = destination; }
    QString GetCorrespondingReaderType() const override { return m_type; }
    QString GetCorrespondingReaderName() const override { return m_name; }
    QString GetFormatDescription() const override { return description; }
    bool usesDecoders() const override { return m_decoders; }
    bool writesTraces() const override { return m_traces; }

    QString destination;
    // Not empty by default, because registerWriter refuses a writer without a description; a test
    // clears it to reach that refusal.
    QString description = QStringLiteral("format");

private:
    QString m_type, m_name;
    bool m_decoders, m_traces;
};

// Reads the set file afresh on each call, so it sees what is on disk at that moment. A failed read
// is recorded with EXPECT_TRUE, since the fatal ASSERT macros cannot be used in a function that
// returns a value.
QString Key(const QString& setFile, const char* key)
{
    C_DataSetParameter parameters;
    EXPECT_TRUE(C_SetUtilities::ReadSetGroupVariables(setFile, parameters));
    QString value;
    parameters.GetValue(key, value);
    return value;
}

TEST(StreamSetConfigurationTest, RecordingSetOnDisk)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("P"));
    StreamSetConfiguration configuration;
    configuration.createRecordingSet(path, QStringLiteral("c"), QString(), QStringLiteral("t"));
    EXPECT_TRUE(QFileInfo(path).isDir());
    const QString setFile = path + QStringLiteral(".set");
    int type = 0;
    C_DataSetParameter parameters;
    ASSERT_TRUE(C_SetUtilities::ReadSetGroupVariables(setFile, parameters));
    parameters.GetValue("SetType", type);
    EXPECT_EQ(type, 4352);
    EXPECT_EQ(Key(setFile, "SetTitle"), QStringLiteral("t"));
    EXPECT_EQ(Key(setFile, "SetComments"), QStringLiteral("c"));
    EXPECT_EQ(Key(setFile, "SetIdentifier"), QStringLiteral("StreamSet"));
    // Kept so that the refused second creation below can be shown to leave the file byte for byte
    // as it was.
    const QByteArray written = ReadBytes(setFile);
    // The last entry must be closed by its semicolon; trimming lets a final line break follow it.
    EXPECT_TRUE(written.trimmed().endsWith(';'));
    EXPECT_EQ(configuration.folderName(), std::optional<QString>(path));

    // A second configuration on the same path must stop at the existing ".set" file instead of
    // overwriting its title and comments.
    StreamSetConfiguration again;
    EXPECT_EQ(MessageOf([&] { again.createRecordingSet(path, QStringLiteral("other"), QString(), QString()); }),
              QStringLiteral("Failed to create stream set file: Set file %1 already exists.").arg(setFile));
    EXPECT_EQ(ReadBytes(setFile), written);
    EXPECT_EQ(MessageOf([&] { again.createRecordingSet(QString(), QString(), QString(), QString()); }),
              QStringLiteral("Set name is empty."));
}

// Texts beyond ASCII come back as written, the appended text included.
TEST(StreamSetConfigurationTest, NonAsciiTextsReadBackEqual)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("P"));
    // The dash and the check mark lie outside Latin-1, so a file written or read in that encoding
    // would fail here even if the umlauts survived.
    const QString title = QStringLiteral("Düse – 20 °C"), comments = QStringLiteral("Strömung ✓");
    StreamSetConfiguration configuration;
    // The third argument is the text appended to the set file, here a group of its own; the title
    // comes last, after the comments.
    configuration.createRecordingSet(path, comments, QStringLiteral("#GROUP Notes\nNote = \"größer\";"), title);
    const QString setFile = path + QStringLiteral(".set");
    EXPECT_EQ(Key(setFile, "SetTitle"), title);
    EXPECT_EQ(Key(setFile, "SetComments"), comments);
    // Searched in the raw bytes decoded as UTF-8, which also pins the encoding of the file.
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(setFile)).contains(QStringLiteral("Note = \"größer\";")));
}

TEST(StreamSetConfigurationTest, WritersGetPrefixesAndTheIndexItsName)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("P"));
    StreamSetConfiguration configuration;
    Writer early("Cohort.Recording.FrameReader", "Images_16bit_8Bit");
    // No set has been created yet, so there is no folder to make a destination from.
    EXPECT_THROW(configuration.registerWriter(early, createFrameLink(0)), std::bad_optional_access);
    configuration.createRecordingSet(path, QString(), QString(), QString());
    EXPECT_EQ(MessageOf([&] { configuration.save(); }), QStringLiteral("No writers registered."));

    Writer camera("Cohort.Recording.FrameReader", "Images_16bit_8Bit"), trace("Cohort.Recording.TraceReader", "TraceReaderV1", false, true);
    // The expected number is 2 although this is the first registration to succeed: the only one
    // before it is the attempt that threw. Keep that attempt in mind when changing the names
    // expected here.
    EXPECT_EQ(configuration.registerWriter(camera, createFrameLink(0)), QStringLiteral("Camera2"));
    // The destination is the set folder joined with the prefix, without a file extension.
    EXPECT_EQ(camera.destination, path + QStringLiteral("/Camera2"));
    EXPECT_EQ(configuration.registerWriter(trace, createTracesLink()), QStringLiteral("ADC1"));
    EXPECT_TRUE(configuration.hasTraceWriters());
    // Only the camera and the trace writer count; the attempt that threw left no writer behind.
    EXPECT_EQ(configuration.getWriterCount(), 2u);
    Writer undescribed("Cohort.Recording.ScaleReader", "ScaleReaderV1");
    undescribed.description.clear();
    EXPECT_EQ(MessageOf([&] { configuration.registerWriter(undescribed, createFrameLink(0)); }),
              QStringLiteral("Format description is empty"));
    // Saved after the refused registration, so the two entries loaded below also show that the
    // undescribed writer did not get into the index.
    configuration.save();
    const QString readers = QDir(path).filePath(QStringLiteral("ReaderConfiguration.xml"));
    EXPECT_TRUE(ReadBytes(readers).contains("<ReaderCfg>"));
    EXPECT_FALSE(QFileInfo::exists(QDir(path).filePath(QStringLiteral("StreamSet.xml"))));
    EXPECT_EQ(StreamSetIndex::load(readers).size(), 2u);

    // The same reader type and name as the camera, but using decoders. That moves the index from
    // ReaderConfiguration.xml to StreamSet.xml, with its minimum version.
    Writer decoded("Cohort.Recording.FrameReader", "Images_16bit_8Bit", true);
    // The context chooses the word in front of the number: a frame writer named Camera before is
    // named Frame from here on.
    configuration.setFrameWriterContext(StreamSetConfiguration::FrameContext);
    EXPECT_EQ(configuration.registerWriter(decoded, createFrameLink(1)), QStringLiteral("Frame2"));
    configuration.save();
    const QByteArray streamSet = ReadBytes(QDir(path).filePath(QStringLiteral("StreamSet.xml")));
    EXPECT_TRUE(streamSet.contains("<StreamCfg>"));
    EXPECT_TRUE(streamSet.contains("<MinNorixVersion>10.2.0</MinNorixVersion>"));
}

TEST(StreamSetConfigurationTest, TransformersAndContexts)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("P"));
    StreamSetConfiguration configuration;
    configuration.createRecordingSet(path, QString(), QString(), QString());
    // A transformer gets a prefix of its own but is no writer, so the save below is still refused.
    EXPECT_EQ(configuration.registerTransformer(DataObjects::AddOffset(5), createFrameLink(0)),
              QStringLiteral("Transformer1"));
    EXPECT_EQ(MessageOf([&] { configuration.save(); }), QStringLiteral("No writers registered."));

    configuration.setFrameWriterContext(7);
    Writer scale("Cohort.Recording.ScaleReader", "ScaleReaderV1"), frame("Cohort.Recording.FrameReader", "Images_16bit_8Bit");
    EXPECT_EQ(configuration.registerWriter(scale, createFrameLink(0)), QStringLiteral("CameraScales1"));
    configuration.setFrameWriterContext(StreamSetConfiguration::ScalarFieldContext);
    Writer field("Cohort.Recording.ScalarFieldFrameReader", "ScalarField");
    // Under this context both the plain frame writer and the scalar field writer get the
    // ScalarField prefix. They share one sequence, which starts at 0, unlike the scales registered
    // above.
    EXPECT_EQ(configuration.registerWriter(frame, createFrameLink(0)), QStringLiteral("ScalarField0"));
    EXPECT_EQ(configuration.registerWriter(field, createFrameLink(0)), QStringLiteral("ScalarField1"));
    configuration.save();
    // No writer here uses decoders; the registered transformer is what makes the index version 2
    // and puts it in StreamSet.xml.
    const StreamSetIndex index = StreamSetIndex::load(QDir(path).filePath(QStringLiteral("StreamSet.xml")));
    ASSERT_EQ(index.transformers().size(), 1);
    EXPECT_EQ(index.transformers()[0].id, QStringLiteral("add-offset"));
    EXPECT_EQ(index.version(), 2u);
}

} // namespace

} // namespace stream_set_configuration_test_file
