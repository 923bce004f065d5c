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

namespace buffer_lib_cross_reader_test_file {

using namespace BufferLibTest;

namespace {

// What both readers must agree on, flattened into comparable values.
struct CrossFlat
{
    // Starts with "images" plus the pixel type's number, "colours" or "vectors", so two objects of
    // different classes or pixel types differ here first. An object of any other class leaves the
    // whole struct empty.
    std::string kind;
    // Plane sizes and scalar field names share this list in the order they are met. The colour
    // branch adds nothing here, so there the length of the value blocks stands in for the frame
    // size.
    std::vector<std::string> sizes;
    // For images and vectors, a block per plane followed by one block per scalar field of that
    // plane; for colours, one block per frame. The first test relies on the front block being
    // frame 0, plane 0.
    std::vector<std::vector<double>> values;
    std::vector<std::vector<int>> masks;
    // One joined X, Y and intensity entry per frame; image frames add a second entry for Z.
    std::vector<std::string> scales;
    std::map<std::string, QString> global;
    std::vector<std::map<std::string, QString>> frames;
};

// Compared as text, so the numbers count only to the precision a default stream prints.
std::string CrossScale(const Mv::LinearScale& scale)
{
    std::ostringstream text;
    text << scale.getFactor() << ' ' << scale.getOffset() << ' ' << scale.getUnit().toStdString() << ' '
         << scale.getDescription().toStdString();
    return text.str();
}

// Keyed by name, so the order in which a reader adds attributes does not matter. A list is reduced
// to its element count: the same number of different elements still compares equal.
std::map<std::string, QString> CrossAttributes(const DataObjects::Attributes& attributes)
{
    std::map<std::string, QString> texts;
    for (const DataObjects::Attribute& attribute : attributes.toStdVector())
        texts[attribute.name] = attribute.value.IsList() ? QString::number(attribute.value.Count()) + " elements"
                                                         : attribute.value.toString();
    return texts;
}

// An empty mask still adds an empty entry, which keeps the masks aligned with their planes.
void CrossMask(CrossFlat& flat, const DataObjects::Mask& mask)
{
    flat.masks.emplace_back(mask.begin(), mask.end());
}

void CrossFields(CrossFlat& flat, const DataObjects::ScalarFields& fields)
{
    // Follows the container's own order, so both objects must hand out their fields in the same
    // sequence.
    for (const auto& entry : fields) {
        const DataObjects::ScalarFieldVariant& field = *entry.second;
        // The peak ratio is a new field here, a component with the frame's intensity scale there.
        const bool ownScale = entry.first != QStringLiteral("Peak ratio");
        // For "Peak ratio" only the name is recorded and the scale text stays empty; its values
        // are still compared below.
        flat.sizes.push_back("field " + entry.first.toStdString() + " " + (ownScale ? CrossScale(field.GetScaleI()) : ""));
        // The element type is known only at run time. The dispatcher calls the lambda with a tag
        // for it, and the elements are widened to double so that one container holds them all.
        DataObjects::Private::DispatchPixelType(field.GetDataType(), QString(), [&](auto tag) {
            using T = typename decltype(tag)::type;
            const auto& data = DataObjects::CastScalarFieldTo<T>(field).GetDataT();
            flat.values.emplace_back(data.begin(), data.end());
        });
    }
}

// A template because image, colour and vector frames are passed in, and only these three getters
// are needed. Z is left to the image branch.
template <class Frame>
void CrossFrameScales(CrossFlat& flat, const Frame& frame)
{
    flat.scales.push_back(CrossScale(frame.GetScaleX()) + " | " + CrossScale(frame.GetScaleY()) + " | "
                          + CrossScale(frame.GetScaleI()));
}

// Walks frames first and planes within them, so a 5 x 3 image buffer of depth 2 with 3 frames
// gives six blocks of 15 values: both planes of frame 0, then those of frame 1. Both objects must
// go through this same function, since the comparison matches entries by position.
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
                    // A reference cast throws std::bad_cast if the plane is not of the type it
                    // reports, rather than reading its pixels wrongly.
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
            // Three consecutive numbers per pixel, red, green and blue, so a swapped channel shows
            // up as a differing element.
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
                            // One number stands for a disabled position, against three plus three
                            // per choice for an enabled one. Readers that disagree on a flag
                            // therefore produce blocks of different length.
                            values.push_back(0.0);
                            continue;
                        }
                        // The leading 1 marks the position as enabled. With four choices an
                        // enabled position takes 3 + 4 * 3 = 15 numbers, so a 2 x 2 field with one
                        // disabled position gives 3 * 15 + 1 = 46.
                        values.insert(values.end(), {1.0, double(field.GetActiveChoice(x, y)),
                                                     double(field.GetProcessingFlag(x, y))});
                        // Inactive choices are compared too, not just the one selected.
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
    // A name added here is no longer compared at all, neither globally nor in the frames. Erasing
    // a name that is absent does nothing, so the list may hold attributes that only one reader
    // sets.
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
    // The counts are asserted because the loops below index both sides; a mismatch leaves this
    // function before anything is read out of range.
    ASSERT_EQ(ours.values.size(), imported.values.size());
    for (std::size_t i = 0; i < ours.values.size(); ++i) {
        ASSERT_EQ(ours.values[i].size(), imported.values[i].size()) << "block " << i;
        // NaN is unequal even to itself, so a pair of NaNs is accepted explicitly. NaN against a
        // number still reaches the assertion and fails.
        for (std::size_t k = 0; k < ours.values[i].size(); ++k)
            if (!(std::isnan(ours.values[i][k]) && std::isnan(imported.values[i][k]))) {
                // Stops at the first differing element, which avoids a flood of messages; masks,
                // scales and attributes of that case then go uncompared.
                ASSERT_EQ(ours.values[i][k], imported.values[i][k]) << "block " << i << " element " << k;
            }
    }
    EXPECT_EQ(ours.masks, imported.masks);
    EXPECT_EQ(ours.scales, imported.scales);
    EXPECT_EQ(ours.global, imported.global);
    EXPECT_EQ(ours.frames, imported.frames);
}

} // namespace

TEST(BufferLibCrossReader, BothReadersGiveTheSameDataObjects)
{
    QTemporaryDir dir;
    for (const CrossCase& c : CrossCases()) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, so names must be unique within the folder. Vector
        // cases get the same suffix as images.
        const QString path = WriteFile(dir, QString::fromStdString(c.name) + ".im7", c.file);
        SetApi::LoadBufferLibFile reader(path, false, true);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        const std::unique_ptr<DataObjects::Variant> ours = reader.load({});
        ASSERT_TRUE(ours);
        // The import returns a raw pointer; it is wrapped at once and its ownership passes to the
        // conversion.
        const std::unique_ptr<DataObjects::Variant> imported = DataObjects::GetDataObjectFromBuffer(
            std::unique_ptr<BufferApi::I_Buffer>(BufferApi::ImportBuffer(path, {})));
        CrossFlat mine = CrossFlatten(*ours);
        CrossFlat theirs = CrossFlatten(*imported);
        // Agreement alone would not notice both readers making the same mistake, so the pixels are
        // also held against the numbers put into the file: the 3 x 5 cases start 11, 48, 85.
        // Checking one side is enough, as the other is compared with it below. Lossy, colour and
        // vector cases carry no such numbers.
        if (!c.stored.empty()) {
            ASSERT_FALSE(mine.values.empty());
            EXPECT_EQ(mine.values.front(), c.stored);
        }
        // Must be done to both sides before comparing, or an attribute set by one reader alone
        // would fail the case.
        CrossDropOwnAttributes(mine);
        CrossDropOwnAttributes(theirs);
        CrossExpectEqual(mine, theirs);
    }
}

TEST(BufferLibCrossReader, VersionTwelveIsReadByBothAndTheFrameSizeTableOnlyWithAPlaneTable)
{
    HeaderFields h;
    h.versionMajor = 12;
    QTemporaryDir dir;
    const QString plain = WriteFile(dir, "twelve.im7", SingleBlockFile(h, Words({1, 2, 3, 4})));
    std::unique_ptr<BufferApi::I_Buffer> imported(BufferApi::ImportBuffer(plain, {}));
    EXPECT_EQ(imported->GetNumberOfFrames(), 1u);
    SetApi::LoadBufferLibFile reader(plain, false, true);
    EXPECT_TRUE(reader.isValid());

    // Frames of their own sizes are stored plane by plane: a single block with a frame-size
    // table is no file the writer makes, and the buffer import refuses it.
    h.versionMajor = 10;
    h.versionMinor = 2;
    FileAssembler file(Header(h));
    file.Append(Words({1, 2, 3, 4}));
    file.AppendSection(0, DefaultExtendedHeader());
    // One entry of width 2, height 2 and depth 1 for the single frame, in agreement with the four
    // words stored.
    file.AppendSection(10, Bytes().U32(2).U32(2).U32(1));
    const QString sized = WriteFile(dir, "sized.im7", file.Finish());
    try {
        // The temporary pointer frees the buffer should the import succeed, before FAIL reports
        // it. An exception of another type is not caught here and fails the test as well.
        std::unique_ptr<BufferApi::I_Buffer>(BufferApi::ImportBuffer(sized, {}));
        FAIL() << "the buffer import took a frame-size table without a plane table";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("File corrupt with incomplete data"));
    }
    // The buffer-library reader, unlike the import, opens the same file and reports the table's
    // one entry.
    SetApi::LoadBufferLibFile sizes(sized, false, true);
    ASSERT_TRUE(sizes.isValid());
    EXPECT_EQ(sizes.bufferStructureInformation().frameSizes.size(), 1u);
}

} // namespace buffer_lib_cross_reader_test_file
