// Scalar-field streams: the side file against a text fixture, the reader over variations of it,
// and the frames through the IMS stream beneath.
#include "ImsStreamFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/ScalarFieldStream.h"

#include "Keel/PluginFactory.h"
#include "Keel/UnmanagedMemory.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

namespace scalar_field_stream_test_file {

namespace {

using namespace ImsFixtures;
using SetApi::C_ScalarFieldReader;
using SetApi::ImageWriter;
using SetApi::ScalarFieldWriter;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;
using SideStreamTest::ReadBytes;

// The bytes the writer must produce, exact down to indentation and line ends. The ampersand of the
// name is stored as an entity, so the same text also shows that the name is escaped on writing and
// restored on reading.
const QByteArray SideFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<ScalarField>\n"
                            "    <Name Name=\"Vorticity &amp; more\"/>\n"
                            "    <ScaleI Factor=\"0.5\" Offset=\"-2\" Unit=\"1/s\" Description=\"w\"/>\n"
                            "</ScalarField>\n";

TEST(ScalarFieldStreamTest, WrittenFieldReadsBack)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("ScalarField1"));
    const QByteArray frame = Bytes().f32(1.5f).f32(-3).f32(0.25f);
    {
        // Nothing closes this writer explicitly. The block ends its life before the files are
        // compared, so its destructor must have finished both of them by then.
        ScalarFieldWriter writer(3, 1, 1, ImageWriter::BPP_FLOAT, QStringLiteral("Vorticity & more"),
                                 Mv::LinearScale(0.5, -2, QStringLiteral("1/s"), QStringLiteral("w")),
                                 QStringLiteral("LZ4"));
        // LZ4 was asked for, yet this float stream reports no compressor. The table of contents
        // below agrees: it expects the frame at its raw size, 3 floats of 4 bytes, which is 12.
        EXPECT_EQ(writer.compressorName(), QString());
        EXPECT_EQ(writer.GetCorrespondingReaderName(), QStringLiteral("ScalarField"));
        EXPECT_EQ(writer.GetCorrespondingReaderType(), QStringLiteral("Cohort.Recording.ScalarFieldFrameReader"));
        EXPECT_EQ(writer.GetFormatDescription(), QStringLiteral("Morvane scalar field stream format"));
        writer.Open(prefix);
        // The memory wrapper is given a bare pointer that can be written through, so the const
        // frame is copied first. The copy has to live until the append returns.
        QByteArray bytes = frame;
        writer.AppendFrame(RTE::UnmanagedMemory(bytes.data(), std::uint64_t(bytes.size())));
    }
    EXPECT_EQ(ReadBytes(prefix + QStringLiteral("-0.sfn")), SideFile);
    EXPECT_EQ(ReadBytes(prefix + QStringLiteral("-0.ims")), TocBytes(FloatHeader(3, 1), {{1, 0, 12}}));

    // The two strings are the ones the writer reported above as its corresponding reader, so a
    // stream can be matched to a reader without naming the class.
    const std::unique_ptr<RTE::I_Plugin> plugin = RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(
        "Cohort.Recording.ScalarFieldFrameReader", "ScalarField");
    auto* reader = dynamic_cast<C_ScalarFieldReader*>(plugin.get());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetPluginDescription(), "Reader for scalar field data of type word, float or double.");
    reader->Open(prefix);
    EXPECT_EQ(reader->GetNameOfScalarField(), QStringLiteral("Vorticity & more"));
    EXPECT_EQ(reader->GetIntensityScale().getFactor(), 0.5);
    EXPECT_EQ(reader->GetIntensityScale().getUnit(), QStringLiteral("1/s"));
    EXPECT_TRUE(reader->IsFloatData());
    EXPECT_EQ(reader->GetImageCount(), 1u);
    EXPECT_TRUE(reader->GetExternalDataFiles().isEmpty());
    float values[3];
    reader->LoadFrame(0, 0, values);
    // Compared as bytes, not as numbers, so that even a changed bit pattern of an equal value
    // would show.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(values), 12), frame);
}

TEST(ScalarFieldStreamTest, SideFileVariations)
{
    // An empty message means that the file is accepted. Field and factor are what the reader
    // reports afterwards, also after a refusal.
    struct Case
    {
        const char* name;
        QByteArray file;
        const char* message;
        const char* field;
        double factor;
    };
    // Name and scale may come in either order, and a missing scale leaves the factor at 1. A
    // refused file leaves the name empty and the factor at 1.
    const Case cases[] = {
        {"scale first", "<ScalarField><ScaleI Factor=\"3\" Offset=\"0\" Unit=\"\" Description=\"\"/><Name Name=\"p\"/></ScalarField>", "", "p", 3},
        {"no scale", "<ScalarField><Name Name=\"p\"/></ScalarField>", "", "p", 1},
        {"name without attribute", "<ScalarField><Name/></ScalarField>", "Attribute 'Name' is missing.", "", 1},
        {"no name", "<ScalarField><Other Name=\"p\"/></ScalarField>", "Wrong type of XML file", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const QString prefix = folder.Path(QStringLiteral("ScalarField1"));
        WriteFile(prefix + QStringLiteral("-0.sfn"), c.file);
        // The frame stream beneath is valid in each round, so a message can only come from the
        // side file.
        WriteStream(prefix, WordHeader(1, 1), {Bytes().u16(7)});
        C_ScalarFieldReader reader;
        EXPECT_EQ(MessageOf([&] { reader.Open(prefix); }), QString::fromLatin1(c.message));
        EXPECT_EQ(reader.GetNameOfScalarField(), QString::fromLatin1(c.field));
        EXPECT_EQ(reader.GetIntensityScale().getFactor(), c.factor);
    }

    // Neither file of this stream exists. The message names the side file, which is therefore the
    // first one to be opened.
    Folder folder;
    C_ScalarFieldReader reader;
    EXPECT_EQ(MessageOf([&] { reader.Open(folder.Path(QStringLiteral("None"))); }),
              QStringLiteral("Open file error for read-only mode for ") + folder.Path(QStringLiteral("None-0.sfn")));
}

TEST(ScalarFieldStreamTest, EmptyNameRefusedBeforeAnyFile)
{
    // The constructor itself refuses. No path has been handed over at that point, so nothing can
    // be left on disk.
    EXPECT_EQ(MessageOf([] {
                  ScalarFieldWriter(1, 1, 1, ImageWriter::BPP_WORD, QString(), Mv::LinearScale(), QString());
              }),
              QStringLiteral("Empty name of scalar field is not allowed"));
}

} // namespace

} // namespace scalar_field_stream_test_file
