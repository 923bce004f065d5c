// Attribute names through the three roads that write IM7/VC7 files: the buffer export of images
// and of vector fields and the set library's store. A file stores a frame attribute as its name
// followed by the frame's number, so a name that ends in digits may read back as another
// attribute; every attribute a road accepts comes back with its name, value and frame, and one
// it refuses leaves the file that was there as it was.
#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Cohort/DataObjectSerialization/StoreBufferLibFile.h"
#include "Keel/Exception.h"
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
                ASSERT_EQ(Write(road, frames, {}, path), QString());
                const QByteArray old = Bytes(path);
                const QString refusal = Write(road, frames, c.attributes, path);
                if (!c.refused[k]) {
                    EXPECT_EQ(refusal, QString());
                    ExpectReadBack(road, frames, c.attributes, path);
                    continue;
                }
                EXPECT_TRUE(refusal.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(c.named))))
                    << refusal.toStdString();
                EXPECT_EQ(Bytes(path), old);
            }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), n) << "no temporary file is left";
}

} // namespace attribute_name_round_trip_test_file
