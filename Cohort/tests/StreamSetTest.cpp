// The stream set over folders built from the layout tables and over recordings of the recording
// writer: load attributes, parameters written back, typed data objects, the set-info flags, the
// repair of broken side streams and the repair driver with a dialog that records its calls.
#include "RecordingTestSupport.h"
#include "SideStreamTestSupport.h"
#include "StreamSetTestSupport.h"

#include "Cohort/AdditionalSettings.h"
#include "Cohort/BufferStreamWriter.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/RepairCorruptStreamSet.h"
#include "Cohort/SetTools.h"
#include "Cohort/StreamSet.h"
#include "Cohort/StreamSetReader.h"

#include "Keel/FeatureFlags.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Keel/tests/StoreTestSupport.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/Mask.h"

#include <QSize>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace stream_set_test_file {

namespace {

using namespace StreamSetFolders;
using SetApi::AdditionalSettings;
using SetApi::RepairCorruptStreamSet;
using SetApi::RepairCorruptStreamSetState;
using SetApi::Private::StreamSet;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;
using SideStreamTest::ReadBytes;
using StreamSetTest::FakeRepairDialog;

// Takes a set path with or without the ".set" suffix. The result is held as a shared pointer
// because the repair driver takes its set that way.
std::shared_ptr<StreamSet> OpenSet(const QString& path)
{
    return std::shared_ptr<StreamSet>(StreamSet::Open(path));
}

// Five images of one 4 x 2 camera are enough to tell counts from indices: the size is 5, the last
// index is 4. The folder is named "Speed=20_run" because the loaded buffers must carry the value
// found in the path, "20", under the name "Speed".
TEST(StreamSet, LoadedBuffersAndAttributes)
{
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("Speed=20_run")));
    builder.addFrameStream(4, 2, 5);
    const QString index = builder.save();
    // The suffix is only a way of naming the set: GetPath answers with the bare folder, which is
    // also what the buffers get as "LoadSet".
    const std::shared_ptr<StreamSet> set = OpenSet(builder.path() + QStringLiteral(".set"));
    EXPECT_EQ(set->GetPath(), builder.path());
    EXPECT_EQ(set->GetTitle(), QStringLiteral("Speed=20_run"));
    EXPECT_EQ(set->GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_RECORDING"));
    EXPECT_EQ(int(set->GetSetType()), 4352);
    EXPECT_EQ(set->getSize(), 5u);
    // The starting values differ from the expected 5, 0 and 4, so an output that GetInfo left
    // alone would fail the comparison.
    unsigned count = 0, first = 9, last = 0;
    set->GetInfo(count, first, last);
    EXPECT_EQ((std::vector<unsigned>{count, first, last}), (std::vector<unsigned>{5, 0, 4}));

    const std::unique_ptr<BufferApi::I_Buffer> buffer = set->LoadBuffer(3);
    BufferApi::C_BufferAttributes attributes(buffer.get());
    EXPECT_EQ(attributes.GetString("_Date"), QStringLiteral("---"));
    EXPECT_EQ(attributes.GetString("_Time"), QStringLiteral("---"));
    // "LoadSetIndex" counts from 1 while LoadBuffer counts from 0: image 3 carries "4".
    // GetAttributes follows the same rule below, where image 4 carries "5".
    EXPECT_EQ(attributes.GetString("LoadSetIndex"), QStringLiteral("4"));
    EXPECT_EQ(attributes.GetString("LoadSetType"), QStringLiteral("SET_TYPE_ID_RECORDING"));
    EXPECT_EQ(attributes.GetString("LoadSet"), builder.path());
    EXPECT_EQ(attributes.GetString("ExpPathValue_Speed"), QStringLiteral("20"));
    // The first index past the end is refused, not clamped. With 5 images the valid indices are 0
    // to 4, and the message gives both numbers and the index file of the set.
    EXPECT_EQ(MessageOf([&] { set->LoadBuffer(5); }), QStringLiteral("Invalid image index: 5 >= 5\n") + index);

    const DataObjects::GlobalAndFrameAttributes loaded = set->GetAttributes(4);
    EXPECT_EQ(loaded.getGlobalAttribute(QStringLiteral("LoadSetIndex"))->value.value<QString>(), QStringLiteral("5"));

    // Writing is refused, whatever the way.
    EXPECT_EQ(MessageOf([&] { set->AppendBuffer(buffer.get()); }), QStringLiteral("AppendBuffer"));
    EXPECT_EQ(MessageOf([&] { set->StoreBuffer(buffer.get(), 0); }), QStringLiteral("StoreBuffer"));
    EXPECT_EQ(MessageOf([&] { set->removeItem(0); }), QStringLiteral("removeItem"));
    EXPECT_EQ(MessageOf([] {
                  SetApi::Private::CreateStreamSet(QStringLiteral("/x"), QStringLiteral("t"),
                                                   SetApi::I_Set::SET_TYPE_IMAGE_RECORDING);
              }),
              QStringLiteral("Not possible to create recording set."));
}

// A title stored in the index goes before the folder name. The test above covers the other case,
// where no title is given and the folder name serves as title.
TEST(StreamSet, TitleFactoryAndCast)
{
    Folder folder;
    Builder titled(folder.Path(QStringLiteral("titled")), QStringLiteral("My run"));
    titled.addFrameStream(2, 2, 1);
    titled.save();
    EXPECT_EQ(OpenSet(titled.path())->GetTitle(), QStringLiteral("My run"));

    // The factory opens a ".set" file that names the stream-set identifier.
    ImsFixtures::WriteFile(titled.path() + QStringLiteral(".set"), "SetType = 4352;\nSetIdentifier = \"StreamSet\";\n");
    // The factory is one shared instance, so this switch outlasts the test. Each test here that
    // opens through the factory sets it for itself and does not rely on the order of the tests.
    SetApi::C_SetFactory::Instance().EnableCache(false);
    const std::shared_ptr<SetApi::I_Set> opened = SetApi::C_SetFactory::Instance().Open(titled.path(), false);
    ASSERT_TRUE(opened->IsOpen());
    EXPECT_EQ(opened->GetPath(), titled.path());
    // The factory hands out the general set interface; the cast gives access to the stream set's
    // own members, here on the same one-image set.
    EXPECT_EQ(SetApi::Private::CastToStreamSet(opened)->getSize(), 1u);
    // A null set ends in an error and not in a null result. The message has "<empty set>" where a
    // set would be named.
    EXPECT_EQ(MessageOf([] { SetApi::Private::CastToStreamSet(nullptr); }),
              QStringLiteral("CastToStreamSet failed for <empty set>"));
}

// Camera 0 records 6 x 4 pixels and camera 1 records 3 x 3, so only frame 1 can show a difference
// between its own size and that of the buffer.
TEST(StreamSet, DataObjectsOfFramesOfTwoSizes)
{
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("objects")));
    builder.addFrameStream(6, 4, 2);
    builder.addFrameStream(3, 3, 2);
    builder.save();
    Service::FeatureFlags& flags = Service::FeatureFlags::instance();
    // The flags are shared by the whole process. The value found here is put back at the end so
    // that later tests see the setting they started with.
    const bool before = flags.isValid(SetApi::DifferentFrameSizesFlag);
    // Frames keep their own sizes only while the flag is on; otherwise they take the buffer's.
    for (const bool ownSizes : {false, true}) {
        flags.setFlag(SetApi::DifferentFrameSizesFlag, ownSizes, false);
        // The set is opened anew in each pass, after the flag was set, so nothing opened or loaded
        // under the other setting is carried over.
        const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
        const std::unique_ptr<DataObjects::Variant> object = set->load(1u);
        // The pointer only looks into the loaded object and is null if that holds another pixel
        // type. The object must stay alive as long as its frames are read.
        const auto* buffer = dynamic_cast<const DataObjects::ImageBuffer<unsigned short>*>(object.get());
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(buffer->getFrameCount(), 2u);
        for (unsigned f = 0; f < 2; ++f) {
            const DataObjects::Image<unsigned short>& image = buffer->getFrame(f).getPlane(0);
            // The condition groups as (f == 1 && ownSizes) ? 3 : 6. Frame 0 is 6 x 4 in both
            // passes; frame 1 is 3 x 3 with the flag on and 6 x 4 with it off.
            EXPECT_EQ(image.GetWidth(), f == 1 && ownSizes ? 3u : 6u) << ownSizes;
            EXPECT_EQ(image.GetHeight(), f == 1 && ownSizes ? 3u : 4u) << ownSizes;
            // Column 2 of row 1 lies inside both 6 x 4 and 3 x 3, and its value must be the same
            // in both passes: a small frame in a larger buffer is placed from the top left, not
            // stretched.
            EXPECT_EQ(image.GetPixel(2, 1), PixelValue(1, f, 2, 1)) << f;
        }
        // The arguments are image, frame and plane, so this is image 0 of the small camera. A
        // single plane has to follow the flag just as the whole data object does.
        const std::unique_ptr<DataObjects::ImageVariant> plane = set->loadPlane(0u, 1u, 0u);
        EXPECT_EQ(plane->GetWidth(), ownSizes ? 3u : 6u);
        EXPECT_EQ(dynamic_cast<DataObjects::Image<unsigned short>&>(*plane).GetPixel(1, 2), PixelValue(0, 1, 1, 2));
    }
    // Puts the shared flag back to the value found at the start.
    flags.setFlag(SetApi::DifferentFrameSizesFlag, before, false);
}

// A mask stream smaller than its camera: the data object's mask has the image's size.
TEST(StreamSet, DataObjectWithASmallerMask)
{
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("masked")));
    builder.addFrameStream(4, 3, 1);
    // The mask belongs to camera 0 and covers 3 x 2 of its 4 x 3 pixels, which leaves column 3 and
    // row 2 without a stored mask value.
    builder.addMaskStream(0, 3, 2, 1);
    builder.save();
    const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
    const std::unique_ptr<DataObjects::Variant> object = set->load(0u);
    // The cast to a reference throws if the object holds another type. The image is part of the
    // loaded object, so the object has to outlive the reference.
    const auto& image = dynamic_cast<const DataObjects::ImageBuffer<unsigned short>&>(*object).getFrame(0).getPlane(0);
    ASSERT_EQ(image.GetWidth(), 4u);
    // Inside 3 x 2 the validity is the stored mask value. Outside it the pixel is invalid: (3, 0)
    // and (0, 2) must answer false whatever the mask stream holds.
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(image.GetMask().IsValid(x, y), x < 3 && y < 2 && MaskValue(0, x, y)) << x << "," << y;
}

// Leaves the heap's free memory holding a pattern while it lives, so that memory handed out again
// without being filled would show it. A block kept behind the freed ones keeps them from going
// back to the system.
class PatternedHeap
{
public:
    // All blocks are allocated before the first one is freed, so each size gets memory of its own.
    // Freeing them one by one inside the loop could fill the same piece of memory again and again
    // and leave the rest without the pattern.
    PatternedHeap()
    {
        std::vector<void*> blocks;
        // The sizes run from 1024 to 65536 bytes in steps of 512, which makes 127 blocks. A 64 x
        // 64 plane takes 4096 bytes as bytes and 8192 as words, so both lie well inside the range.
        for (std::size_t size = 1024; size <= 64 * 1024; size += 512) {
            blocks.push_back(std::malloc(size));
            // A word pixel taken from such memory without being filled reads 0xABAB, which is not
            // 0 and so is counted by NonzeroPixels.
            std::memset(blocks.back(), 0xAB, size);
        }
        // This has to be allocated after the pattern blocks and before they are freed. Allocated
        // later, it could be given a piece of the freed memory and would no longer lie behind the
        // blocks.
        m_guard = std::malloc(64);
        for (void* block : blocks)
            std::free(block);
    }
    // The guard has one owner. A copied object would free the same pointer a second time.
    PatternedHeap(const PatternedHeap&) = delete;
    PatternedHeap& operator=(const PatternedHeap&) = delete;
    // From here on the freed blocks may go back to the system, so a load that is to meet the
    // pattern must run while the object is alive.
    ~PatternedHeap() { std::free(m_guard); }

private:
    // Owned: allocated in the constructor and freed in the destructor. Its content is never used,
    // only its place in the heap matters.
    void* m_guard;
};

// Reads exactly count pixels in a row, so the caller must pass a plane whose rows follow each
// other without gaps and that holds at least that many.
std::size_t NonzeroPixels(const unsigned short* pixels, std::size_t count)
{
    return std::size_t(std::count_if(pixels, pixels + count, [](unsigned short pixel) { return pixel != 0; }));
}

// Goes through GetPixel for each position, so unlike the overload for raw pointers it does not
// depend on how the image lays out its rows.
std::size_t NonzeroPixels(const DataObjects::Image<unsigned short>& image)
{
    std::size_t nonzero = 0;
    // The comparison adds 1 for each pixel that is not 0 and nothing for the others.
    for (unsigned y = 0; y < image.GetHeight(); ++y)
        for (unsigned x = 0; x < image.GetWidth(); ++x)
            nonzero += image.GetPixel(x, y) != 0;
    return nonzero;
}

// Stored blocks of 0, 8 and all but one of the 64 x 64 pixels, in a word camera, a byte camera and
// a word camera behind a transformer, read after the heap was filled with a pattern: buffers, data
// objects and planes hold the stored pixels (none of them 0) and zeros for the rest.
TEST(StreamSet, ShortStoredFramesLoadWithZerosOnEveryRoad)
{
    constexpr unsigned Side = 64;
    constexpr std::size_t Pixels = Side * Side;
    // Pixel counts, not bytes, and one per image: image 0 stores nothing, image 1 stores 8 pixels
    // and image 2 stores 4095 of 4096. Every camera stores the same count for the same image.
    const std::size_t counts[] = {0, 8, Pixels - 1};
    struct Camera
    {
        ImsFixtures::Header header;
        // Bytes of one stored pixel. It has to agree with the header beside it, since the length
        // of the stored block is worked out from it.
        std::size_t bytes;
    };
    const Camera cameras[] = {{ImsFixtures::WordHeader(Side, Side), 2},
                              {ImsFixtures::ByteHeader(Side, Side), 1},
                              {ImsFixtures::WordHeader(Side, Side), 2}};
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("short")));
    for (unsigned c = 0; c < 3; ++c) {
        std::vector<QByteArray> frames;
        for (const std::size_t n : counts) {
            // The 8 pixels of image 1 make a block of 16 bytes in a word camera and of 8 bytes in
            // the byte camera.
            QByteArray block(qsizetype(n * cameras[c].bytes), '\0');
            // The bytes run from 1 to 251 and start over: byte 250 is 251 and byte 251 is 1 again.
            // As no byte is 0, no stored pixel is 0 in either width, and the number of nonzero
            // pixels equals the number of stored ones.
            for (qsizetype b = 0; b < block.size(); ++b)
                block[b] = char(1 + b % 251);
            frames.push_back(block);
        }
        // File prefixes count from 1 and frame links from 0: "Camera3" is linked to frame 2.
        const QString prefix = QStringLiteral("Camera%1").arg(c + 1);
        ImsFixtures::WriteStream(builder.file(prefix), cameras[c].header, frames);
        builder.addReader(QStringLiteral("Images_16bit_8Bit"), FrameReaderType, prefix, SetApi::createFrameLink(c));
    }
    // The transformer is linked to frame 2, the third camera. A rotation moves the pixels without
    // changing how many are nonzero, and the square frame keeps its size, so the expected counts
    // hold for this camera too.
    builder.index().append(SetApi::TransformerInfo(QStringLiteral("Clockwise rotation by 90"),
                                                   QStringLiteral("rotate-cw-90"), QVersionNumber(10, 2),
                                                   QStringLiteral("Transformer1"), SetApi::createFrameLink(2)));
    builder.save();
    const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
    // Blocks shorter than the frame are no corruption: each camera still has its three images, and
    // so has the set.
    EXPECT_FALSE(set->IsCorrupt());
    ASSERT_EQ(set->getSize(), 3u);
    for (unsigned image = 0; image < 3; ++image) {
        SCOPED_TRACE(testing::Message() << counts[image] << " pixels stored");
        std::unique_ptr<BufferApi::I_Buffer> buffer;
        std::unique_ptr<DataObjects::Variant> object;
        std::vector<std::unique_ptr<DataObjects::ImageVariant>> planes;
        {
            // The pattern is laid directly before the load and in a scope of its own. The result
            // is declared outside, since it is checked after the heap object is gone.
            const PatternedHeap heap;
            buffer = set->LoadBuffer(image);
        }
        {
            const PatternedHeap heap;
            object = set->load(image);
        }
        // The heap is patterned again for each plane, because the loads before it have already
        // used up or overwritten some of the patterned memory.
        for (unsigned frame = 0; frame < 3; ++frame) {
            const PatternedHeap heap;
            planes.push_back(set->loadPlane(image, frame, 0u));
        }
        const auto* images = dynamic_cast<const DataObjects::ImageBuffer<unsigned short>*>(object.get());
        ASSERT_NE(images, nullptr);
        for (unsigned frame = 0; frame < 3; ++frame) {
            // The frame belongs to the buffer and is only borrowed here. The cast gives null if
            // the frame is no image, which the next check catches before the pixels are read.
            const auto* loaded = dynamic_cast<const BufferApi::I_FrameImage*>(buffer->GetFrame(frame));
            ASSERT_NE(loaded, nullptr);
            // All 4096 pixels of the plane are read, so both sides are covered: a lost stored
            // pixel lowers the count and an unfilled one raises it. The byte camera's pixels are
            // read as words too, as the buffer holds them in that form.
            EXPECT_EQ(NonzeroPixels(static_cast<const unsigned short*>(loaded->GetImagePlaneData(0)), Pixels),
                      counts[image])
                << "LoadBuffer, frame " << frame;
            EXPECT_EQ(NonzeroPixels(images->getFrame(frame).getPlane(0)), counts[image]) << "load, frame " << frame;
            EXPECT_EQ(NonzeroPixels(dynamic_cast<const DataObjects::Image<unsigned short>&>(*planes[frame])),
                      counts[image])
                << "loadPlane, frame " << frame;
        }
    }
}

TEST(StreamSet, ParametersAreWrittenBackAtOnce)
{
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("params")));
    builder.addFrameStream(2, 2, 1);
    builder.save();
    // The file has to exist before the set is opened, since the mapping it names is checked right
    // after opening.
    ImsFixtures::WriteFile(builder.path() + QStringLiteral(".set"), "SetType = 4352;\nSetStart = 1;\nSetInc = 1;\nSetEnd = 1;\n");
    const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
    // The source index is start + (index - 1) * increment with an index that counts from 1: 1 + 0
    // * 1 is 1.
    EXPECT_EQ(set->GetSourceIndex(1), 1u);
    set->SetSourceMapping(2, 3, 9);
    // The file is read straight after the call, with the set still open and no separate save,
    // which is what shows that the change is written at once.
    const QByteArray written = ReadBytes(builder.path() + QStringLiteral(".set"));
    EXPECT_TRUE(written.contains("SetStart = 2;")) << written.toStdString();
    EXPECT_TRUE(written.contains("SetInc = 3;")) << written.toStdString();
    EXPECT_TRUE(written.contains("SetEnd = 9;")) << written.toStdString();
    // Index 0 lies before the first image: 2 + (0 - 1) * 3 is -1, which wraps around in unsigned
    // arithmetic. The result is neither clamped nor refused.
    EXPECT_EQ(set->GetSourceIndex(0), 2u - 3u);
    // Setting a value does not create a parameter. A name the set does not know is refused until
    // AddIntParameter adds it, which starts it at 0 and writes the file as well.
    EXPECT_FALSE(set->SetParameter("Unknown", 4));
    set->AddIntParameter("Unknown");
    EXPECT_TRUE(ReadBytes(builder.path() + QStringLiteral(".set")).contains("Unknown = 0;"));

    // A ".set" file that cannot be written is reported.
    QFile::remove(builder.path() + QStringLiteral(".set"));
    // A folder of the same name stands where the file should go, so opening it for writing fails
    // on any account, even one that may write everywhere.
    QDir().mkpath(builder.path() + QStringLiteral(".set"));
    // The name is known this time, so the false comes from the failed write and not from the
    // lookup.
    EXPECT_FALSE(set->SetParameter("SetStart", 5));
    EXPECT_FALSE(set->WriteSetFile());
}

// Cameras that recorded different numbers of images: no repair makes the set sound, so none changes
// anything; the set reads the images that every camera holds.
TEST(StreamSet, CamerasOfDifferentImageCountsAreLeftAsTheyAre)
{
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("short")));
    builder.addFrameStream(2, 2, 100);
    builder.addFrameStream(2, 2, 98);
    const QString index = builder.save();
    const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
    // The smaller of 100 and 98: an image counts only if every camera holds it.
    EXPECT_EQ(set->getSize(), 98u);
    // Asking is what records the finding in the set info, so this line must come before the one
    // that reads the set info.
    EXPECT_TRUE(set->IsCorrupt());
    EXPECT_TRUE(AdditionalSettings::readSetInfo(builder.path()).corrupt);
    EXPECT_FALSE(set->HasBeenRepaired());
    const QByteArray saved = ReadBytes(index);
    // A direct call, without the driver. It changes nothing here, but it counts as an attempt,
    // which is why the driver below returns at once and does not even show the problems.
    set->Repair();
    EXPECT_EQ(ReadBytes(index), saved);
    EXPECT_FALSE(set->HasBeenRepaired());
    EXPECT_TRUE(set->IsCorrupt());
    EXPECT_EQ(set->getSize(), 98u);
    // A repair that could do nothing must not leave a mark in the set info that claims otherwise.
    EXPECT_FALSE(AdditionalSettings::readSetInfo(builder.path()).repaired);

    // A set once asked and still corrupt stays unrepaired.
    FakeRepairDialog dialog;
    EXPECT_EQ(RepairCorruptStreamSet(set, dialog), RepairCorruptStreamSetState::NotRepaired);
    EXPECT_TRUE(dialog.calls.isEmpty());
}

// A recording of four cameras whose third camera holds one image less than the others, as a
// recording cut off between the frames of an image leaves it: the set opened through the factory
// is corrupt and says so in its set info, and its size is the number of images every camera holds.
TEST(StreamSet, FailedCameraOfFourIsCorrupt)
{
    // Since the third camera loses one entry, the expected size is one less than the number of
    // stored images: 1 stored gives 0 and 2 stored give 1. Size 0 has a message of its own because
    // nothing is left to read.
    struct Case
    {
        const char* name;
        unsigned storedImages;
        unsigned size;
        const char* problem;
    };
    const Case cases[] = {
        {"first image missing", 1, 0,
         "Corrupt images: The first image of the recording is missing. This can't be repaired."},
        {"second image missing", 2, 1,
         "Corrupt images: At least one image of the recording is missing. The number of available images is "
         "reduced to the minimum of 1 from 2 recorded images."},
    };
    // One size per camera. The third one, 100 x 100, is the camera that loses its last entry
    // below.
    const std::vector<QSize> sizes = {QSize(4, 2), QSize(4, 2), QSize(100, 100), QSize(4, 2)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const QString path = folder.Path(QStringLiteral("four"));
        {
            // The block ends the writer's life before the table of contents is cut, so the writer
            // cannot write to the files after that.
            SetApi::BufferStreamWriter writer(path, SetApi::I_Set::SET_TYPE_IMAGE_RECORDING, 0);
            for (unsigned image = 0; image < c.storedImages; ++image) {
                DataObjects::RecordedImage recorded;
                // One recorded image takes a frame from each of the four cameras, appended in
                // camera order.
                for (unsigned frame = 0; frame < 4; ++frame)
                    recorded.append(RecordingTest::Raw16Frame(frame, sizes[frame]));
                writer.Store(recorded);
            }
        }
        // The third camera's last entry goes.
        QFile toc(path + QStringLiteral("/Frame2-0.ims"));
        ASSERT_TRUE(toc.resize(toc.size() - 20));

        SetApi::C_SetFactory::Instance().EnableCache(false);
        const std::shared_ptr<SetApi::I_Set> opened = SetApi::C_SetFactory::Instance().Open(path, false);
        ASSERT_TRUE(opened->IsOpen());
        EXPECT_EQ(opened->GetPath(), path);
        const std::shared_ptr<StreamSet> set = SetApi::Private::CastToStreamSet(opened);
        // Opening alone does not write the finding. The flag in the set info turns true only once
        // IsCorrupt has been asked, which the next two lines show.
        EXPECT_FALSE(AdditionalSettings::readSetInfo(path).corrupt);
        EXPECT_TRUE(set->IsCorrupt());
        EXPECT_TRUE(AdditionalSettings::readSetInfo(path).corrupt);
        EXPECT_EQ(set->getSize(), c.size);
        if (c.size > 0) {
            // Frame 3 comes after the damaged camera and must still be read from its own stream.
            // In a row of 4 pixels, pixel (1, 1) has the index 1 * 4 + 1 = 5 in the list of
            // expected values.
            const std::unique_ptr<DataObjects::ImageVariant> plane = set->loadPlane(0u, 3u, 0u);
            EXPECT_EQ(dynamic_cast<DataObjects::Image<unsigned short>&>(*plane).GetPixel(1, 1),
                      RecordingTest::FramePixels(3, sizes[3])[5]);
        }
        FakeRepairDialog dialog(false);
        EXPECT_EQ(RepairCorruptStreamSet(set, dialog), RepairCorruptStreamSetState::NotRepaired);
        // Two problems are expected: what the whole set lacks, then the one camera that is short,
        // with 0 of 1 or 1 of 2 images. The three complete cameras are not mentioned.
        EXPECT_EQ(dialog.problems, (QStringList{QString::fromLatin1(c.problem),
                                                QStringLiteral("Corrupt images: The camera stream 'Frame2' holds %1 of "
                                                               "the %2 recorded images.")
                                                    .arg(c.storedImages - 1)
                                                    .arg(c.storedImages)}));
        EXPECT_EQ(dialog.calls.last(), QStringLiteral("ReportNotRepairable %1").arg(path));
    }
}

// The image count of an IMS header that differs from the images of its table of contents makes the
// stream inconsistent: the set is corrupt and reads no more images than both promise. A repair lets
// the entries count, keeping every image they hold and the side streams of those images, and the
// set opens as sound from then on.
TEST(RepairCorruptStreamSet, AnImageCountThatTheEntriesDoNotHoldIsRepairedInTheHeader)
{
    // The readable count is the smaller of the header's count and the entries, except that a
    // header count of 0 makes no promise and leaves the entries to decide. A null problem marks a
    // case in which the set is sound.
    struct Case
    {
        const char* name;
        std::uint32_t headerCount;
        unsigned entries;
        unsigned readable;
        const char* problem;
    };
    const Case cases[] = {
        {"the header says 10, the entries hold 3", 10, 3, 3,
         "Corrupt images: The header of the camera stream 'Camera1' counts 10 images, its table of contents holds 3."},
        {"the header says 5, the entries hold 7", 5, 7, 5,
         "Corrupt images: The header of the camera stream 'Camera1' counts 5 images, its table of contents holds 7."},
        {"the header says what the entries hold", 5, 5, 5, nullptr},
        {"the header says 0: the entries count", 0, 5, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        Builder builder(folder.Path(QStringLiteral("run")));
        builder.addFrameStream(2, 2, c.entries);
        // Each image gets its own index as the text of "Run", so that after the repair the
        // attribute shows whether an image still has the block that belongs to it.
        std::vector<std::vector<SideStreamFixtures::AttrItem>> blocks;
        for (unsigned image = 0; image < c.entries; ++image)
            blocks.push_back({{SideStreamFixtures::AttrText, "Run", QByteArray::number(image)}});
        builder.addAttributes(-1, blocks);
        builder.save();
        // The image count of the header: the unsigned 32-bit field at offset 4 of the table of contents.
        const QString tocPath = builder.file(QStringLiteral("Camera1-0.ims"));
        QByteArray toc = ReadBytes(tocPath);
        // The value is an unsigned 32-bit number, so exactly the four bytes from offset 4 to 7 are
        // replaced and the rest of the header stays valid.
        qToLittleEndian(c.headerCount, toc.data() + 4);
        ImsFixtures::WriteFile(tocPath, toc);
        // The repair rewrites this file. A mode set on purpose shows below whether the new content
        // kept the permissions of the old file.
        StoreTest::SetMode(tocPath, 0640);

        const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
        EXPECT_EQ(set->IsCorrupt(), c.problem != nullptr);
        // Before the repair the smaller number holds: 10 against 3 gives 3, and 5 against 7 gives
        // 5.
        EXPECT_EQ(set->getSize(), c.readable);
        // In the second case the attributes hold 7 blocks while only 5 images can be read. More
        // blocks than readable images must not count as broken attributes, or the repair would
        // drop them.
        EXPECT_FALSE(set->GetCorruptionStates().globalAttributesCorrupt);
        FakeRepairDialog dialog(true);
        const RepairCorruptStreamSetState state = RepairCorruptStreamSet(set, dialog);
        // A sound set is left alone down to the last byte, so a header that already agrees with
        // its entries is not turned into one with the count 0.
        if (!c.problem) {
            EXPECT_EQ(state, RepairCorruptStreamSetState::NotCorrupt);
            EXPECT_EQ(ReadBytes(tocPath), toc);
            continue;
        }
        // The number offered to the user is that of the entries, not of the images readable so
        // far: with 5 in the header and 7 entries, the repair promises 7.
        EXPECT_EQ(dialog.problems,
                  (QStringList{QString::fromLatin1(c.problem),
                               QStringLiteral("Corrupt images: Repairing keeps the %1 whole images of the recording.")
                                   .arg(c.entries)}));
        EXPECT_EQ(state, RepairCorruptStreamSetState::Resolved);
        EXPECT_FALSE(set->IsCorrupt());
        // The open set has taken over the repaired state without being opened again; in the second
        // case its size grows from 5 to 7.
        EXPECT_EQ(set->getSize(), c.entries);
        EXPECT_TRUE(QFile::exists(builder.file(QStringLiteral("MetaData1.attr"))));

        // The header lets the entries count, and they stay as they were.
        QByteArray expected = toc;
        // Only the count field may differ from the file before the repair. The value 0 is the one
        // that the last case above shows to mean that the entries count.
        qToLittleEndian(std::uint32_t(0), expected.data() + 4);
        EXPECT_EQ(ReadBytes(tocPath), expected);
        EXPECT_EQ(StoreTest::ModeOf(tocPath), 0640);
        EXPECT_EQ(StoreTest::PartsIn(builder.path()), QStringList());
        // A second set reads everything from disk, so this checks what the repair stored and not
        // what the first set keeps in memory.
        const std::shared_ptr<StreamSet> reopened = OpenSet(builder.path());
        EXPECT_FALSE(reopened->IsCorrupt());
        EXPECT_EQ(reopened->getSize(), c.entries);
        EXPECT_TRUE(reopened->HasBeenRepaired());
        // The last image is the telling one: of 7 entries it is image 6, which could not be read
        // before the repair, and its attribute must be "6".
        const DataObjects::GlobalAndFrameAttributes last = reopened->GetAttributes(c.entries - 1);
        EXPECT_EQ(last.getGlobalAttribute(QStringLiteral("Run"))->value.value<QString>(),
                  QString::number(c.entries - 1));
    }
}

TEST(RepairCorruptStreamSet, CorruptScalesAreDroppedWithTheirFiles)
{
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("scales")));
    builder.addFrameStream(2, 2, 3);
    builder.addFrameStream(2, 2, 3);
    using SideStreamFixtures::AttrText;
    builder.addAttributes(-1, {{{AttrText, "Run", "1"}}, {{AttrText, "Run", "2"}}, {{AttrText, "Run", "3"}}});
    // Cut off in the middle of a tag, the text is no well-formed XML, so the scale reader cannot
    // read it.
    ImsFixtures::WriteFile(builder.file(QStringLiteral("CameraScale1.scales")), "<ScalesList><broken");
    // A file of the same name beside the set's folder. It has to survive, since a repair deletes
    // files inside the set's own folder only.
    ImsFixtures::WriteFile(folder.Path(QStringLiteral("CameraScale1.scales")), "outside");
    builder.addReader(QStringLiteral("ScaleReaderV1"), ScaleReaderType, QStringLiteral("CameraScale1"),
                      SetApi::createFrameLink(0));
    const QString index = builder.save();
    const std::shared_ptr<StreamSet> set = OpenSet(builder.path());

    FakeRepairDialog dialog(true);
    EXPECT_EQ(RepairCorruptStreamSet(set, dialog), RepairCorruptStreamSetState::Resolved);
    // After a repair that worked, the dialog hears nothing more: there are no report calls behind
    // the question.
    EXPECT_EQ(dialog.calls, (QStringList{QStringLiteral("ShowProblems"), QStringLiteral("AskForRepair")}));
    EXPECT_EQ(dialog.problems,
              QStringList{QStringLiteral("Corrupt scales: Repairing would remove all scales from the data.")});
    // The text ends with a comma and no space, while the entry for attributes in the next test
    // ends with a comma and a space. The same text is stored in the index, so a change of its form
    // shows in both places.
    EXPECT_EQ(set->GetDetailsOfRepair(), QStringLiteral("scales,"));
    EXPECT_FALSE(QFile::exists(builder.file(QStringLiteral("CameraScale1.scales"))));
    EXPECT_TRUE(QFile::exists(builder.file(QStringLiteral("Camera1-0.ims"))));
    EXPECT_TRUE(QFile::exists(builder.file(QStringLiteral("MetaData1.attr"))));
    EXPECT_TRUE(QFile::exists(folder.Path(QStringLiteral("CameraScale1.scales"))));
    const SetApi::StreamSetIndex repaired = SetApi::StreamSetIndex::load(index);
    // Of four streams, two cameras, the attributes and the scales, three remain. The loop below
    // makes sure that the scales are the one that went.
    ASSERT_EQ(repaired.size(), 3u);
    for (const SetApi::ReaderInfo& reader : repaired)
        EXPECT_NE(reader.type, ScaleReaderType);
    EXPECT_EQ(repaired.repairDetails(), QStringLiteral("scales,"));
    // The finding stored earlier has to be replaced as well: the set info now says repaired and no
    // longer corrupt.
    const AdditionalSettings::AdditionalSetInfo info = AdditionalSettings::readSetInfo(builder.path());
    EXPECT_TRUE(info.repaired);
    EXPECT_FALSE(info.corrupt);
    EXPECT_TRUE(set->HasBeenRepaired());
    // The attributes that were not broken still belong to their images: image 2 has the third
    // block. The temporary buffer lives until the end of the statement, so the pointer into it
    // stays valid for the lookup.
    EXPECT_EQ(BufferApi::C_BufferAttributes(set->LoadBuffer(2).get()).GetString("Run"), QStringLiteral("3"));
}

// The files of a dropped stream are its prefix followed by "-" or ".": Camera1's never take
// Camera10's, and a frame stream is never dropped.
TEST(RepairCorruptStreamSet, PrefixOfAKeptStreamIsNotTaken)
{
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("prefixes")));
    builder.addFrameStream(2, 2, 2);
    builder.addFrameStream(2, 2, 2);
    using SideStreamFixtures::AttrText;
    // An attribute file without a single block, for a set of two images, is what makes this stream
    // corrupt.
    ImsFixtures::WriteFile(builder.file(QStringLiteral("Meta1.attr")), SideStreamFixtures::AttrFile({}));
    // No stream of the index names this file. It goes with "Meta1" only because its name continues
    // the prefix with "-".
    ImsFixtures::WriteFile(builder.file(QStringLiteral("Meta1-extra.xml")), "dropped too");
    ImsFixtures::WriteFile(builder.file(QStringLiteral("Meta10.attr")),
                           SideStreamFixtures::AttrFile({{{AttrText, "Lens", "a"}}, {{AttrText, "Lens", "b"}}}));
    // The name begins with "Meta1" too, but goes on with "x", so a plain comparison of the
    // beginning would wrongly take it.
    ImsFixtures::WriteFile(builder.file(QStringLiteral("Meta1x.attr")), "no stream of the set");
    builder.addReader(QStringLiteral("AttributeReaderV1"), AttributeReaderType, QStringLiteral("Meta1"),
                      SetApi::createFrameLink(0));
    builder.addReader(QStringLiteral("AttributeReaderV1"), AttributeReaderType, QStringLiteral("Meta10"),
                      SetApi::createFrameLink(1));
    builder.save();
    const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
    // The sound stream "Meta10" must not be listed; only the frame that "Meta1" is linked to is.
    ASSERT_EQ(set->GetCorruptionStates().corruptAttributeFrames, std::vector<std::uint32_t>{0});
    // Called directly, the repair asks nobody and drops the broken stream at once.
    set->Repair();
    EXPECT_EQ(set->GetDetailsOfRepair(), QStringLiteral("attributes of frame 0, "));
    EXPECT_FALSE(QFile::exists(builder.file(QStringLiteral("Meta1.attr"))));
    EXPECT_FALSE(QFile::exists(builder.file(QStringLiteral("Meta1-extra.xml"))));
    EXPECT_TRUE(QFile::exists(builder.file(QStringLiteral("Meta10.attr"))));
    EXPECT_TRUE(QFile::exists(builder.file(QStringLiteral("Meta1x.attr"))));
    EXPECT_FALSE(set->IsCorrupt());
    // The kept stream is still read for its own camera: the second block, "b", belongs to image 1
    // of frame 1.
    EXPECT_EQ(BufferApi::C_FrameAttributes(set->LoadBuffer(1)->GetFrame(1)).GetString("Lens"), QStringLiteral("b"));
}

TEST(RepairCorruptStreamSet, FailedSaveDeletesNothing)
{
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("locked")));
    builder.addFrameStream(2, 2, 3);
    ImsFixtures::WriteFile(builder.file(QStringLiteral("CameraScale1.scales")), "<broken");
    builder.addReader(QStringLiteral("ScaleReaderV1"), ScaleReaderType, QStringLiteral("CameraScale1"),
                      SetApi::createFrameLink(0));
    const QString index = builder.save();
    const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
    ASSERT_TRUE(set->IsCorrupt());
    // The index gives way to a folder of its name while the set is open: it cannot be written.
    ASSERT_TRUE(QFile::remove(index));
    // The swap has to come after the set was opened, as opening needs the index to be a readable
    // file.
    ASSERT_TRUE(QDir().mkpath(index));

    FakeRepairDialog dialog(true);
    // The order matters: the index is saved before any file is deleted. In the other order, a
    // failed save would leave an index that names a scale file that is gone.
    EXPECT_EQ(RepairCorruptStreamSet(set, dialog), RepairCorruptStreamSetState::RepairFailed);
    // The report gets the set's path first and then the file that could not be written, here the
    // index.
    EXPECT_EQ(dialog.calls.last(), QStringLiteral("ReportWriteError %1 %2").arg(builder.path(), index));
    EXPECT_TRUE(QFile::exists(builder.file(QStringLiteral("CameraScale1.scales"))));
    EXPECT_TRUE(QFileInfo(index).isDir());
    // The mark in the set info must not be set for a repair that failed.
    EXPECT_FALSE(AdditionalSettings::readSetInfo(builder.path()).repaired);
    // The set reads on as before.
    EXPECT_EQ(set->getSize(), 3u);
}

// A camera stream whose table of contents cannot be rewritten fails the repair before anything
// else changes: the index and the set's reading stay as they were.
TEST(RepairCorruptStreamSet, AStreamThatCannotBeRecountedFailsTheRepair)
{
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("locked")));
    builder.addFrameStream(2, 2, 3);
    const QString index = builder.save();
    const QString toc = builder.file(QStringLiteral("Camera1-0.ims"));
    QByteArray header = ReadBytes(toc);
    // 10 in the header against 3 entries makes the set corrupt in a way that is repaired in the
    // table of contents itself, so the repair has to write that file.
    qToLittleEndian(std::uint32_t(10), header.data() + 4);
    ImsFixtures::WriteFile(toc, header);
    // Taken before the set is opened, so any later change to the index would show, whether it came
    // from opening or from the failed repair.
    const QByteArray indexBefore = ReadBytes(index);
    const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
    ASSERT_TRUE(set->IsCorrupt());
    // The table of contents gives way to a folder of its name while the set is open.
    ASSERT_TRUE(QFile::remove(toc));
    ASSERT_TRUE(QDir().mkpath(toc));

    FakeRepairDialog dialog(true);
    EXPECT_EQ(RepairCorruptStreamSet(set, dialog), RepairCorruptStreamSetState::RepairFailed);
    // The report names the table of contents and not the index, because the repair stopped before
    // it came to the index.
    EXPECT_EQ(dialog.calls.last(), QStringLiteral("ReportWriteError %1 %2").arg(builder.path(), toc));
    EXPECT_EQ(ReadBytes(index), indexBefore);
    EXPECT_TRUE(QFileInfo(toc).isDir());
    EXPECT_EQ(set->getSize(), 3u);
}

// A table of contents that lost entries since the set was opened is not rewritten to hold fewer
// images than the repair found whole: the repair fails with the file named and leaves it as it is.
TEST(RepairCorruptStreamSet, AStreamThatLostEntriesSinceItWasOpenedIsNotRecounted)
{
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("shrunk")));
    builder.addFrameStream(2, 2, 3);
    const QString index = builder.save();
    const QString toc = builder.file(QStringLiteral("Camera1-0.ims"));
    QByteArray bytes = ReadBytes(toc);
    // The wrong count is only there to make a recount necessary. Without it the set would be sound
    // and the repair would never touch the file.
    qToLittleEndian(std::uint32_t(10), bytes.data() + 4);
    ImsFixtures::WriteFile(toc, bytes);
    const QByteArray indexBefore = ReadBytes(index);
    const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
    ASSERT_TRUE(set->IsCorrupt());
    // Takes off one entry of 20 bytes behind the back of the open set, which found 3 whole images
    // while the file now holds 2.
    bytes.chop(20);
    ImsFixtures::WriteFile(toc, bytes);

    FakeRepairDialog dialog(true);
    EXPECT_EQ(RepairCorruptStreamSet(set, dialog), RepairCorruptStreamSetState::RepairFailed);
    EXPECT_EQ(dialog.calls.last(), QStringLiteral("ReportWriteError %1 %2").arg(builder.path(), toc));
    // The shortened file is neither rewritten nor given the count 0; its header still says 10.
    EXPECT_EQ(ReadBytes(toc), bytes);
    EXPECT_EQ(ReadBytes(index), indexBefore);
}

TEST(RepairCorruptStreamSet, DriverOutcomes)
{
    Folder folder;
    FakeRepairDialog notAsked;
    // A null set is a valid argument: there is nothing to repair, and the answer is the same as
    // for a sound set.
    EXPECT_EQ(RepairCorruptStreamSet(nullptr, notAsked), RepairCorruptStreamSetState::NotCorrupt);

    // A reader plug-in that is not registered, on every call.
    Builder plugin(folder.Path(QStringLiteral("plugin")));
    plugin.addFrameStream(2, 2, 2);
    // "X" is the name of a reader that nobody registered. The rest of the entry is ordinary, so
    // the missing reader is the one reason for the outcome.
    plugin.addReader(QStringLiteral("X"), AttributeReaderType, QStringLiteral("MetaData1"),
                     SetApi::createGlobalAttributesLink());
    plugin.save();
    const std::shared_ptr<StreamSet> missing = OpenSet(plugin.path());
    // The second call must report the same again. A missing reader does not count as an attempted
    // repair, unlike the lost index further down, where the second call stays silent.
    for (int call = 0; call < 2; ++call) {
        FakeRepairDialog dialog;
        EXPECT_EQ(RepairCorruptStreamSet(missing, dialog), RepairCorruptStreamSetState::MissingReaderPlugin);
        EXPECT_EQ(dialog.calls, QStringList{QStringLiteral("ReportMissingReaderPlugin %1 X").arg(plugin.path())});
    }

    // A stream of a newer version, on every call, the switches untouched.
    Builder newer(folder.Path(QStringLiteral("newer")));
    newer.addFrameStream(2, 2, 2);
    newer.addFrameStream(2, 2, 2);
    newer.save();
    ImsFixtures::Header version4 = ImsFixtures::WordHeader(2, 2);
    // Only the header of the second camera is given the newer version; one such stream is enough
    // to hold back the whole set from being repaired.
    version4.version = 4;
    ImsFixtures::WriteFile(newer.file(QStringLiteral("Camera2-0.ims")), ImsFixtures::HeaderBytes(version4));
    const std::shared_ptr<StreamSet> tooNew = OpenSet(newer.path());
    for (int call = 0; call < 2; ++call) {
        FakeRepairDialog dialog;
        EXPECT_EQ(RepairCorruptStreamSet(tooNew, dialog), RepairCorruptStreamSetState::NewerVersionRequired);
        ASSERT_EQ(dialog.calls.size(), 1);
        // Only the beginning of the report is compared, up to the path of the set; the text after
        // it is left open.
        EXPECT_TRUE(dialog.calls[0].startsWith(QStringLiteral("ReportVersionConflict %1").arg(newer.path())));
    }
    // This is why the second call above reported again: a version conflict leaves the set as if no
    // repair had been asked for.
    EXPECT_FALSE(tooNew->HasRepairBeenCalledBefore());

    // Without index: stream files left make it unrepairable, none at all resolve it silently.
    const QString lost = folder.Path(QStringLiteral("lost"));
    QDir().mkpath(lost);
    ImsFixtures::WriteFile(lost + QStringLiteral("/Camera1-0.ims"), ImsFixtures::HeaderBytes(ImsFixtures::WordHeader(2, 2)));
    // No answer but a repair changes anything, in the set's folder or beside it.
    const QStringList untouched = FileTest::digest(folder.Path(QString()));
    const std::shared_ptr<StreamSet> lostSet = OpenSet(lost);
    FakeRepairDialog dialog;
    // The camera file shows that there was a recording, but without the index it cannot be
    // rebuilt, so the user is told and nothing is changed.
    EXPECT_EQ(RepairCorruptStreamSet(lostSet, dialog), RepairCorruptStreamSetState::NotRepaired);
    EXPECT_EQ(dialog.problems, QStringList{QStringLiteral("Configuration file corrupt or missing.")});
    EXPECT_EQ(dialog.calls.last(), QStringLiteral("ReportNotRepairable %1").arg(lost));
    // A dialog of its own keeps the calls of the second round apart from those of the first. The
    // outcome is the same, but the user is not told twice.
    FakeRepairDialog again;
    EXPECT_EQ(RepairCorruptStreamSet(lostSet, again), RepairCorruptStreamSetState::NotRepaired);
    EXPECT_TRUE(again.calls.isEmpty());
    EXPECT_EQ(FileTest::digest(folder.Path(QString())), untouched);

    const QString empty = folder.Path(QStringLiteral("empty"));
    QDir().mkpath(empty);
    FakeRepairDialog silent;
    // A new digest is needed because the empty folder was added after the last one was taken.
    const QStringList withEmpty = FileTest::digest(folder.Path(QString()));
    EXPECT_EQ(RepairCorruptStreamSet(OpenSet(empty), silent), RepairCorruptStreamSetState::Resolved);
    EXPECT_TRUE(silent.calls.isEmpty());
    EXPECT_EQ(FileTest::digest(folder.Path(QString())), withEmpty);

    // Broken attributes of two frames beside cameras of different image counts: no repair makes the
    // set sound, so only what the images lack is shown, nothing is offered and the streams stay.
    const auto brokenAttributes = [&](const QString& name, const std::vector<unsigned>& images) {
        Builder broken(folder.Path(name));
        for (const unsigned count : images)
            broken.addFrameStream(2, 2, count);
        // Only frames 0 and 2 get broken attributes, so a message that counted the broken streams
        // instead of naming their frames would say 1 and be noticed.
        for (unsigned frame : {0u, 2u}) {
            const QString prefix = QStringLiteral("Frame%1Attributes").arg(frame);
            ImsFixtures::WriteFile(broken.file(prefix + QStringLiteral(".attr")), SideStreamFixtures::AttrFile({}));
            broken.addReader(QStringLiteral("AttributeReaderV1"), AttributeReaderType, prefix,
                             SetApi::createFrameLink(frame));
        }
        broken.save();
        // The builder is handed back so that the caller can still ask it for the path of the set
        // and of its files.
        return broken;
    };
    const Builder uneven = brokenAttributes(QStringLiteral("uneven"), {100, 98, 98});
    const QStringList withUneven = FileTest::digest(folder.Path(QString()));
    const std::shared_ptr<StreamSet> unrepairable = OpenSet(uneven.path());
    FakeRepairDialog notOffered;
    EXPECT_EQ(RepairCorruptStreamSet(unrepairable, notOffered), RepairCorruptStreamSetState::NotRepaired);
    EXPECT_EQ(FileTest::digest(folder.Path(QString())), withUneven);
    // Camera1 holds all 100 images and is not mentioned. The broken attributes are left out too,
    // since dropping them would not make the set sound.
    EXPECT_EQ(notOffered.problems,
              (QStringList{QStringLiteral("Corrupt images: At least one image of the recording is missing. The number "
                                          "of available images is reduced to the minimum of 98 from 100 recorded images."),
                           QStringLiteral("Corrupt images: The camera stream 'Camera2' holds 98 of the 100 recorded images."),
                           QStringLiteral("Corrupt images: The camera stream 'Camera3' holds 98 of the 100 recorded images.")}));
    // There is no question between the two calls: a repair that cannot succeed is not offered.
    EXPECT_EQ(notOffered.calls, (QStringList{QStringLiteral("ShowProblems"),
                                             QStringLiteral("ReportNotRepairable %1").arg(uneven.path())}));
    EXPECT_TRUE(unrepairable->HasRepairBeenCalledBefore());
    // Even a direct call after the driver leaves the broken attributes in place, as losing them
    // would gain nothing.
    unrepairable->Repair();
    EXPECT_TRUE(QFile::exists(uneven.file(QStringLiteral("Frame0Attributes.attr"))));

    // Broken attributes of two frames, refused by the user.
    const Builder even = brokenAttributes(QStringLiteral("even"), {3, 3, 3});
    const QStringList withEven = FileTest::digest(folder.Path(QString()));
    const std::shared_ptr<StreamSet> refused = OpenSet(even.path());
    FakeRepairDialog no(false);
    EXPECT_EQ(RepairCorruptStreamSet(refused, no), RepairCorruptStreamSetState::NotRepaired);
    EXPECT_EQ(FileTest::digest(folder.Path(QString())), withEven);
    // One entry per broken frame, in the order of the frames. The cameras hold 3 images each, so
    // nothing is said about images.
    EXPECT_EQ(no.problems,
              (QStringList{QStringLiteral("Corrupt attributes of frame 0: Repairing this set would remove all attributes "
                                          "of this frame from the data."),
                           QStringLiteral("Corrupt attributes of frame 2: Repairing this set would remove all attributes "
                                          "of this frame from the data.")}));
    // Saying no ends the matter: no report follows the question.
    EXPECT_EQ(no.calls, (QStringList{QStringLiteral("ShowProblems"), QStringLiteral("AskForRepair")}));
    EXPECT_TRUE(refused->HasRepairBeenCalledBefore());
    // A refusal counts as an attempt. The repair that would otherwise drop the attributes does
    // nothing from then on, so the user's answer holds for this open set.
    refused->Repair();
    EXPECT_TRUE(QFile::exists(even.file(QStringLiteral("Frame0Attributes.attr"))));
}

// A folder that lost everything, its index included: the set writes its own settings files into it
// (the set info when asked whether it is corrupt), which are no stream files, so every opening finds
// the same states and the driver resolves it silently every time, changing nothing.
TEST(RepairCorruptStreamSet, AFolderThatLostEverythingAnswersAlikeAtEveryOpening)
{
    Folder folder;
    const QString lost = folder.Path(QStringLiteral("lost"));
    QDir().mkpath(lost);
    // Each opening finds a little more: the first an empty folder, the second the set info that
    // the first one stored, the third a stored processing time as well.
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        if (opening == 2)
            AdditionalSettings::writeProcessingTime(lost, 1.5, 0.0, {});
        // Taken after the processing time was written and before the set is opened, so the
        // comparison covers only what opening and the driver do.
        const QStringList before = FileTest::digest(folder.Path(QString()));
        const std::shared_ptr<StreamSet> set = OpenSet(lost);
        EXPECT_TRUE(set->GetCorruptionStates().configurationCorrupt);
        EXPECT_TRUE(set->GetCorruptionStates().noStreamFiles);
        FakeRepairDialog dialog;
        // Resolved means here that there is nothing left to ask or repair; the set stays corrupt,
        // as the check after the comparison shows.
        EXPECT_EQ(RepairCorruptStreamSet(set, dialog), RepairCorruptStreamSetState::Resolved);
        EXPECT_TRUE(dialog.calls.isEmpty()) << dialog.calls.join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(FileTest::digest(folder.Path(QString())), before);
        // IsCorrupt records its finding in the set info, so it is asked only after the folder was
        // compared.
        EXPECT_TRUE(set->IsCorrupt());
        EXPECT_TRUE(AdditionalSettings::readSetInfo(lost).corrupt);
    }
}

// Attribute names that a buffer cannot hold (a global "Gain2" of a one-frame image names frame 2,
// a name of digits, a typed-scalar name, a frame index beyond any buffer) are left out of the
// loaded buffers; the streams read, so they are not corrupt, and a repair keeps them.
TEST(RepairCorruptStreamSet, AttributesThatABufferCannotHoldCostNeitherTheStreamNorItsFiles)
{
    using SideStreamFixtures::AttrArrayData;
    using SideStreamFixtures::AttrDoubles;
    using SideStreamFixtures::AttrText;
    Folder folder;
    Builder builder(folder.Path(QStringLiteral("names")));
    builder.addFrameStream(2, 2, 2);
    // One block per image. The blocks differ only in "Run", which later shows which image's block
    // was read; "Lens0" is the counterpart to "Gain2", as frame 0 exists and takes the value.
    std::vector<std::vector<SideStreamFixtures::AttrItem>> global;
    for (const char* run : {"1", "2"})
        global.push_back({{AttrText, "Gain2", "5"},
                          {AttrText, "Run", run},
                          {AttrText, "7", "digits"},
                          {AttrText, "TS:h", "typed"},
                          {AttrText, "Gain99999999999", "far"},
                          {AttrDoubles, "Weights3", AttrArrayData(AttrDoubles, {1.5, 2.5})},
                          {AttrText, "Lens0", "wide"}});
    builder.addAttributes(-1, global);
    // The same name in the attributes of a frame: here it names no other frame and is kept as it
    // is, with "3" for image 0 and "4" for image 1.
    builder.addAttributes(0, {{{AttrText, "Gain2", "3"}}, {{AttrText, "Gain2", "4"}}});
    const QString index = builder.save();

    const std::shared_ptr<StreamSet> set = OpenSet(builder.path());
    EXPECT_FALSE(set->IsCorrupt());
    EXPECT_FALSE(set->GetCorruptionStates().globalAttributesCorrupt);
    EXPECT_TRUE(set->GetCorruptionStates().corruptAttributeFrames.empty());
    FakeRepairDialog dialog;
    EXPECT_EQ(RepairCorruptStreamSet(set, dialog), RepairCorruptStreamSetState::NotCorrupt);
    EXPECT_TRUE(dialog.calls.isEmpty());

    // A reader opened directly on the index, past the driver, which has already returned at the
    // sound state. Its repair answers false because it finds nothing to drop.
    SetApi::Private::StreamSetReader reader(index);
    EXPECT_FALSE(reader.Repair());
    for (const char* name : {"MetaData1.attr", "MetaData2.attr"})
        EXPECT_TRUE(QFile::exists(builder.file(QString::fromLatin1(name)))) << name;
    // One camera and two attribute streams are all still listed.
    EXPECT_EQ(SetApi::StreamSetIndex::load(index).size(), 3u);

    std::unique_ptr<BufferApi::I_Buffer> buffer;
    {
        // Each attribute left out is named in its warning.
        SideStreamTest::CapturedWarnings warnings;
        // The load runs inside the block in which warnings are captured, while the buffer is
        // declared outside because its attributes are checked afterwards.
        buffer = set->LoadBuffer(1);
        for (const char* name : {"Gain2", "7", "Gain99999999999"})
            EXPECT_FALSE(warnings.lines().filter(QStringLiteral("The attribute '%1' of ").arg(QLatin1String(name))).isEmpty())
                << name << ": " << warnings.lines().join(QLatin1Char('\n')).toStdString();
    }
    BufferApi::C_BufferAttributes attributes(buffer.get());
    EXPECT_EQ(attributes.GetString("Run"), QStringLiteral("2"));
    BufferApi::C_FrameAttributes frame(buffer->GetFrame(0));
    // The global "Lens0" has become the attribute "Lens" of frame 0: the digits at the end choose
    // the frame and are no longer part of the name.
    EXPECT_EQ(frame.GetString("Lens"), QStringLiteral("wide"));
    // The value comes from the frame's own stream, "4" for image 1, and not from the global
    // "Gain2", whose value is "5".
    EXPECT_EQ(frame.GetString("Gain2"), QStringLiteral("4"));
    const DataObjects::GlobalAndFrameAttributes loaded = set->GetAttributes(0);
    EXPECT_EQ(loaded.getGlobalAttribute(QStringLiteral("Run"))->value.value<QString>(), QStringLiteral("1"));
}

} // namespace

} // namespace stream_set_test_file
