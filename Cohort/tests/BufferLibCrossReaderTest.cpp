// The same files read by the buffer-library reader and by the buffer-file import, whose buffer
// becomes data objects: pixels, masks, scales, scalar fields and attributes agree. Files are
// assembled from the layout tables, so that no mistake shared by a reader and a writer can hide.
#include "BufferLibFixtures.h"

#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Keel/Exception.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/DataObjectFromBuffer.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace BufferLibTest;

namespace {

// What both readers must agree on, flattened into comparable values.
struct CrossFlat
{
    std::string kind;
    std::vector<std::string> sizes;
    std::vector<std::vector<double>> values;
    std::vector<std::vector<int>> masks;
    std::vector<std::string> scales;
    std::map<std::string, QString> global;
    std::vector<std::map<std::string, QString>> frames;
};

std::string CrossScale(const Mv::LinearScale& scale)
{
    std::ostringstream text;
    text << scale.getFactor() << ' ' << scale.getOffset() << ' ' << scale.getUnit().toStdString() << ' '
         << scale.getDescription().toStdString();
    return text.str();
}

std::map<std::string, QString> CrossAttributes(const DataObjects::Attributes& attributes)
{
    std::map<std::string, QString> texts;
    for (const DataObjects::Attribute& attribute : attributes.toStdVector())
        texts[attribute.name] = attribute.value.IsList() ? QString::number(attribute.value.Count()) + " elements"
                                                         : attribute.value.toString();
    return texts;
}

void CrossMask(CrossFlat& flat, const DataObjects::Mask& mask)
{
    flat.masks.emplace_back(mask.begin(), mask.end());
}

void CrossFields(CrossFlat& flat, const DataObjects::ScalarFields& fields)
{
    for (const auto& [name, field] : fields) {
        // The peak ratio is a new field here, a component with the frame's intensity scale there.
        const bool ownScale = name != QStringLiteral("Peak ratio");
        flat.sizes.push_back("field " + name.toStdString() + " " + (ownScale ? CrossScale(field->GetScaleI()) : ""));
        DataObjects::Private::DispatchPixelType(field->GetDataType(), QString(), [&](auto tag) {
            using T = typename decltype(tag)::type;
            const auto& data = DataObjects::CastScalarFieldTo<T>(*field).GetDataT();
            flat.values.emplace_back(data.begin(), data.end());
        });
    }
}

template <class Frame>
void CrossFrameScales(CrossFlat& flat, const Frame& frame)
{
    flat.scales.push_back(CrossScale(frame.GetScaleX()) + " | " + CrossScale(frame.GetScaleY()) + " | "
                          + CrossScale(frame.GetScaleI()));
}

CrossFlat CrossFlatten(const DataObjects::Variant& object)
{
    CrossFlat flat;
    if (const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(&object)) {
        flat.kind = "images " + std::to_string(images->GetDataType());
        flat.global = CrossAttributes(images->GetGlobalAttributes());
        for (unsigned f = 0; f < images->getFrameCount(); ++f) {
            const DataObjects::ImageVolumeVariant& frame = images->getFrame(f);
            flat.frames.push_back(CrossAttributes(frame.GetAttributes()));
            CrossFrameScales(flat, frame);
            flat.scales.push_back(CrossScale(frame.GetScaleZ()));
            for (unsigned z = 0; z < frame.GetDepth(); ++z) {
                const DataObjects::ImageVariant& plane = frame.getPlane(z);
                flat.sizes.push_back(std::to_string(plane.GetWidth()) + "x" + std::to_string(plane.GetHeight()));
                DataObjects::Private::DispatchPixelType(plane.GetDataType(), QString(), [&](auto tag) {
                    using T = typename decltype(tag)::type;
                    const auto& typed = dynamic_cast<const DataObjects::Image<T>&>(plane);
                    flat.values.emplace_back(typed.begin(), typed.end());
                });
                CrossMask(flat, plane.GetMask());
                CrossFields(flat, plane.GetScalarFields());
            }
        }
    } else if (const auto* colours = dynamic_cast<const DataObjects::RGBImageBuffer*>(&object)) {
        flat.kind = "colours";
        flat.global = CrossAttributes(colours->GetGlobalAttributes());
        for (unsigned f = 0; f < colours->getFrameCount(); ++f) {
            const DataObjects::RGBImage& frame = colours->getFrame(f);
            flat.frames.push_back(CrossAttributes(frame.GetAttributes()));
            CrossFrameScales(flat, frame);
            std::vector<double> values;
            for (const DataObjects::Rgb16& pixel : frame)
                values.insert(values.end(), {double(pixel.red), double(pixel.green), double(pixel.blue)});
            flat.values.push_back(values);
            CrossMask(flat, frame.GetMask());
        }
    } else if (const auto* vectors = dynamic_cast<const DataObjects::VectorBuffer*>(&object)) {
        flat.kind = "vectors";
        flat.global = CrossAttributes(vectors->GetGlobalAttributes());
        for (unsigned f = 0; f < vectors->getFrameCount(); ++f) {
            const DataObjects::VectorVolume& frame = vectors->getFrame(f);
            flat.frames.push_back(CrossAttributes(frame.GetAttributes()));
            CrossFrameScales(flat, frame);
            for (unsigned z = 0; z < frame.GetDepth(); ++z) {
                const DataObjects::VectorField& field = frame.getPlane(z);
                flat.sizes.push_back(std::to_string(field.GetWidth()) + "x" + std::to_string(field.GetHeight()) + " grid "
                                     + std::to_string(field.GetGridX()) + " choices "
                                     + std::to_string(field.GetChoicesCount()));
                std::vector<double> values;
                for (unsigned y = 0; y < field.GetHeight(); ++y)
                    for (unsigned x = 0; x < field.GetWidth(); ++x) {
                        // A disabled position holds no vector: here disabling clears its choice and,
                        // with one choice, its vector; a buffer keeps what was stored.
                        if (!field.IsEnabled(x, y)) {
                            values.push_back(0.0);
                            continue;
                        }
                        values.insert(values.end(), {1.0, double(field.GetActiveChoice(x, y)),
                                                     double(field.GetProcessingFlag(x, y))});
                        for (unsigned c = 0; c < field.GetChoicesCount(); ++c) {
                            const Math::Vector3T<float> v = field.GetVectorAtChoice(x, y, DataObjects::tChoice(c));
                            values.insert(values.end(), {double(v.x), double(v.y), double(v.z)});
                        }
                    }
                flat.values.push_back(values);
                CrossMask(flat, field.GetMask());
                CrossFields(flat, field.GetScalarFields());
            }
        }
    }
    return flat;
}

// Attributes that the two readers set by rules of their own.
void CrossDropOwnAttributes(CrossFlat& flat)
{
    for (const char* name : {"LoadFile", "_Header_FrameTable", "AcqTimeSeries", "Acq.Time", "_Header_MinimalVersion"}) {
        flat.global.erase(name);
        for (auto& frame : flat.frames)
            frame.erase(name);
    }
}

void CrossExpectEqual(const CrossFlat& ours, const CrossFlat& imported)
{
    EXPECT_EQ(ours.kind, imported.kind);
    EXPECT_EQ(ours.sizes, imported.sizes);
    ASSERT_EQ(ours.values.size(), imported.values.size());
    for (std::size_t i = 0; i < ours.values.size(); ++i) {
        ASSERT_EQ(ours.values[i].size(), imported.values[i].size()) << "block " << i;
        for (std::size_t k = 0; k < ours.values[i].size(); ++k)
            if (!(std::isnan(ours.values[i][k]) && std::isnan(imported.values[i][k]))) {
                ASSERT_EQ(ours.values[i][k], imported.values[i][k]) << "block " << i << " element " << k;
            }
    }
    EXPECT_EQ(ours.masks, imported.masks);
    EXPECT_EQ(ours.scales, imported.scales);
    EXPECT_EQ(ours.global, imported.global);
    EXPECT_EQ(ours.frames, imported.frames);
}

struct CrossCase
{
    std::string name;
    Bytes file;
    // The values of frame 0, plane 0 as stored; empty where a lossy codec stored them.
    std::vector<double> stored;
};

// width x height x depth x frames unsigned short values below 4096, different from plane to plane.
std::vector<std::uint16_t> CrossWords(std::int64_t count)
{
    std::vector<std::uint16_t> values;
    for (std::int64_t i = 0; i < count; ++i)
        values.push_back(std::uint16_t((i * 37 + 11) % 4001));
    return values;
}

std::vector<double> CrossFirstPlane(const std::vector<std::uint16_t>& values, std::int64_t planeElements)
{
    return std::vector<double>(values.begin(), values.begin() + planeElements);
}

std::vector<CrossCase> CrossCases()
{
    std::vector<CrossCase> cases;
    const Bytes tags = StringTag("Gain", "2").Append(StringTag("Title1", "t")).Append(StringTag("Exposure0", "5 ms"));
    // Unsigned short images stored whole, in every pack type, at sizes that change the codecs' rows.
    const struct
    {
        std::int64_t x, y, z, frames;
    } sizes[] = {{1, 1, 1, 1}, {3, 5, 1, 2}, {4, 2, 3, 1}, {5, 3, 2, 3}};
    for (const auto& size : sizes)
        for (int pack = 0; pack <= 20; ++pack) {
            HeaderFields h;
            h.packType = pack;
            h.sizeX = size.x;
            h.sizeY = size.y;
            h.sizeZ = size.z;
            h.frames = size.frames;
            const std::vector<std::uint16_t> values = CrossWords(size.x * size.y * size.z * size.frames);
            const bool lossless = pack <= 2 || pack >= 19;
            cases.push_back({"u16-" + std::to_string(size.x) + "x" + std::to_string(size.y) + "x" + std::to_string(size.z)
                                 + "x" + std::to_string(size.frames) + "-pack" + std::to_string(pack),
                             SingleBlockFile(h, Words(values), tags),
                             lossless ? CrossFirstPlane(values, size.x * size.y) : std::vector<double>()});
        }
    // The other pixel types, whole.
    {
        HeaderFields h;
        h.format = -3;
        h.sizeX = 3;
        h.packType = 2;
        cases.push_back({"float", SingleBlockFile(h, Floats({1.5f, -2, 0, 7, 8, 9}), tags), {1.5, -2, 0, 7, 8, 9}});
        h.format = -5;
        cases.push_back({"double", SingleBlockFile(h, Bytes().F64(1).F64(2).F64(3).F64(4).F64(5).F64(6), tags), {1, 2, 3, 4, 5, 6}});
        h.format = -21;
        cases.push_back({"int", SingleBlockFile(h, Bytes().I32(-1).I32(2).I32(3).I32(4).I32(5).I32(6), tags), {-1, 2, 3, 4, 5, 6}});
        h.format = -2;
        h.packType = 0;
        cases.push_back({"byte", SingleBlockFile(h, Bytes().U8(1).U8(2).U8(3).U8(250).U8(5).U8(6), tags), {1, 2, 3, 250, 5, 6}});
        h.format = -11;
        h.frames = 2;
        cases.push_back({"rgb", SingleBlockFile(h, Bytes().U32(0x123456).U32(0xFF).U32(7).U32(8).U32(9).U32(10).U32(11)
                                                        .U32(12).U32(13).U32(14).U32(15).U32(16), tags), {}});
    }
    // Masks stored raw and packed by Zlib and LZ4.
    for (int pack : {0, 2, 20}) {
        HeaderFields h;
        h.sizeX = 3;
        h.sizeY = 1;
        h.frames = 2;
        FileAssembler file(Header(h));
        file.Append(Words({1, 2, 3, 4, 5, 6}));
        file.AppendSection(0, DefaultExtendedHeader(2, tags));
        Bytes raw;
        for (unsigned byte : {1u, 0u, 1u, 0u, 1u, 1u})
            raw.U8(byte);
        if (pack == 0)
            file.AppendSection(2, raw);
        else
            file.AppendSection(5, Bytes().I32(pack).Append(Block(pack, raw, 3, false)));
        cases.push_back({"mask-pack" + std::to_string(pack), file.Finish(), {1, 2, 3}});
    }
    // Plane-wise images: one block per plane, and a mask per plane.
    for (int pack : {0, 1, 2, 6, 20}) {
        HeaderFields h;
        h.kind = 1;
        h.packType = pack;
        h.sizeX = 3;
        h.sizeY = 3;
        h.sizeZ = 2;
        h.frames = 2;
        h.versionMajor = 10;
        h.versionMinor = 2;
        FileAssembler file(Header(h));
        const std::vector<std::uint16_t> values = CrossWords(3 * 3 * 2 * 2);
        Bytes table;
        for (int p = 0; p < 4; ++p)
            table.U64(file.Append(Block(pack, Words(std::vector<std::uint16_t>(values.begin() + 9 * p, values.begin() + 9 * p + 9)), 3, false)));
        file.AppendSection(1, table);
        file.AppendSection(0, DefaultExtendedHeader(2, tags));
        Bytes masks;
        for (int p = 0; p < 4; ++p) {
            Bytes raw;
            for (int i = 0; i < 9; ++i)
                raw.U8((i + p) % 3 != 0 ? 1 : 0);
            masks.U64(file.Append(Bytes().I32(pack).Append(MaskBlock(pack, raw, 3))));
        }
        file.AppendSection(7, masks);
        cases.push_back({"planes-pack" + std::to_string(pack), file.Finish(),
                         pack == 6 ? std::vector<double>() : CrossFirstPlane(values, 9)});
    }
    // Vectors of one and four choices, two and three components, stored whole.
    const unsigned slotCounts[] = {9, 2, 10, 3, 14, 13};
    for (int format = 1; format <= 6; ++format) {
        HeaderFields h;
        h.format = format;
        h.sizeX = 3;
        h.sizeY = 2;
        h.frames = 2;
        h.grid = 8;
        std::vector<float> elements;
        for (int f = 0; f < 2; ++f)
            for (unsigned k = 0; k < slotCounts[format - 1]; ++k)
                for (int i = 0; i < 6; ++i)
                    elements.push_back(k == 0 && (format == 1 || format == 3 || format == 5 || format == 6)
                                           ? float((i + f) % 7)
                                           : (i % 3 == 0 ? 0.0f : float(k * 10 + i) * 0.5f));
        cases.push_back({"vectors" + std::to_string(format), SingleBlockFile(h, Floats(elements), tags), {}});
    }
    // Plane-wise vectors as a buffer writes them: choices' components, active choice, enabled flags.
    for (int choices : {1, 4}) {
        HeaderFields h;
        h.kind = 1;
        h.format = choices == 1 ? 2 : 1;
        h.sizeX = 2;
        h.sizeY = 2;
        h.packType = 2;
        FileAssembler file(Header(h));
        Bytes table;
        for (int c = 0; c < choices; ++c)
            for (const char* letter : {"U", "V"})
                table.U64(file.Append(ComponentHead(4, letter + std::to_string(c))
                                          .Append(Block(2, Floats({0, float(c) + 1, 2, 3}), 2, false))));
        if (choices == 4)
            table.U64(file.Append(ComponentHead(5, "ACTIVE_CHOICE").Append(Block(2, Bytes().I32(0).I32(3).I32(2).I32(5), 2, false))));
        table.U64(file.Append(ComponentHead(1, "ENABLED").Append(Block(2, Bytes().U8(1).U8(0).U8(1).U8(1), 2, false))));
        file.AppendSection(1, table);
        file.AppendSection(0, DefaultExtendedHeader(1, tags));
        cases.push_back({"plane-vectors" + std::to_string(choices), file.Finish(), {}});
    }
    return cases;
}

} // namespace

TEST(BufferLibCrossReader, BothReadersGiveTheSameDataObjects)
{
    QTemporaryDir dir;
    for (const CrossCase& c : CrossCases()) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(dir, QString::fromStdString(c.name) + ".im7", c.file);
        SetApi::LoadBufferLibFile reader(path, false, true);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        const std::unique_ptr<DataObjects::Variant> ours = reader.load({});
        ASSERT_TRUE(ours);
        const std::unique_ptr<DataObjects::Variant> imported = DataObjects::GetDataObjectFromBuffer(
            std::unique_ptr<BufferApi::I_Buffer>(BufferApi::ImportBuffer(path, {})));
        CrossFlat mine = CrossFlatten(*ours);
        CrossFlat theirs = CrossFlatten(*imported);
        if (!c.stored.empty()) {
            ASSERT_FALSE(mine.values.empty());
            EXPECT_EQ(mine.values.front(), c.stored);
        }
        CrossDropOwnAttributes(mine);
        CrossDropOwnAttributes(theirs);
        CrossExpectEqual(mine, theirs);
    }
}

TEST(BufferLibCrossReader, VersionTwelveAndItsFrameSizeTableAreReadHereOnly)
{
    HeaderFields h;
    h.versionMajor = 12;
    QTemporaryDir dir;
    const QString plain = WriteFile(dir, "twelve.im7", SingleBlockFile(h, Words({1, 2, 3, 4})));
    EXPECT_THROW(BufferApi::ImportBuffer(plain, {}), RTE::VersionConflict);
    SetApi::LoadBufferLibFile reader(plain, false, true);
    EXPECT_TRUE(reader.isValid());

    h.versionMajor = 10;
    h.versionMinor = 2;
    FileAssembler file(Header(h));
    file.Append(Words({1, 2, 3, 4}));
    file.AppendSection(0, DefaultExtendedHeader());
    file.AppendSection(10, Bytes().U32(2).U32(2).U32(1));
    const QString sized = WriteFile(dir, "sized.im7", file.Finish());
    try {
        std::unique_ptr<BufferApi::I_Buffer>(BufferApi::ImportBuffer(sized, {}));
        FAIL() << "the buffer import took a frame-size table";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't read buffers with different frame sizes yet!"));
    }
    SetApi::LoadBufferLibFile sizes(sized, false, true);
    ASSERT_TRUE(sizes.isValid());
    EXPECT_EQ(sizes.bufferStructureInformation().frameSizes.size(), 1u);
}
