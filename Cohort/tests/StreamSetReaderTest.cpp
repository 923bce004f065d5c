// The stream set reader over folders built from the layout tables: buffers of one image with
// frames of their own sizes, masks and side streams, single planes, the structure of a buffer,
// the device-data renumbering of attribute streams and the buffer of all traces.
#include "SideStreamTestSupport.h"
#include "StreamSetTestSupport.h"

#include "Cohort/BufferAttributeSinkWithDevDataRenumbering.h"
#include "Cohort/RecordingWriterAdapters.h"
#include "Cohort/StreamSetReader.h"

#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/ImageData.h"
#include "Tessera/InstantMask.h"
#include "Tessera/LazyMask.h"
#include "Tessera/Mask.h"
#include "Tessera/MaskStrategy.h"
#include "Tessera/ScalarFieldVariant.h"
#include "Tessera/ScalarFields.h"

#include <gtest/gtest.h>

namespace stream_set_reader_test_file {

namespace {

using namespace StreamSetFolders;
using SetApi::Private::StreamSetReader;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;

// The frame size of one camera. A camera's place in BufferCase::cameras is also its frame number
// in the buffer, because the test adds one stream per camera in that order.
struct Camera
{
    unsigned width;
    unsigned height;
};

// One row of the table. The same values write the set and give the expected results, so a new case
// needs no expectations of its own.
struct BufferCase
{
    const char* name;
    std::vector<Camera> cameras;
    // Must be at least 1: the test loads image images - 1, and with 0 that unsigned subtraction
    // would wrap to a huge index.
    unsigned images;
    Pixel pixel;
    // A mask of the last camera, scales of frame 0, global attributes and traces.
    bool sideStreams = false;
};

class Reading : public ::testing::TestWithParam<BufferCase>
{
};

// Reads one pixel of the frame's first plane, stored row after row at the frame's full width. In a
// buffer 6 wide, pixel (2, 1) is element 8. T must be the element type of the plane, since the
// untyped pointer is cast without a check, and x and y must lie inside the frame.
template <class T>
T PixelAt(const BufferApi::I_FrameImage& frame, unsigned x, unsigned y)
{
    return static_cast<const T*>(frame.GetImagePlaneData(0))[std::size_t(y) * frame.GetSizeX() + x];
}

// Every frame of the buffer holds its camera's pixels top-left and zeros elsewhere.
template <class T>
void ExpectFrames(const BufferApi::I_Buffer& buffer, const BufferCase& c, unsigned image, unsigned width,
                  unsigned height)
{
    // An ASSERT here leaves only this helper, which therefore returns void; the calling test goes
    // on after it.
    ASSERT_EQ(buffer.GetNumberOfFrames(), c.cameras.size());
    for (unsigned f = 0; f < c.cameras.size(); ++f) {
        const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(buffer.GetFrame(f));
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->GetSizeX(), width);
        ASSERT_EQ(frame->GetSizeY(), height);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                // With cameras of 6 x 4 and 3 x 3, the buffer is 6 x 4 and frame 1 covers x and y
                // from 0 to 2, so its pixels (3, 0) and (0, 3) must be zero.
                const bool inside = x < c.cameras[f].width && y < c.cameras[f].height;
                // Float streams hold the word value plus a half, so a reader that went through
                // whole numbers on the way would be noticed.
                const double expected = !inside                  ? 0.0
                                        : c.pixel == Pixel::Word ? double(PixelValue(image, f, x, y))
                                                                 : double(PixelValue(image, f, x, y)) + 0.5;
                // Both pixel types convert to double without loss, so the comparison needs no
                // tolerance.
                if (double(PixelAt<T>(*frame, x, y)) != expected) {
                    // The first wrong pixel ends the check. Otherwise a single shifted frame of
                    // 1024 x 1024 could report about a million failures.
                    ADD_FAILURE() << c.name << " image " << image << " frame " << f << " at " << x << "," << y;
                    return;
                }
            }
    }
}

// Writes a set from the case, opens it once and puts the same reader through the structure, whole
// buffers and a single plane, so the answers are also checked for agreeing with each other.
TEST_P(Reading, BuffersPlanesAndStructure)
{
    const BufferCase& c = GetParam();
    Folder folder;
    Builder set(folder.Path(QStringLiteral("run")));
    unsigned width = 0;
    unsigned height = 0;
    for (const Camera& camera : c.cameras) {
        set.addFrameStream(camera.width, camera.height, c.images, c.pixel);
        // Width and height are maximised separately, so the buffer can have a size that no camera
        // has: 5 x 2 and 3 x 3 give 5 x 3.
        width = std::max(width, camera.width);
        height = std::max(height, camera.height);
    }
    if (c.sideStreams) {
        // The mask belongs to the last camera only. With several cameras, the later check of frame
        // 0 therefore looks at a frame that has no mask stream itself.
        set.addMaskStream(unsigned(c.cameras.size()) - 1, c.cameras.back().width, c.cameras.back().height, c.images);
        SideStreamFixtures::ScalesEntry scales;
        // In this order: factor, offset, unit and description, all as text.
        scales.x = {"0.5", "10", "mm", "X"};
        set.addScales(0, {scales});
        // One block per image, each holding its own image number, so that the value read back
        // tells which block the reader picked.
        std::vector<std::vector<SideStreamFixtures::AttrItem>> blocks;
        for (unsigned i = 0; i < c.images; ++i)
            blocks.push_back({{SideStreamFixtures::AttrText, "Run", QByteArray::number(i)}});
        // Frame -1 stands for the whole buffer: these attributes are read back from the buffer,
        // not from a frame.
        set.addAttributes(-1, blocks);
        set.addTraces({{0, "channel 1", {}, {}}}, {{{0, 1}, {1, 2}}});
    }
    const StreamSetReader reader(set.save());
    // Stops here on a wrong count, because the image indexes used below are only valid if all
    // images were found.
    ASSERT_EQ(reader.GetImageCount(), c.images);
    EXPECT_FALSE(reader.IsCorrupt());

    // Gives the size of the padded buffer, not that of the first camera.
    const DataObjects::BufferStructureInformation structure = reader.GetBufferStructureInformation(0);
    EXPECT_EQ(structure.frameCount, c.cameras.size());
    EXPECT_EQ(structure.sizeX, width);
    EXPECT_EQ(structure.sizeY, height);
    EXPECT_EQ(structure.sizeZ, 1u);
    EXPECT_EQ(structure.dataType, c.pixel == Pixel::Word ? BufferApi::DT_WORD : BufferApi::DT_FLOAT);

    // First and last image. In a case with one image both are image 0, which is then loaded twice
    // from the same reader.
    for (unsigned image : {0u, c.images - 1}) {
        const std::unique_ptr<BufferApi::I_Buffer> buffer = reader.LoadBuffer(image);
        if (c.pixel == Pixel::Word)
            ExpectFrames<unsigned short>(*buffer, c, image, width, height);
        else
            ExpectFrames<float>(*buffer, c, image, width, height);
        // One mask stream is enough to give frame 0 a mask, even where the stream belongs to
        // another frame.
        EXPECT_EQ(buffer->GetFrame(0)->HasMask(), c.sideStreams);
        EXPECT_EQ(buffer->GetFrame(0)->GetScaleX().getFactor(), c.sideStreams ? 0.5 : 1.0);
        // An attribute that is not there reads as an empty text, which is what a case without side
        // streams expects.
        EXPECT_EQ(BufferApi::C_BufferAttributes(buffer.get()).GetString("Run"),
                  c.sideStreams ? QString::number(image) : QString());
        // No attribute stream of this test writes this count. It is 1 because the single trace is
        // added to the image's buffer as a device data source.
        EXPECT_EQ(BufferApi::C_BufferAttributes(buffer.get()).GetString("DevDataSources"),
                  c.sideStreams ? QStringLiteral("1") : QString());
        if (c.sideStreams) {
            const BufferApi::I_Frame* last = buffer->GetFrame(unsigned(c.cameras.size()) - 1);
            // Both points must lie inside the last camera's own size, beyond which the mask is
            // padding. The smallest last camera with side streams is 3 x 2, so y may be at most 1.
            EXPECT_EQ(last->IsValid(1, 1, 0), MaskValue(image, 1, 1));
            EXPECT_EQ(last->IsValid(0, 1, 0), MaskValue(image, 0, 1));
        }
    }
    // A plane keeps the size of its camera.
    const unsigned last = unsigned(c.cameras.size()) - 1;
    // Unlike a frame of the buffer, the plane is not padded: for cameras of 4 x 3, 3 x 3, 4 x 3
    // and 3 x 2 the last plane is 3 x 2, while its buffer frame is 4 x 3.
    const std::unique_ptr<DataObjects::ImageDataVariant> plane = reader.loadImagePlane(0, last, 0);
    EXPECT_EQ(plane->GetWidth(), c.cameras[last].width);
    EXPECT_EQ(plane->GetHeight(), c.cameras[last].height);
    EXPECT_EQ(plane->GetDataType(), c.pixel == Pixel::Word ? BufferApi::DT_WORD : BufferApi::DT_FLOAT);
    if (c.pixel == Pixel::Word) {
        // The cast to a reference throws std::bad_cast if the plane has another pixel type, which
        // fails the test. Pixel (1, 1) exists because no camera of the table is smaller than 2 in
        // either direction.
        EXPECT_EQ(dynamic_cast<DataObjects::ImageData<unsigned short>&>(*plane)(1, 1), PixelValue(0, last, 1, 1));
    }
    const unsigned beyond = unsigned(c.cameras.size()) + 1;
    EXPECT_EQ(MessageOf([&] { reader.loadImagePlane(0, beyond, 0); }),
              QStringLiteral("Invalid frame index %1").arg(beyond));
}

// Cases without side streams also check their absence: no mask, a scale factor of 1 and no
// attributes. Those of mixed sizes exercise the padding, once with a buffer size that comes from
// two different cameras.
INSTANTIATE_TEST_SUITE_P(
    Folders, Reading,
    ::testing::Values(BufferCase{"one camera", {{4, 3}}, 2, Pixel::Word},
                      BufferCase{"four cameras", {{4, 3}, {4, 3}, {4, 3}, {4, 3}}, 3, Pixel::Word},
                      BufferCase{"odd and even sizes", {{6, 4}, {3, 3}, {5, 2}}, 2, Pixel::Word},
                      BufferCase{"float frames of two sizes", {{5, 2}, {3, 3}}, 2, Pixel::Float},
                      BufferCase{"large and smaller frame", {{1024, 1024}, {800, 600}}, 1, Pixel::Word},
                      BufferCase{"one camera with side streams", {{4, 3}}, 1, Pixel::Word, true},
                      BufferCase{"four cameras with side streams", {{4, 3}, {3, 3}, {4, 3}, {3, 2}}, 3, Pixel::Word, true},
                      BufferCase{"float frames with side streams", {{5, 2}, {3, 3}}, 2, Pixel::Float, true}));

// With five images the valid indexes are 0 to 4, so 5 is the first one refused. The messages are
// compared whole, so changing their wording in the reader means changing it here.
TEST(StreamSetReader, ImageIndexAndEmptyPath)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("five")));
    set.addFrameStream(2, 2, 5);
    const QString index = set.save();
    const StreamSetReader reader(index);
    // Loading a buffer or a plane names the index file on a second line of the message; reading
    // attributes does not.
    EXPECT_EQ(MessageOf([&] { reader.LoadBuffer(5); }), QStringLiteral("Invalid image index: 5 >= 5\n") + index);
    EXPECT_EQ(MessageOf([&] { reader.loadImagePlane(7, 0, 0); }), QStringLiteral("Invalid image index: 7 >= 5\n") + index);
    EXPECT_EQ(MessageOf([&] { reader.GetAttributes(5); }), QStringLiteral("Invalid image index"));
    // The braces matter: with round brackets the line would declare a function named reader, and
    // nothing would be constructed or thrown.
    EXPECT_EQ(MessageOf([] { StreamSetReader reader{QString()}; }),
              QStringLiteral("Destination folder of the stream set is empty"));
}

// Cameras of one set with different numbers of images. The set offers only as many images as its
// shortest camera has, so every image it counts has all its frames.
TEST(StreamSetReader, ImageCountsOfCamerasAndFailedStreams)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("counts")));
    set.addFrameStream(2, 2, 100);
    set.addFrameStream(2, 2, 98);
    // No stream of this name is written, so the index describes a camera that cannot be opened.
    set.addReader(QStringLiteral("Images_16bit_8Bit"), FrameReaderType, QStringLiteral("Lost"),
                  SetApi::createFrameLink(2));
    {
        // A set of its own with just the two readable cameras, so that their counts are seen
        // without the lost one pulling the result to 0.
        Builder two(folder.Path(QStringLiteral("two")));
        two.addFrameStream(2, 2, 100);
        two.addFrameStream(2, 2, 98);
        const QString index = two.save();
        // Taken before the reader opens the set, so that the comparison after the repair notices
        // any rewriting of the index, by the opening as well as by the repair.
        const QByteArray saved = SideStreamTest::ReadBytes(index);
        StreamSetReader reader(index);
        // The recorded count is that of the longest camera and the available count that of the
        // shortest: 100 and 98. The difference makes the set corrupt.
        EXPECT_EQ(reader.GetCorruptionStates().recordedImageCount, 100u);
        EXPECT_EQ(reader.GetCorruptionStates().availableImageCount, 98u);
        EXPECT_EQ(reader.GetCorruptionStates().imageCountsOfFrameReaders, (std::vector<std::uint32_t>{100, 98}));
        EXPECT_EQ(reader.GetImageCount(), 98u);
        EXPECT_TRUE(reader.IsCorrupt());
        // No repair gives the second camera the images it lacks: the repair changes nothing.
        EXPECT_FALSE(reader.RepairEndsSound());
        // A refused repair has to leave no trace: it returns false, does not report the set as
        // repaired, and keeps both the index bytes and the image count.
        EXPECT_FALSE(reader.Repair());
        EXPECT_FALSE(reader.HasBeenRepaired());
        EXPECT_EQ(SideStreamTest::ReadBytes(index), saved);
        EXPECT_EQ(reader.GetImageCount(), 98u);
        // A new reader takes the counts from the folder again, so streams cut short by the repair
        // would show here even if the first reader still held its old numbers.
        EXPECT_EQ(StreamSetReader(two.file(QStringLiteral("ReaderConfiguration.xml"))).GetCorruptionStates().imageCountsOfFrameReaders,
                  (std::vector<std::uint32_t>{100, 98}));
    }
    // A camera whose stream cannot be opened counts 0 images, and so does the set.
    const StreamSetReader reader(set.save());
    EXPECT_EQ(reader.GetCorruptionStates().imageCountsOfFrameReaders, (std::vector<std::uint32_t>{100, 98, 0}));
    EXPECT_EQ(reader.GetImageCount(), 0u);
    EXPECT_TRUE(reader.IsCorrupt());
    // A stream that cannot be opened is corruption. Only a problem such as a missing reader plugin
    // counts as a version conflict.
    EXPECT_FALSE(reader.HasVersionConflict());
}

// Opening a folder without an index does not throw; the reader reports the states instead. They
// tell an empty folder from one that still holds streams of a recording.
TEST(StreamSetReader, MissingIndexAndMissingPlugin)
{
    Folder folder;
    {
        const QString empty = folder.Path(QStringLiteral("empty"));
        QDir().mkpath(empty);
        // Only the path of the index is formed here; no such file exists in the new folder.
        const StreamSetReader reader(SetApi::getStreamSetConfigurationName(empty));
        EXPECT_TRUE(reader.GetCorruptionStates().configurationCorrupt);
        EXPECT_TRUE(reader.GetCorruptionStates().noStreamFiles);
        EXPECT_EQ(reader.GetImageCount(), 0u);
    }
    // Image streams left without their index are stream files of a recording.
    for (const char* name : {"Camera1-0.ims", "CameraScale1.scales", "Field1-0.sfn", "MetaData1.attr"}) {
        const QString lost = folder.Path(QStringLiteral("lost"));
        // Every name uses the same folder, so it is emptied first. A file left from the turn
        // before would count as a stream file and hide that the next name is not recognised.
        QDir(lost).removeRecursively();
        QDir().mkpath(lost);
        // The content is a single letter and no valid stream, so the file can only be recognised
        // by its name.
        ImsFixtures::WriteFile(lost + QLatin1Char('/') + QLatin1String(name), "x");
        const StreamSetReader reader(SetApi::getStreamSetConfigurationName(lost));
        EXPECT_TRUE(reader.GetCorruptionStates().configurationCorrupt) << name;
        EXPECT_FALSE(reader.GetCorruptionStates().noStreamFiles) << name;
    }
    Builder set(folder.Path(QStringLiteral("plugin")));
    set.addFrameStream(2, 2, 3);
    // No reader goes by this name. The camera itself is intact, so whatever the set reports comes
    // from this one descriptor.
    set.addReader(QStringLiteral("X"), ScaleReaderType, QStringLiteral("Scales1"), SetApi::createFrameLink(0));
    const StreamSetReader reader(set.save());
    EXPECT_TRUE(reader.GetVersionConflictStates().missingReaderPlugin);
    EXPECT_EQ(reader.GetVersionConflictStates().missingReaderPluginName, QStringLiteral("X"));
    EXPECT_TRUE(reader.HasVersionConflict());
    // The camera has 3 images, yet the set offers none while a reader plugin is missing.
    EXPECT_EQ(reader.GetImageCount(), 0u);
}

// One camera of two has a mask stream, smaller than its image. The buffer gives both frames a
// mask, whereas the plane interface tells a mask read from a stream from one made up as all valid.
TEST(StreamSetReader, MaskOfOneFrame)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("masks")));
    set.addFrameStream(4, 3, 2);
    // The returned frame number, here 1, links the mask to this camera.
    const unsigned second = set.addFrameStream(4, 3, 2);
    set.addMaskStream(second, 3, 2, 2);
    const StreamSetReader reader(set.save());
    ASSERT_FALSE(reader.IsCorrupt());
    // The second image, so that a reader which always took the first mask of the stream would be
    // found out.
    const std::unique_ptr<BufferApi::I_Buffer> buffer = reader.LoadBuffer(1);
    for (unsigned f = 0; f < 2; ++f) {
        const BufferApi::I_Frame* frame = buffer->GetFrame(f);
        ASSERT_TRUE(frame->HasMask()) << f;
        for (unsigned y = 0; y < 3; ++y)
            for (unsigned x = 0; x < 4; ++x) {
                // Frame 0 has no mask stream: all valid. Frame 1's mask is 3 x 2, padded invalid.
                const bool expected = f == 0 || (x < 3 && y < 2 && MaskValue(1, x, y));
                EXPECT_EQ(frame->IsValid(x, y, 0), expected) << f << " " << x << "," << y;
            }
    }
    // As data objects: the mask of the image's size, the stream's smaller mask top-left and
    // invalid around it, and an all-valid mask of the asked size elsewhere.
    std::unique_ptr<DataObjects::MaskStrategy> own = reader.loadMaskPlane(1, 1, 0, {4, 3});
    // A frame with a mask stream gives a mask that is already filled; one without gives the lazy
    // kind checked below.
    ASSERT_NE(dynamic_cast<DataObjects::InstantMask*>(own.get()), nullptr);
    const DataObjects::Mask& mask = own->ref();
    ASSERT_EQ(mask.GetWidth(), 4u);
    ASSERT_EQ(mask.GetHeight(), 3u);
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(mask.IsValid(x, y), x < 3 && y < 2 && MaskValue(1, x, y)) << x << "," << y;
    // The asked size has nothing to do with the 4 x 3 camera: without a stream to compare with,
    // the caller's size is taken as it is.
    const std::unique_ptr<DataObjects::MaskStrategy> lazy = reader.loadMaskPlane(1, 0, 0, {640, 480});
    EXPECT_NE(dynamic_cast<DataObjects::LazyMask*>(lazy.get()), nullptr);
    EXPECT_EQ(MessageOf([&] { reader.loadMaskPlane(1, 2, 0, {4, 3}); }), QStringLiteral("Invalid frame index 2"));
}

// Scales are linked to frame 1 and the attribute Lens to frame 0, so each check on the other frame
// shows that a side stream reaches only the frame it is linked to.
TEST(StreamSetReader, ScalesAttributesAndRangesBeyondTheImage)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("side")));
    set.addFrameStream(2, 2, 2);
    set.addFrameStream(2, 2, 2);
    SideStreamFixtures::ScalesEntry scales;
    scales.x = {"0.5", "10", "mm", "X"};
    scales.i = {"2", "0", "counts", "I"};
    // A single entry for two images: the same scale is expected for image 1 in the buffer and for
    // image 0 in the attributes.
    set.addScales(1, {scales});
    using SideStreamFixtures::AttrItem;
    set.addAttributes(-1, {{{SideStreamFixtures::AttrText, "Run", "first"}}, {{SideStreamFixtures::AttrText, "Run", "second"}}});
    set.addAttributes(0, {{{SideStreamFixtures::AttrText, "Lens", "a"}}, {{SideStreamFixtures::AttrText, "Lens", "b"}}});
    const StreamSetReader reader(set.save());
    ASSERT_FALSE(reader.IsCorrupt());

    const std::unique_ptr<BufferApi::I_Buffer> buffer = reader.LoadBuffer(1);
    EXPECT_EQ(BufferApi::C_BufferAttributes(buffer.get()).GetString("Run"), QStringLiteral("second"));
    EXPECT_EQ(BufferApi::C_FrameAttributes(buffer->GetFrame(0)).GetString("Lens"), QStringLiteral("b"));
    EXPECT_EQ(BufferApi::C_FrameAttributes(buffer->GetFrame(1)).GetString("Lens"), QString());
    EXPECT_EQ(buffer->GetFrame(1)->GetScaleX(), Mv::LinearScale(0.5, 10, QStringLiteral("mm"), QStringLiteral("X")));
    EXPECT_EQ(buffer->GetFrame(1)->GetScaleI(), Mv::LinearScale(2, 0, QStringLiteral("counts"), QStringLiteral("I")));
    EXPECT_EQ(buffer->GetFrame(0)->GetScaleX().getFactor(), 1.0);

    // The same side streams without loading pixels. Image 0 is asked for here and image 1 above,
    // so both blocks of the global stream are read.
    const DataObjects::GlobalAndFrameAttributes attributes = reader.GetAttributes(0);
    ASSERT_EQ(attributes.frames.size(), 2u);
    EXPECT_EQ(attributes.getGlobalAttribute(QStringLiteral("Run"))->value.value<QString>(), QStringLiteral("first"));
    EXPECT_EQ(attributes.scalesX.at(1).getFactor(), 0.5);

    // A side stream that the index links to a frame the images do not have is refused.
    Builder beyond(folder.Path(QStringLiteral("beyond")));
    beyond.addFrameStream(2, 2, 2);
    beyond.addScales(3, {scales});
    // Opening succeeds although the link points to frame 3 and the images have only frame 0. The
    // refusal comes when an image is loaded or its attributes are read.
    const StreamSetReader refused(beyond.save());
    EXPECT_EQ(MessageOf([&] { refused.LoadBuffer(0); }),
              QStringLiteral("Frames 3 to 3 of a stream lie beyond the 1 frames of an image."));
    // Only asks that the call is refused; the wording is left open.
    EXPECT_FALSE(MessageOf([&] { refused.GetAttributes(0); }).isEmpty());
}

// Empty arrays of every element type and an empty text, written by the recording writers as
// global and as frame attributes, come back empty: the set is not corrupt and a repair drops nothing.
TEST(StreamSetReader, EmptyArrayAttributesComeBackEmpty)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("empty")));
    set.addFrameStream(2, 2, 2);
    // Serves both as what is written and as the reference that the values read back are compared
    // with at the end.
    DataObjects::AttributesContainer written;
    written.setAttributeValue("Doubles", std::vector<double>());
    written.setAttributeValue("Floats", std::vector<float>());
    written.setAttributeValue("Ints", std::vector<int>());
    written.setAttributeValue("Words", std::vector<unsigned short>());
    written.setAttributeValue("Note", QString());
    for (const bool global : {true, false}) {
        const QString prefix = global ? QStringLiteral("MetaData1") : QStringLiteral("MetaData2");
        {
            // The inner block destroys the writer before the stream is added to the index and
            // read.
            SetApi::Private::AttributeRecordingWriter writer;
            writer.SetDestination(set.file(prefix));
            // One write per image of the camera, so that the attribute stream has as many entries
            // as there are images.
            for (int image = 0; image < 2; ++image)
                writer.write(written, global);
        }
        set.addReader(QStringLiteral("AttributeReaderV1"), AttributeReaderType, prefix,
                      global ? SetApi::createGlobalAttributesLink() : SetApi::createFrameLink(0));
    }
    StreamSetReader reader(set.save());
    EXPECT_FALSE(reader.IsCorrupt());

    // The text attribute Note is left out, since it has no element type; it is checked on its own.
    const std::pair<const char*, BufferApi::BufAttr_Type> arrays[] = {{"Doubles", BufferApi::BufAttr_Double},
                                                                      {"Floats", BufferApi::BufAttr_Float},
                                                                      {"Ints", BufferApi::BufAttr_Int},
                                                                      {"Words", BufferApi::BufAttr_Word}};
    const std::unique_ptr<BufferApi::I_Buffer> buffer = reader.LoadBuffer(1);
    BufferApi::C_BufferAttributes global(buffer.get());
    BufferApi::C_FrameAttributes frame(buffer->GetFrame(0));
    for (const auto& [name, type] : arrays) {
        EXPECT_EQ(global.GetType(name), type) << name;
        // Room for 8 elements is offered without a target. That is fine only because an empty
        // array has nothing to copy. The type is checked too, as an empty array has to keep its
        // element type.
        EXPECT_EQ(global.GetArray(name, 8, BufferApi::DT_DOUBLE, nullptr), 0) << name;
        EXPECT_EQ(frame.GetType(name), type) << name;
        EXPECT_EQ(frame.GetArray(name, 8, BufferApi::DT_DOUBLE, nullptr), 0) << name;
    }
    // An empty text and a missing attribute give the same GetString result, so only Get shows that
    // the attribute came back.
    EXPECT_NE(global.Get("Note"), nullptr);
    EXPECT_EQ(global.GetString("Note"), QString());
    EXPECT_NE(frame.Get("Note"), nullptr);

    const DataObjects::GlobalAndFrameAttributes read = reader.GetAttributes(1);
    for (const DataObjects::AttributesContainer* container : {&read.global, &read.frames.at(0)})
        for (const auto& attribute : written.toStdVector()) {
            // Must hold before the attribute is fetched by name in the next step.
            ASSERT_TRUE(container->contains(attribute.name)) << attribute.name;
            const DataObjects::AttributeValue value = container->attribute(attribute.name).value;
            EXPECT_EQ(value.GetType(), attribute.value.GetType()) << attribute.name;
            EXPECT_EQ(value.Count(), attribute.value.Count()) << attribute.name;
        }

    // False means here that there was nothing to do, not that a repair failed: the details stay
    // empty and both attribute files remain.
    EXPECT_FALSE(reader.Repair());
    EXPECT_EQ(reader.GetDetailsOfRepair(), QString());
    EXPECT_TRUE(QFile::exists(set.file(QStringLiteral("MetaData1.attr"))));
    EXPECT_TRUE(QFile::exists(set.file(QStringLiteral("MetaData2.attr"))));
    EXPECT_FALSE(reader.IsCorrupt());
}

// Two scalar-field streams of one name on frames 0 and 1: one float typed scalar on both
// frames, each filled from its own stream; a smaller field lies top-left with zeros around it.
TEST(StreamSetReader, ScalarFieldsOfOneName)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("fields")));
    set.addFrameStream(4, 3, 2);
    set.addFrameStream(4, 3, 2);
    set.addScalarField(0, "Vorticity", 4, 3, 2);
    set.addScalarField(1, "Vorticity", 3, 2, 2);
    const StreamSetReader reader(set.save());
    ASSERT_FALSE(reader.IsCorrupt());
    const std::unique_ptr<BufferApi::I_Buffer> buffer = reader.LoadBuffer(1);
    for (unsigned f = 0; f < 2; ++f) {
        BufferApi::I_Frame* frame = buffer->GetFrame(f);
        // The field is found under its name with the prefix TS:, while the plane interface below
        // uses the bare name.
        const int component = frame->GetComponentIndex("TS:Vorticity");
        ASSERT_GE(component, 0) << f;
        EXPECT_EQ(frame->GetComponentDataType(component), BufferApi::DT_FLOAT);
        EXPECT_EQ(frame->GetComponentScale(component).getFactor(), 2.0);
        const auto* values = static_cast<const float*>(frame->GetPlane(component, 0)->GetData());
        for (unsigned y = 0; y < 3; ++y)
            for (unsigned x = 0; x < 4; ++x) {
                const bool inside = f == 0 || (x < 3 && y < 2);
                // Rows are as wide as the image, not as the field: row 1 of the 3 x 2 field starts
                // at element 4. The added quarter sets field values apart from the whole-numbered
                // pixels of the camera.
                EXPECT_EQ(values[y * 4 + x], inside ? float(PixelValue(1, f, x, y)) + 0.25f : 0.0f) << f << " " << x;
            }
    }
    const std::unique_ptr<DataObjects::ScalarFields> fields = reader.loadScalarFieldsPlane(1, 1, 0, {4, 3});
    ASSERT_TRUE(fields);
    ASSERT_TRUE(fields->Contains(QStringLiteral("Vorticity")));
    const auto& data = dynamic_cast<const DataObjects::ImageData<float>&>(fields->Get(QStringLiteral("Vorticity"))->GetData());
    // The last value of the 3 x 2 field, followed by its neighbours in the padding: one to the
    // right and one below.
    EXPECT_EQ(data(2, 1), float(PixelValue(1, 1, 2, 1)) + 0.25f);
    EXPECT_EQ(data(3, 1), 0.0f);
    EXPECT_EQ(data(0, 2), 0.0f);
    // A field larger than the asked size is refused, not cropped: 4 x 3 does not fit into 2 x 2.
    EXPECT_EQ(MessageOf([&] { reader.loadScalarFieldsPlane(1, 0, 0, {2, 2}); }),
              QStringLiteral("Reader frame exceeds destination frame size."));

    Builder plain(folder.Path(QStringLiteral("plain")));
    plain.addFrameStream(2, 2, 1);
    // Without any field stream the result is a null pointer, not an empty collection, so callers
    // have to test it.
    EXPECT_FALSE(StreamSetReader(plain.save()).loadScalarFieldsPlane(0, 0, 0, {2, 2}));
}

// A transformer that turns only the first frame of a camera: the buffer's frames take the largest
// transformed size, so that neither frame overruns its plane.
TEST(StreamSetReader, FramesOfOneCameraTransformedDifferently)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("turned")));
    // One stream whose images have two frames each, so that a transformer can cover part of a
    // camera.
    set.addFrameStream(4, 2, 2, Pixel::Word, 2);
    set.index().append(SetApi::TransformerInfo(QStringLiteral("Clockwise rotation by 90"), QStringLiteral("rotate-cw-90"),
                                               QVersionNumber(10, 2), QStringLiteral("Transformer1"),
                                               SetApi::createFrameLink(0)));
    const StreamSetReader reader(set.save());
    ASSERT_EQ(reader.GetImageCount(), 2u);
    const DataObjects::BufferStructureInformation structure = reader.GetBufferStructureInformation(0);
    // Turning makes frame 0 2 x 4, while frame 1 stays 4 x 2. The larger width and the larger
    // height give 4 x 4, a size neither frame has.
    EXPECT_EQ(structure.sizeX, 4u);
    EXPECT_EQ(structure.sizeY, 4u);
    const std::unique_ptr<BufferApi::I_Buffer> buffer = reader.LoadBuffer(1);
    const auto* turned = dynamic_cast<const BufferApi::I_FrameImage*>(buffer->GetFrame(0));
    const auto* plain = dynamic_cast<const BufferApi::I_FrameImage*>(buffer->GetFrame(1));
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x) {
            // Only tells pixels from padding: the turned frame fills columns 0 and 1 over all four
            // rows. This relies on PixelValue not being 0 for this frame, and it does not check
            // the direction of the turn.
            EXPECT_EQ(PixelAt<unsigned short>(*turned, x, y) != 0, x < 2) << x << "," << y;
            EXPECT_EQ(PixelAt<unsigned short>(*plain, x, y), y < 2 ? PixelValue(1, 1, x, y) : 0) << x << "," << y;
        }
    // The single plane keeps its turned size without the padding of the buffer.
    const std::unique_ptr<DataObjects::ImageDataVariant> plane = reader.loadImagePlane(1, 0, 0);
    EXPECT_EQ(plane->GetWidth(), 2u);
    EXPECT_EQ(plane->GetHeight(), 4u);
}

// Device data of a buffer that holds "DevDataSources" sources already, given names of a stream.
struct RenumberCase
{
    const char* name;
    int sourcesBefore;
    // The numbers in the stream's names, in the order they are added. They may have gaps.
    std::vector<int> streamSources;
    // The number each source has afterwards, entry by entry for streamSources, so both lists need
    // the same length.
    std::vector<int> expectedSources;
    // A text, as the buffer stores the count; an empty one means that the buffer has no count at
    // all.
    QString expectedCount;
};

class Renumbering : public ::testing::TestWithParam<RenumberCase>
{
};

// Fills a buffer with old sources, passes the stream's attributes through the sink and looks for
// each of them under its new number.
TEST_P(Renumbering, SourcesGoBehindThoseOfTheBuffer)
{
    const RenumberCase& c = GetParam();
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::C_BufferAttributes attributes(buffer.get());
    for (int k = 0; k < c.sourcesBefore; ++k)
        attributes.SetString("DevDataName" + std::to_string(k), QStringLiteral("old %1").arg(k));
    // Without old sources the count is left out rather than set to 0, so the case without device
    // data can check that the sink adds none.
    if (c.sourcesBefore > 0)
        attributes.SetString("DevDataSources", QString::number(c.sourcesBefore));
    {
        // The inner block ends the sink before the checks, so they also see anything it does on
        // destruction.
        SetApi::Private::BufferAttributeSinkWithDevDataRenumbering sink(buffer.get());
        // The stream's own count must not get into the buffer. It is given a value that no case
        // expects, so copying it would show.
        sink.Add(QStringLiteral("DevDataSources"), QStringLiteral("99"));
        for (int k : c.streamSources) {
            // The name and the trace of one source carry the same number and must still do so
            // after renumbering, or a trace would appear under another source's name.
            sink.Add(QStringLiteral("DevDataName%1").arg(k), QStringLiteral("new %1").arg(k));
            const double values[] = {double(k)};
            sink.AddArray(QStringLiteral("DevDataTrace%1").arg(k), 1, values);
        }
        sink.Add(QStringLiteral("Other"), QStringLiteral("kept"));
    }
    // For sources 0 and 2 behind two old ones, 0 becomes 2 and 2 becomes 3, not 4: new numbers are
    // handed out without gaps, and the count ends at 4.
    for (std::size_t s = 0; s < c.streamSources.size(); ++s) {
        const std::string index = std::to_string(c.expectedSources[s]);
        EXPECT_EQ(attributes.GetString("DevDataName" + index), QStringLiteral("new %1").arg(c.streamSources[s]))
            << c.name;
        EXPECT_NE(attributes.Get("DevDataTrace" + index), nullptr) << c.name;
    }
    EXPECT_EQ(attributes.GetString("DevDataSources"), c.expectedCount) << c.name;
    EXPECT_EQ(attributes.GetString("Other"), QStringLiteral("kept"));
}

INSTANTIATE_TEST_SUITE_P(
    Sinks, Renumbering,
    ::testing::Values(RenumberCase{"behind two sources", 2, {0, 1}, {2, 3}, QStringLiteral("4")},
                      RenumberCase{"a gap closed", 2, {0, 2}, {2, 3}, QStringLiteral("4")},
                      RenumberCase{"into an empty buffer", 0, {0, 1}, {0, 1}, QStringLiteral("2")},
                      RenumberCase{"no device data", 0, {}, {}, QString()}));

// Traces appear in two ways: as device data in the buffer of an image, and as a buffer of their
// own with one frame per trace. Their different lengths, 10 and 4 points, make the padding
// visible.
TEST(StreamSetReader, TracesBufferAndTraceDeviceData)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("traces")));
    set.addFrameStream(2, 2, 1);
    std::vector<std::pair<double, double>> long_(10);
    std::vector<std::pair<double, double>> short_(4);
    // The first number of a point is its time and the second its value. All of them are exact as
    // float, so they can be compared for equality later.
    for (int k = 0; k < 10; ++k)
        long_[std::size_t(k)] = {0.5 * k, 100.0 + k};
    for (int k = 0; k < 4; ++k)
        short_[std::size_t(k)] = {2.0 * k, -1.0 - k};
    // The first scale is for the time and the second for the value; they come back as the X and
    // intensity scales of the trace's frame.
    SideStreamFixtures::TraceEntry first{0, "channel 1", {"1", "0", "s", "time"}, {"1", "0", "V", "volts"}};
    SideStreamFixtures::TraceEntry second{1, "channel 2", {}, {}};
    using SideStreamFixtures::AttrText;
    set.addAttributes(-1, {{{AttrText, "DevDataName0", "pressure"}, {AttrText, "DevDataName1", "speed"},
                            {AttrText, "DevDataSources", "2"}}});
    set.addTraces({first, second}, {long_, short_}, {{0, 2, 5}});
    const StreamSetReader reader(set.save());
    ASSERT_TRUE(reader.HasFullTraces());
    EXPECT_EQ(reader.loadTraces().size(), 2u);

    // The traces' device signals go behind the two sources of the attribute stream.
    const std::unique_ptr<BufferApi::I_Buffer> image = reader.LoadBuffer(0);
    BufferApi::C_BufferAttributes attributes(image.get());
    // Two sources from the attribute stream and two traces. The attributes have to be in the
    // buffer before the traces, or channel 1 would not get number 2.
    EXPECT_EQ(attributes.GetString("DevDataSources"), QStringLiteral("4"));
    EXPECT_EQ(attributes.GetString("DevDataName1"), QStringLiteral("speed"));
    EXPECT_EQ(attributes.GetString("DevDataName2"), QStringLiteral("channel 1"));
    EXPECT_EQ(attributes.GetString("DevDataName3"), QStringLiteral("channel 2"));

    const std::unique_ptr<BufferApi::I_Buffer> traces = reader.LoadFullTracesBuffer();
    ASSERT_EQ(traces->GetNumberOfFrames(), 2u);
    for (unsigned f = 0; f < 2; ++f) {
        const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(traces->GetFrame(f));
        // The longest trace sets the width of every frame. Row 0 holds the values and row 1 the
        // times.
        ASSERT_EQ(frame->GetSizeX(), 10u);
        ASSERT_EQ(frame->GetSizeY(), 2u);
        ASSERT_EQ(frame->GetDataType(), BufferApi::DT_FLOAT);
        const auto& points = f == 0 ? long_ : short_;
        for (unsigned x = 0; x < 10; ++x) {
            const bool inside = x < points.size();
            // The short trace ends at x = 3 with value -4 and time 6; from x = 4 on both rows are
            // zero. A zero alone therefore does not mark the end, since the first time is 0 as
            // well.
            EXPECT_EQ(PixelAt<float>(*frame, x, 0), inside ? float(points[x].second) : 0.0f) << f << " " << x;
            EXPECT_EQ(PixelAt<float>(*frame, x, 1), inside ? float(points[x].first) : 0.0f) << f << " " << x;
        }
    }
    EXPECT_EQ(traces->GetFrame(0)->GetScaleX(), Mv::LinearScale(1, 0, QStringLiteral("s"), QStringLiteral("time")));
    EXPECT_EQ(traces->GetFrame(0)->GetScaleI(), Mv::LinearScale(1, 0, QStringLiteral("V"), QStringLiteral("volts")));

    Builder none(folder.Path(QStringLiteral("none")));
    none.addFrameStream(2, 2, 1);
    const StreamSetReader without(none.save());
    // A set without traces opens normally, and only asking for their buffer fails. HasFullTraces
    // lets a caller find out beforehand.
    EXPECT_EQ(MessageOf([&] { without.LoadFullTracesBuffer(); }), QStringLiteral("No traces available."));
}

} // namespace

} // namespace stream_set_reader_test_file
