// The adapters through which the stream-set index sees each stream: the reader each names, and
// the attribute records they write from buffers and attribute sets.
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/RecordingWriterAdapters.h"

#include "Keel/SystemAttributes.h"
#include "Keel/tests/QStringPrinter.h"

#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_PlaneBase.h"

#include "Tessera/AttributesContainer.h"

#include <gtest/gtest.h>

#include <memory>

namespace recording_writer_adapters_test_file {

namespace {

using SideStreamTest::Delivered;
using SideStreamTest::Folder;
using SideStreamTest::RecordingSink;

// Reads back the record of one image from the stream at the prefix and returns the sink that noted
// each delivered attribute, so that tests can compare names, kinds, values and order at once. The
// writer must have closed its stream before this is called, which is why the tests keep their
// writers in an inner block.
RecordingSink ReadRecord(const QString& prefix, unsigned int image)
{
    SetApi::Private::C_AttributeReader reader;
    reader.Open(prefix);
    RecordingSink sink;
    reader.ReadAttributes(image, sink);
    return sink;
}

TEST(RecordingWriterAdapters, ReaderOfEachStream)
{
    // Each row owns its writer through the common interface, so the loop below asks them all the
    // same questions whatever their concrete type.
    struct Case
    {
        std::unique_ptr<SetApi::I_RecordingWriter> writer;
        QString category;
        QString name;
        QString description;
    };
    // The two image writers differ in pixel format alone and expect the same three texts: the
    // reader is chosen by the kind of stream, not by the depth of its pixels.
    Case cases[] = {
        {std::make_unique<SetApi::Private::GeneralImageWriter>(2, 2, SetApi::ImageWriter::BPP_WORD, QString()),
         "Cohort.Recording.FrameReader", "Images_16bit_8Bit", "Morvane image stream format"},
        {std::make_unique<SetApi::Private::GeneralImageWriter>(2, 2, SetApi::ImageWriter::BPP_DOUBLE, QString()),
         "Cohort.Recording.FrameReader", "Images_16bit_8Bit", "Morvane image stream format"},
        {std::make_unique<SetApi::Private::MaskWriter>(2, 2), "Cohort.Recording.MaskFrameReader", "Masks",
         "Morvane mask stream format"},
        {std::make_unique<SetApi::Private::ScalarFieldWriter>(2, 2, SetApi::ImageWriter::BPP_FLOAT, "u",
                                                              Mv::LinearScale(), QString()),
         "Cohort.Recording.ScalarFieldFrameReader", "ScalarField", "Morvane scalar field stream format"},
        {std::make_unique<SetApi::Private::ScaleRecordingWriter>(), "Cohort.Recording.ScaleReader", "ScaleReaderV1",
         "Frame scale files"},
        {std::make_unique<SetApi::Private::AttributeRecordingWriter>(), "Cohort.Recording.AttributeReader",
         "AttributeReaderV1", "Attribute streaming file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        EXPECT_EQ(c.writer->GetCorrespondingReaderType(), c.category);
        EXPECT_EQ(c.writer->GetCorrespondingReaderName(), c.name);
        EXPECT_EQ(c.writer->GetFormatDescription(), c.description);
        EXPECT_FALSE(c.writer->usesDecoders());
        EXPECT_FALSE(c.writer->writesTraces());
    }
}

// Buffer attributes: the provenance names are skipped case-sensitively, texts and planes are
// written, single numbers are not.
TEST(RecordingWriterAdapters, BufferAttributes)
{
    Folder folder;
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::C_BufferAttributes attributes(buffer.get());
    // This name and the next differ only in the case of their first letter. The first must be
    // dropped and the second kept, so a comparison that ignored case would lose "sourceSet" from
    // the records.
    attributes.SetString("SourceSet", QStringLiteral("/old/set"));
    attributes.SetString("sourceSet", QStringLiteral("kept"));
    attributes.SetString("Exposure", QStringLiteral("10 us"));
    attributes.SetString("_Comment", QStringLiteral("skipped"));
    BufferApi::I_AttributePlane* plane = buffer->CreateAttributePlane("Curve", 4, 3, BufferApi::DT_FLOAT);
    // The index p runs row by row through the 4 x 3 plane: p = 5 gives column 1, row 1 and the
    // value 2.5. Multiples of 0.5 are exact in a float, so the values read back can be compared
    // with doubles for equality.
    for (unsigned int p = 0; p < 12; ++p)
        plane->GetPlane()->SetValue(p % 4, p / 4, 0.5 * p);
    auto* number = dynamic_cast<BufferApi::I_Attribute<int>*>(buffer->CreateAttribute("Count", BufferApi::AT_INT));
    // A failed cast ends the test here, before the pointer is used.
    ASSERT_NE(number, nullptr);
    number->Set(7);

    std::vector<double> curve;
    for (unsigned int p = 0; p < 12; ++p)
        curve.push_back(0.5 * p);
    {
        SetApi::Private::AttributeRecordingWriter writer;
        writer.SetDestination(folder.Base());
        std::vector<std::string> names;
        std::vector<BufferApi::I_AttributeBase*> list;
        // Only the attribute pointers go on to the writer; the names collected beside them are not
        // used further.
        BufferApi::Attributes::GetList(buffer->GetAttributes(), std::string(), names, list);
        writer.write(list, false);
        // Each write adds one record, so writing the same list twice gives images 0 and 1, and
        // both must read back alike.
        writer.write(list, false);
    }
    for (unsigned int image = 0; image < 2; ++image) {
        // The records come in the order of their names, not in the order of setting: "sourceSet"
        // was set before "Exposure" but follows it. "Count" is absent because it is a single
        // number.
        EXPECT_EQ(ReadRecord(folder.Base(), image).calls,
                  (std::vector<Delivered>{{Delivered::Floats, "Curve", {}, curve},
                                          {Delivered::Text, "Exposure", "10 us", {}},
                                          {Delivered::Text, "sourceSet", "kept", {}}}));
    }
}

// An attribute set: scalars as text, lists as arrays, no name skipped; the global stream alone
// stores the system attributes.
TEST(RecordingWriterAdapters, AttributeSetsAndSystemAttributes)
{
    Folder folder;
    DataObjects::AttributesContainer set;
    set.setAttribute({"Count", DataObjects::AttributeValue(7)});
    // The name that is dropped from buffer attributes stays when it comes from an attribute set.
    set.setAttribute({"SourceSet", DataObjects::AttributeValue(QStringLiteral("/old/set"))});
    set.setAttribute({"Words", DataObjects::AttributeValue(std::vector<unsigned short>{1, 2})});
    // A list of one element must still come back as an array, not as text like the scalar "Count".
    set.setAttribute({"Ints", DataObjects::AttributeValue(std::vector<int>{-3})});
    set.setAttribute({"Doubles", DataObjects::AttributeValue(std::vector<double>{0.25, 4})});
    SetApi::SystemAttributes::Register(QStringLiteral("Host"), QStringLiteral("lab"));
    // The active system attributes are shared by the whole process. "Host" must be active before
    // the writers run, and is switched off again below so that it does not show up in later tests.
    SetApi::SystemAttributes::Activate(QStringLiteral("Host"));
    const QString frame = folder.Path(QStringLiteral("MetaData0"));
    const QString global = folder.Path(QStringLiteral("MetaData1"));
    {
        SetApi::Private::AttributeRecordingWriter frameWriter;
        frameWriter.SetDestination(frame);
        // Both writers get the same set and differ only in the flag: false for the stream of a
        // frame, true for the global one, which adds the system attributes.
        frameWriter.write(set, false);
        SetApi::Private::AttributeRecordingWriter globalWriter;
        globalWriter.SetDestination(global);
        globalWriter.write(set, true);
    }
    const std::vector<Delivered> expected = {{Delivered::Text, "Count", "7", {}},
                                             {Delivered::Doubles, "Doubles", {}, {0.25, 4}},
                                             {Delivered::Ints, "Ints", {}, {-3}},
                                             {Delivered::Text, "SourceSet", "/old/set", {}},
                                             {Delivered::UShorts, "Words", {}, {1, 2}}};
    // Both streams are closed by now, so the global record must still give "Host" although it is
    // no longer active: the value was stored when the record was written.
    SetApi::SystemAttributes::Deactivate(QStringLiteral("Host"));
    EXPECT_EQ(ReadRecord(frame, 0).calls, expected);
    // The system attributes stand before the whole set and are not sorted into it; by name, "Host"
    // would fall between "Doubles" and "Ints".
    std::vector<Delivered> withSystem = {{Delivered::Text, "Host", "lab", {}}};
    withSystem.insert(withSystem.end(), expected.begin(), expected.end());
    EXPECT_EQ(ReadRecord(global, 0).calls, withSystem);
}

// A writer that is only destroyed still closes its stream, and logs a close that fails: here the
// folder of the stream is gone before the file could take its place.
TEST(RecordingWriterAdapters, AFailedCloseAtDestructionIsLogged)
{
    Folder folder;
    const QString gone = folder.Path(QStringLiteral("gone"));
    // The stream gets a folder of its own below the temporary one, so that it can be removed while
    // the writer is still open.
    ASSERT_TRUE(QDir().mkpath(gone));
    const QString prefix = gone + QStringLiteral("/MetaData0");
    DataObjects::AttributesContainer set;
    set.setAttribute({"Count", DataObjects::AttributeValue(7)});
    // The capture starts before the writer's block, since the warning is logged when the writer is
    // destroyed at the end of that block.
    SideStreamTest::CapturedWarnings warnings;
    {
        SetApi::Private::AttributeRecordingWriter writer;
        writer.SetDestination(prefix);
        writer.write(set, false);
        ASSERT_TRUE(QDir(gone).removeRecursively());
    }
    const QStringList lines = warnings.lines();
    // Exactly one line is expected, and the check must end the test if there is none, because
    // lines[0] is read next.
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    // Only the beginning is compared: the reason after it is left open.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Writing to file '") + prefix + QStringLiteral(".attr' failed: ")))
        << lines[0].toStdString();
    EXPECT_FALSE(QFile::exists(prefix + QStringLiteral(".attr")));
}

} // namespace

} // namespace recording_writer_adapters_test_file
