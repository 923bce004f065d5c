// Attribute names through the three roads that write IM7/VC7 files: the buffer export of images
// and of vector fields and the set library's store. A file stores a frame attribute as its name
// followed by the frame's number, so a name that ends in digits may read back as another
// attribute; every attribute a road accepts comes back with its name, value and frame, and one
// it refuses leaves the file that was there as it was.
#include "BufferLibFixtures.h"
#include "OldFileBuilder.h"

#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Cohort/DataObjectSerialization/StoreBufferLibFile.h"
#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/Buffer2File.IM7/ExtendedHeader.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_PlaneBase.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace attribute_name_round_trip_test_file {

namespace {

enum class Road
{
    Images,
    Vectors,
    SetLibrary
};

const char* RoadName(Road road)
{
    switch (road) {
    case Road::Images:
        return "IM7 export";
    case Road::Vectors:
        return "VC7 export";
    default:
        return "set-library store";
    }
}

// One attribute of a case: of the buffer (frame -1) or of a frame, counted from the last when
// negative below -1 (-2 the last frame), and clamped to the frames there are.
struct Named
{
    const char* name;
    int frame;
    bool array;
};

unsigned FrameOf(const Named& attribute, unsigned frames)
{
    if (attribute.frame <= -2)
        return unsigned(std::max<int>(0, int(frames) + attribute.frame + 1));
    return std::min(unsigned(attribute.frame), frames - 1);
}

QString TextValue(const Named& attribute, unsigned frames)
{
    return QStringLiteral("v-%1@%2")
        .arg(QString::fromLatin1(attribute.name))
        .arg(attribute.frame == -1 ? -1 : int(FrameOf(attribute, frames)));
}

std::vector<double> ArrayValue(const Named& attribute, unsigned frames)
{
    return {1.5, double(attribute.frame == -1 ? 100 : FrameOf(attribute, frames))};
}

// The values of an attribute as the tests compare them, or "<none>".
QString Shown(const BufferApi::I_AttributeBase* attribute)
{
    if (const auto* text = dynamic_cast<const BufferApi::I_Attribute<QString>*>(attribute))
        return text->Get();
    const auto* array = dynamic_cast<const BufferApi::I_AttributePlane*>(attribute);
    if (!array || !array->GetPlane())
        return QStringLiteral("<none>");
    QStringList values;
    for (unsigned x = 0; x < array->GetPlane()->GetWidth(); ++x)
        values.push_back(QString::number(array->GetPlane()->GetValue(x, 0)));
    return values.join(QLatin1Char(','));
}

QString Shown(const DataObjects::Attributes& attributes, const std::string& name, bool array)
{
    if (!attributes.contains(name))
        return QStringLiteral("<none>");
    if (!array)
        return attributes.attributeValue(name).toString();
    QStringList values;
    for (const double value : attributes.attributeValue(name).value<std::vector<double>>())
        values.push_back(QString::number(value));
    return values.join(QLatin1Char(','));
}

QString Expected(const Named& attribute, unsigned frames)
{
    if (!attribute.array)
        return TextValue(attribute, frames);
    QStringList values;
    for (const double value : ArrayValue(attribute, frames))
        values.push_back(QString::number(value));
    return values.join(QLatin1Char(','));
}

void Add(BufferApi::I_Buffer& buffer, const Named& attribute, unsigned frames)
{
    BufferApi::I_Frame* frame = attribute.frame == -1 ? nullptr : buffer.GetFrame(FrameOf(attribute, frames));
    if (!attribute.array) {
        BufferApi::I_AttributeBase* created = frame ? frame->CreateAttribute(attribute.name, BufferApi::AT_STRING)
                                                    : buffer.CreateAttribute(attribute.name, BufferApi::AT_STRING);
        dynamic_cast<BufferApi::I_Attribute<QString>&>(*created).Set(TextValue(attribute, frames));
        return;
    }
    const std::vector<double> values = ArrayValue(attribute, frames);
    BufferApi::I_AttributePlane* created =
        frame ? frame->CreateAttributePlane(attribute.name, unsigned(values.size()), 1, BufferApi::DT_DOUBLE)
              : buffer.CreateAttributePlane(attribute.name, unsigned(values.size()), 1, BufferApi::DT_DOUBLE);
    for (unsigned x = 0; x < values.size(); ++x)
        created->GetPlane()->SetValue(x, 0, values[x]);
}

std::unique_ptr<BufferApi::I_Buffer> LibraryBuffer(Road road, unsigned frames, const std::vector<Named>& attributes)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned f = 0; f < frames; ++f) {
        if (road == Road::Vectors)
            buffer->CreateVectorFrame2C(3, 2, 1, 1, BufferApi::DT_FLOAT, 1, 1, 1);
        else
            buffer->CreateImageFrame(3, 2, 1, BufferApi::DT_WORD);
    }
    for (const Named& attribute : attributes)
        Add(*buffer, attribute, frames);
    return buffer;
}

DataObjects::ImageBuffer<unsigned short> ObjectBuffer(unsigned frames, const std::vector<Named>& attributes)
{
    DataObjects::ImageBuffer<unsigned short> buffer(3, 2, 1, frames, 7, true);
    for (const Named& attribute : attributes) {
        DataObjects::Attributes& target = attribute.frame == -1
                                              ? buffer.GetGlobalAttributes()
                                              : buffer.getFrame(FrameOf(attribute, frames)).GetAttributes();
        if (attribute.array)
            target.setAttributeValue(attribute.name, ArrayValue(attribute, frames));
        else
            target.setAttributeValue(attribute.name, TextValue(attribute, frames));
    }
    return buffer;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the case by the road over the file at the path; the message of a refusal, else empty.
QString Write(Road road, unsigned frames, const std::vector<Named>& attributes, const QString& path)
{
    try {
        if (road == Road::SetLibrary) {
            const auto buffer = ObjectBuffer(frames, attributes);
            SetApi::StoreBufferLibFile writer(path);
            if (!writer.store(buffer))
                return writer.error().message;
        } else {
            BufferApi::ExportBuffer(LibraryBuffer(road, frames, attributes).get(), path, {});
        }
    } catch (const RTE::Exception& refusal) {
        return refusal.message();
    }
    return {};
}

// Each attribute read back at its place: the buffer's under its name, a frame's under its name.
void ExpectReadBack(Road road, unsigned frames, const std::vector<Named>& attributes, const QString& path)
{
    if (road == Road::SetLibrary) {
        SetApi::LoadBufferLibFile reader(path, false, false);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        const std::unique_ptr<DataObjects::Variant> object = reader.load({});
        const auto* read = dynamic_cast<const DataObjects::ImageBufferVariant*>(object.get());
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->getFrameCount(), frames);
        for (const Named& attribute : attributes) {
            const DataObjects::Attributes& place = attribute.frame == -1
                                                       ? read->GetGlobalAttributes()
                                                       : read->getFrame(FrameOf(attribute, frames)).GetAttributes();
            EXPECT_EQ(Shown(place, attribute.name, attribute.array), Expected(attribute, frames)) << attribute.name;
        }
        return;
    }
    const std::unique_ptr<BufferApi::I_Buffer> read(BufferApi::ImportBuffer(path, {}));
    ASSERT_EQ(read->GetNumberOfFrames(), frames);
    for (const Named& attribute : attributes) {
        const BufferApi::I_AttributeBase* found =
            attribute.frame == -1 ? read->GetAttribute(attribute.name)
                                  : read->GetFrame(FrameOf(attribute, frames))->GetAttribute(attribute.name);
        EXPECT_EQ(Shown(found), Expected(attribute, frames)) << attribute.name;
    }
}

// Writes the attributes over a file of the frames written without them: a refusal must name the
// attribute and leave the old file byte for byte, an acceptance must give every attribute back.
void ExpectBackOrRefused(Road road, unsigned frames, const std::vector<Named>& attributes, bool refused,
                         const char* named, const QString& path)
{
    ASSERT_EQ(Write(road, frames, {}, path), QString());
    const QByteArray old = Bytes(path);
    const QString refusal = Write(road, frames, attributes, path);
    if (!refused) {
        EXPECT_EQ(refusal, QString());
        ExpectReadBack(road, frames, attributes, path);
        return;
    }
    EXPECT_TRUE(refusal.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(named)))) << refusal.toStdString();
    EXPECT_EQ(Bytes(path), old);
}

} // namespace

TEST(AttributeNameRoundTrip, EveryAttributeAcceptedComesBackAndEveryOneRefusedLeavesTheOldFile)
{
    const unsigned frameCounts[] = {1, 3, 12};
    struct Case
    {
        const char* what;
        std::vector<Named> attributes;
        bool refused[3]; // by frame count
        const char* named; // the attribute that the refusal names
    } cases[] = {
        {"buffer text without digits", {{"Camera", -1, false}}, {false, false, false}, nullptr},
        {"buffer text numbered past the frames of a smaller file", {{"Lens7", -1, false}}, {false, false, true}, "Lens7"},
        {"buffer text numbering frame 1", {{"Gain1", -1, false}}, {false, true, true}, "Gain1"},
        {"buffer text numbered just past the last frame", {{"Run12", -1, false}}, {false, false, false}, nullptr},
        {"buffer array numbering frame 3", {{"Temp3", -1, true}}, {false, false, true}, "Temp3"},
        {"buffer text of a name that stays the buffer's", {{"Geometry2", -1, false}}, {false, false, false}, nullptr},
        {"frame text without digits", {{"Camera", 0, false}}, {false, false, false}, nullptr},
        {"frame array without digits", {{"Exposure", -2, true}}, {false, false, false}, nullptr},
        {"frame text ending in a digit", {{"Camera1", 0, false}}, {true, true, true}, "Camera1"},
        {"frame array ending in a digit", {{"Gain2", -2, true}}, {true, true, true}, "Gain2"},
        {"frame text of a name that is the buffer's", {{"Geometry", 0, false}}, {true, true, true}, "Geometry"},
        {"frame text named as the frame scales", {{"FrameScaleX", 0, false}}, {true, true, true}, "FrameScaleX"},
        {"buffer Gain1 beside the Gain of frame 1",
         {{"Gain1", -1, false}, {"Gain", 1, false}},
         {false, true, true},
         "Gain1"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Road road : {Road::Images, Road::Vectors, Road::SetLibrary})
        for (std::size_t k = 0; k < std::size(frameCounts); ++k)
            for (const Case& c : cases) {
                const unsigned frames = frameCounts[k];
                SCOPED_TRACE(std::string(RoadName(road)) + ", " + std::to_string(frames) + " frames: " + c.what);
                const QString path = dir.filePath(QStringLiteral("file%1.%2").arg(++n).arg(
                    road == Road::Vectors ? QStringLiteral("vc7") : QStringLiteral("im7")));
                ExpectBackOrRefused(road, frames, c.attributes, c.refused[k], c.named, path);
            }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), n) << "no temporary file is left";
}

// Names that a road's reader takes as an instruction or makes into another attribute are
// refused on that road, naming them, and come back on the roads whose readers keep them. The
// instructions for the components are refused on the set library's store too: the buffer import
// reads its files as well.
TEST(AttributeNameRoundTrip, NamesTheReadersTakeAsInstructionsAreRefusedOnTheirRoads)
{
    const unsigned frames = 3;
    struct Case
    {
        const char* what;
        std::vector<Named> attributes;
        bool refused[3]; // by road: images, vectors, set library
        const char* named;
    } cases[] = {
        {"a component's name", {{"ComponentName13", -1, false}}, {true, true, true}, "ComponentName13"},
        {"a component's scale numbered past the numbers of components",
         {{"ComponentScale4294967296", -1, false}},
         {true, true, true},
         "ComponentScale4294967296"},
        {"another text of a Component name", {{"Components used", -1, false}}, {true, true, true}, "Components used"},
        {"an array of a Component name", {{"Component7", -1, true}}, {false, false, false}, nullptr},
        {"the RGB frame of the buffer", {{"Frame_RGB_MATRIX", -1, false}}, {true, true, true}, "Frame_RGB_MATRIX"},
        {"the RGB frame as a frame's", {{"Frame_RGB_MATRIX", 0, false}}, {true, true, true}, "Frame_RGB_MATRIX"},
        {"the RGB frame numbered past the frames",
         {{"Frame_RGB_MATRIX12", -1, false}},
         {true, true, true},
         "Frame_RGB_MATRIX12"},
        {"frame times", {{"FrameTimes", -1, false}}, {true, true, true}, "FrameTimes"},
        {"an older acquisition time", {{"AcqTime", 1, false}}, {true, true, true}, "AcqTime"},
        {"an acquisition time as a text", {{"Acq.Time", 1, false}}, {true, true, true}, "Acq.Time"},
        {"an acquisition time as an array", {{"Acq.Time", 1, true}}, {false, false, false}, nullptr},
        {"the reader's component index", {{"COMPONENT_INDEX", 2, false}}, {true, true, true}, "COMPONENT_INDEX"},
        {"the reader's component index as an array of the buffer",
         {{"COMPONENT_INDEX", -1, true}},
         {true, true, true},
         "COMPONENT_INDEX"},
        {"a title beside the display mode",
         {{"PreferredDisplayMode", -1, false}, {"Title", 0, false}},
         {true, true, true},
         "Title"},
        {"a title without it", {{"Title", 0, false}}, {false, false, false}, nullptr},
        {"a name holding =", {{"a=b", -1, false}}, {true, true, true}, "a=b"},
        {"an array of a name holding =", {{"a=b", 1, true}}, {false, false, false}, nullptr},
        {"an array of a typed scalar's name", {{"TS:x", -1, true}}, {false, false, false}, nullptr},
        {"a text of a typed scalar's name", {{"TS:x", -1, false}}, {true, true, true}, "TS:x"},
        {"masking by a value", {{"DisplayReplaceByZero", 1, false}}, {true, true, true}, "DisplayReplaceByZero"},
    };
    QTemporaryDir dir;
    int n = 0;
    const Road roads[] = {Road::Images, Road::Vectors, Road::SetLibrary};
    for (std::size_t r = 0; r < std::size(roads); ++r)
        for (const Case& c : cases) {
            const Road road = roads[r];
            SCOPED_TRACE(std::string(RoadName(road)) + ": " + c.what);
            const QString path = dir.filePath(QStringLiteral("instruction%1.%2").arg(++n).arg(
                road == Road::Vectors ? QStringLiteral("vc7") : QStringLiteral("im7")));
            ExpectBackOrRefused(road, frames, c.attributes, c.refused[r], c.named, path);
        }
}

namespace {

using ReservedName = BufferApi::IM7::ReservedAttributeName;
using Reader = BufferApi::IM7::TagListReader;

// A name that a row reserves, its value, and the tags that set the scene for it.
struct ReservedCase
{
    std::string name;
    std::string value;
    bool text;
    int frame; // -1: the buffer's
    im7test::Bytes scene;
    bool planeTable = false; // the IM7 file in the plane-table layout
};

ReservedCase CaseOf(const ReservedName& row)
{
    ReservedCase c{row.name, "v", (row.kinds & ReservedName::Texts) != 0, (row.scope & ReservedName::OfBuffer) ? -1 : 1,
                   {}};
    if (row.prefix)
        c.name += "x";
    switch (row.when) {
    case ReservedName::When::BesidePreferredDisplayMode:
        c.scene = im7test::StringTag("PreferredDisplayMode", "1");
        break;
    case ReservedName::When::WithComma:
        c.value = "1,2";
        break;
    case ReservedName::When::EmptyInFirstFrames:
        c.value = "";
        break;
    case ReservedName::When::UnlessComponentKey:
        c.name = "ComponentCount";
        break;
    default:
        break;
    }
    // A read makes the mark of the plane table for a file in that layout.
    c.planeTable = row.name == static_cast<const std::string&>(Attr::headerFrameTable);
    return c;
}

// The tag list of the case: its attribute, stored as a text or a one-row float array of 2.5,
// under its name or, for a frame's, its name followed by the frame's number.
im7test::Bytes CaseTags(const ReservedCase& c)
{
    const std::string stored = c.frame < 0 ? c.name : c.name + std::to_string(c.frame);
    im7test::Bytes tags = c.scene;
    if (c.text)
        return tags.Append(im7test::StringTag(stored, c.value));
    return tags.Append(im7test::Tag(8, im7test::ArrayName(stored).F32(2.5f)));
}

bool BackFromImport(const ReservedCase& c, const QString& path)
{
    const std::unique_ptr<BufferApi::I_Buffer> read(BufferApi::ImportBuffer(path, {}));
    const BufferApi::I_AttributeBase* found = c.frame < 0 ? read->GetAttribute(c.name)
                                                          : read->GetFrame(unsigned(c.frame))->GetAttribute(c.name);
    return Shown(found) == (c.text ? QString::fromStdString(c.value) : QStringLiteral("2.5"));
}

bool BackFromLoad(const ReservedCase& c, const QString& path)
{
    SetApi::LoadBufferLibFile reader(path, false, false);
    const std::unique_ptr<DataObjects::Variant> object = reader.load({});
    const auto& read = dynamic_cast<const DataObjects::ImageBufferVariant&>(*object);
    const DataObjects::Attributes& place =
        c.frame < 0 ? read.GetGlobalAttributes() : read.getFrame(unsigned(c.frame)).GetAttributes();
    if (!place.contains(c.name))
        return false;
    if (c.text)
        return place.attributeValue(c.name).toString() == QString::fromStdString(c.value);
    return place.attributeValue(c.name).value<std::vector<float>>() == std::vector<float>{2.5f};
}

} // namespace

// Every name of the table of reserved names, written into a file as its row says, does not come
// back as written from the readers the row names: the table that the export checks use tells
// what the readers do.
TEST(ReservedAttributeNames, NoReaderOfTheRowGivesThemBackAsWritten)
{
    QTemporaryDir dir;
    int n = 0;
    for (const ReservedName& row : BufferApi::IM7::ReservedAttributeNames()) {
        const ReservedCase c = CaseOf(row);
        SCOPED_TRACE(c.name + (c.frame < 0 ? " of the buffer" : " of frame 1"));
        const im7test::Bytes raw = im7test::Words(std::vector<std::uint16_t>(12, 0));
        im7test::HeaderFields header;
        header.frames = 3;
        const std::vector<im7test::Bytes> planes(3, im7test::Words(std::vector<std::uint16_t>(4, 0)));
        const QString im7 = BufferLibTest::WriteFile(
            dir, QStringLiteral("f%1.im7").arg(++n),
            c.planeTable ? BufferLibTest::PlainPlaneTableFile(header, planes, CaseTags(c))
                         : BufferLibTest::PlainFile(header, raw, CaseTags(c)));
        im7test::OldHeaderFields older;
        older.frames = 3;
        const QString img = BufferLibTest::WriteFile(dir, QStringLiteral("f%1.img").arg(n),
                                                     im7test::OldFile(older, raw, CaseTags(c)));
        if (row.readers & (1u << unsigned(Reader::Buffers))) {
            EXPECT_FALSE(BackFromImport(c, im7)) << "IM7 import";
        }
        if (row.readers & (1u << unsigned(Reader::OlderBuffers))) {
            EXPECT_FALSE(BackFromImport(c, img)) << "older import";
        }
        if (row.readers & (1u << unsigned(Reader::Objects))) {
            EXPECT_FALSE(BackFromLoad(c, im7)) << "set-library load";
        }
    }
}

// A refusal that says where a name would read back names a place that the read really gives it
// at: the attribute, written as the tag the refusal says, reads back there with its value. Names
// that reach a place of which a read gives nothing back are refused saying so, not naming it.
TEST(AttributeNameRoundTrip, ARefusalNamesOnlyAPlaceThatTheReadGivesBack)
{
    const char* const bases[] = {"Gain", "Component", "ComponentName", "FrameScaleX", "Title", "AcqTime",
                                 "Acq.Time", "COMPONENT_INDEX", "Frame_RGB_MATRIX", "DisplayReplaceByZero",
                                 "FrameTimes", "Geometry", "LoadSet", "_Title"};
    const char* const suffixes[] = {"", "0", "1", "2", "11", "12"};
    const QRegularExpression back(
        QStringLiteral("reads back as (?:the buffer attribute \"([^\"]*)\"|the attribute \"([^\"]*)\" of frame "
                       "(\\d+))\\.$"));
    QTemporaryDir dir;
    int n = 0;
    int named = 0;
    int withoutPlace = 0;
    for (const unsigned frames : {1u, 3u, 12u})
        for (const char* base : bases)
            for (const char* suffix : suffixes)
                for (const int frame : {-1, 0, 1})
                    for (const bool array : {false, true}) {
                        if (frame >= int(frames))
                            continue;
                        const std::string name = std::string(base) + suffix;
                        SCOPED_TRACE(name + (frame < 0 ? " of the buffer" : " of frame " + std::to_string(frame))
                                     + (array ? ", an array, " : ", a text, ") + std::to_string(frames) + " frames");
                        const Named attribute{name.c_str(), frame, array};
                        const QString path = dir.filePath(QStringLiteral("place%1.im7").arg(++n));
                        const auto buffer = LibraryBuffer(Road::Images, frames, {attribute});
                        const QString refusal = BufferApi::AttributeRefusedByExport(buffer.get(), path);
                        if (refusal.contains(QStringLiteral("which names")))
                            ++withoutPlace;
                        const QRegularExpressionMatch match = back.match(refusal);
                        if (!match.hasMatch())
                            continue;
                        ++named;
                        const std::string stored = frame < 0 ? name : name + std::to_string(frame);
                        im7test::HeaderFields header;
                        header.frames = frames;
                        const im7test::Bytes raw = im7test::Words(std::vector<std::uint16_t>(4 * frames, 0));
                        const im7test::Bytes tag =
                            array ? im7test::Tag(8, im7test::ArrayName(stored).F32(2.5f))
                                  : im7test::StringTag(stored, "v");
                        BufferLibTest::WriteFile(dir, QStringLiteral("place%1.im7").arg(n),
                                                 BufferLibTest::PlainFile(header, raw, tag));
                        const std::unique_ptr<BufferApi::I_Buffer> read(BufferApi::ImportBuffer(path, {}));
                        const bool ofBuffer = match.capturedLength(1) > 0;
                        const std::string place = (ofBuffer ? match.captured(1) : match.captured(2)).toStdString();
                        const BufferApi::I_AttributeBase* found =
                            ofBuffer ? read->GetAttribute(place)
                                     : read->GetFrame(match.captured(3).toUInt())->GetAttribute(place);
                        EXPECT_EQ(Shown(found), array ? QStringLiteral("2.5") : QStringLiteral("v"))
                            << refusal.toStdString();
                    }
    // Both kinds of refusal were met.
    EXPECT_GT(named, 0);
    EXPECT_GT(withoutPlace, 0);
}

} // namespace attribute_name_round_trip_test_file
