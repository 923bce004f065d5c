// MRAW recordings: side files and raw frames assembled from the layout tables, read back through
// the loader and the frame reader.
#include "CameraFileFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/MRaw/MRawReader.h"

#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace mraw_reader_test_file {

namespace {

using namespace CameraFixtures;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;
using SideStreamTest::WriteBytes;
using SetApi::MRAW::Loader;
using SetApi::MRAW::StreamReader;

using Values = std::vector<std::uint16_t>;

// Checks that MRAW recordings written by the fixtures come back value for value, or are refused
// with the right message. Each test describes a recording in an MRawShape, SaveRecording turns it
// into side and raw files in a temporary folder, and a Loader or StreamReader then reads frames
// from the returned path. Buffers are filled with a marker, mostly 0xBEEF, so that a value written
// too far, or written by a refused load, shows up. The message below is the one expected wherever
// the raw file does not hold the whole frame asked for.
const QString MissingFrame = QStringLiteral("Frame data missing in file or invalid frame index.");

// A recording "cam" in the folder: its side file and, under the raw data path, its raw file
// (and, for another folder, the recording's own side file).
QString SaveRecording(const Folder& folder, const MRawShape& shape, const QByteArray& raw,
                      std::uint32_t recordingStart = 0)
{
    // The path has no extension: the files add .xml and .mraw to it, and the loader and the reader
    // take it in this bare form.
    const QString path = folder.Path("cam");
    WriteBytes(path + ".xml", MRawSideFile(shape));
    const QString raws = folder.Path(QString::fromUtf8(shape.rawDataPath));
    QDir().mkpath(raws);
    WriteBytes(raws + "/cam.mraw", raw);
    // With "." the raw file lies beside the set's own side file, so a second side file would
    // overwrite the first, and recordingStart goes unused.
    if (shape.rawDataPath != ".") {
        MRawShape recording = shape;
        // Only the start differs in meaning: the set's startImage minus this one is the number of
        // images to skip in the raw file. The count of 1000 is not matched by the raw data.
        recording.startImage = recordingStart;
        recording.imageCount = 1000;
        recording.rawDataPath = ".";
        WriteBytes(raws + "/cam.xml", MRawSideFile(recording));
    }
    return path;
}

// Stored frames of 16-bit values, frame f holding f in every value.
QByteArray NumberedFrames(int frames, int pixels)
{
    // A frame takes 2 x pixels bytes, so with 8 pixels frame 27 starts at byte 432 and reads as
    // eight times 27. A wrong offset therefore names the frame that was hit.
    Values values;
    for (int f = 0; f < frames; ++f)
        values.insert(values.end(), std::size_t(pixels), std::uint16_t(f));
    return Words(values);
}

TEST(MRawReader, RoundTripTable)
{
    struct Case
    {
        std::uint32_t bits;
        std::uint32_t framesPerImage;
        std::uint32_t width;
        std::uint32_t height;
    };
    // Every 12-bit size here has an even number of pixels, so each frame fills whole three-byte
    // groups; odd counts have a test of their own.
    const Case cases[] = {{8, 1, 3, 2}, {8, 2, 1, 1}, {12, 1, 4, 3}, {12, 2, 2, 1}, {16, 1, 3, 3},
                          {16, 2, 4, 2}, {24, 1, 3, 1}, {24, 2, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.framesPerImage << " frames per image, " << c.width
                                        << "x" << c.height);
        const std::uint32_t pixels = c.width * c.height;
        const std::uint32_t images = 2;
        std::vector<Values> frames;
        QByteArray raw;
        for (std::uint32_t f = 0; f < images * c.framesPerImage; ++f) {
            // At 24 bits a pixel has three one-byte samples, so 3 x 1 pixels give nine values,
            // each still below 256.
            Values values(c.bits == 24 ? pixels * 3 : pixels);
            // The value depends on both frame and position, so mixed-up frames or shifted pixels
            // do not compare equal. At 8 bits, frame 1 starts with (613 + 5) % 256 = 106 and goes
            // on with 203.
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = std::uint16_t((f * 613 + i * 97 + 5) % (c.bits == 16 ? 65536 : c.bits == 12 ? 4096 : 256));
            frames.push_back(values);
            raw += c.bits == 16 ? Words(values) : c.bits == 12 ? Packed12(values) : Octets(values);
        }
        MRawShape shape;
        shape.bitsPerPixel = c.bits;
        shape.framesPerImage = c.framesPerImage;
        shape.width = c.width;
        shape.height = c.height;
        shape.imageCount = images;
        Folder folder;
        const QString path = SaveRecording(folder, shape, raw);

        Loader loader(path);
        EXPECT_EQ(loader.frameWidth(), int(c.width));
        EXPECT_EQ(loader.frameHeight(), int(c.height));
        EXPECT_EQ(loader.frameFramesPerImage(), int(c.framesPerImage));
        EXPECT_EQ(loader.bitsPerPixel(), int(c.bits));
        EXPECT_EQ(loader.imageCount(), images);
        EXPECT_TRUE(loader.metaDataVersionSupported());
        StreamReader reader;
        reader.Open(path);
        for (std::uint32_t i = 0; i < images; ++i)
            for (std::uint32_t f = 0; f < c.framesPerImage; ++f) {
                // Frames are stored image by image: with two frames per image, image 1, frame 0 is
                // stored frame 2.
                const Values& expected = frames[i * c.framesPerImage + f];
                // Sized for the largest case in 16-bit units, with one element more; the 24-bit
                // case fills just the first half of it, as bytes.
                Values read(pixels * 3 + 1, 0xBEEF);
                loader.loadFrame(i, f, read.data());
                // The two readers differ at this depth: the loader hands out the raw bytes, while
                // the stream reader refuses, as its callers expect one 16-bit value per pixel.
                if (c.bits == 24) {
                    const QByteArray bytes(reinterpret_cast<const char*>(read.data()), qsizetype(pixels * 3));
                    EXPECT_EQ(bytes, Octets(expected));
                    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(i, f, read.data()); }),
                              "MRAW frames of 24 bits per pixel hold three bytes per pixel and cannot be loaded as frames");
                    continue;
                }
                EXPECT_EQ(Values(read.begin(), read.begin() + pixels), expected);
                // The element after the last pixel must keep its marker, or the load wrote beyond
                // the frame.
                EXPECT_EQ(read[pixels], 0xBEEF);
                Values frame(pixels + 1, 0xBEEF);
                reader.LoadFrame(i, f, frame.data());
                EXPECT_EQ(Values(frame.begin(), frame.begin() + pixels), expected);
                EXPECT_EQ(frame[pixels], 0xBEEF);
            }
    }
}

// Frames of 8 and 12 bits of odd sizes, the second at an odd place in the file, and frames that
// are read in several pieces (of 262144 values); a last 12-bit value without its third byte stays
// as it was.
TEST(MRawReader, PackedFramesOfOddSizesAtOddPlaces)
{
    // These make 1, 9, 17, 268157 and 525312 pixels. The last two exceed one piece of 262144
    // values: 268157 leaves 6013 for a second piece, and 525312 takes two full pieces and 1024
    // more.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 3}, {17, 1}, {2047, 131}, {1024, 513}};
    for (const std::uint32_t bits : {8u, 12u})
        for (const auto& [width, height] : sizes) {
            const std::uint32_t pixels = width * height;
            // For 12 bits the size is rounded down: 9 pixels need 13.5 bytes and get 13, so the
            // second frame starts at the odd byte 13.
            const std::uint64_t frameBytes = SetApi::MRAW::frameBytes(pixels, bits);
            std::vector<Values> frames;
            QByteArray raw;
            for (std::uint32_t f = 0; f < 2; ++f) {
                Values values(pixels);
                // Adding f makes every value of the second frame differ from the first, so reading
                // the wrong frame cannot pass.
                for (std::size_t i = 0; i < values.size(); ++i)
                    values[i] = std::uint16_t((i * 40503 + 17 + f) % (bits == 8 ? 256 : 4096));
                // An odd 12-bit frame is cut to the size the reader counts with. Without the cut,
                // the second frame would not lie where the reader looks for it.
                raw += (bits == 8 ? Octets(values) : Packed12(values)).left(qsizetype(frameBytes));
                // The cut leaves the last value incomplete, so the reader does not touch it and
                // the marker that the buffer was filled with is what must be found there.
                if (bits == 12 && pixels % 2 == 1)
                    values.back() = 0xBEEF;
                frames.push_back(values);
            }
            MRawShape shape;
            shape.bitsPerPixel = bits;
            shape.width = width;
            shape.height = height;
            shape.imageCount = 2;
            Folder folder;
            StreamReader reader;
            reader.Open(SaveRecording(folder, shape, raw));
            for (std::uint32_t f = 0; f < 2; ++f) {
                Values values(pixels + 1, 0xBEEF);
                reader.LoadFrame(f, 0, values.data());
                Values expected = frames[f];
                // The expected frame gets the marker too, so one comparison covers the pixels and
                // the element behind them.
                expected.push_back(0xBEEF);
                // Compared as a truth value, so a failure prints the depth, size and frame and not
                // the contents of a frame of up to 525312 values.
                EXPECT_TRUE(values == expected) << bits << " bits, " << width << " x " << height << ", frame " << f;
            }
        }
}

TEST(MRawReader, RecordingInAnotherFolderShiftsImages)
{
    // The set starts at image 100 and its recording at 90, so set image 0 is image 10 of the raw
    // file when the raw file is in the other folder.
    MRawShape shape;
    shape.framesPerImage = 2;
    shape.width = 4;
    shape.height = 2;
    shape.imageCount = 4;
    shape.startImage = 100;
    for (const QByteArray& rawDataPath : {QByteArray("raw"), QByteArray(".")}) {
        shape.rawDataPath = rawDataPath;
        Folder folder;
        const QString path = SaveRecording(folder, shape, NumberedFrames(30, 8), 90);
        StreamReader reader;
        reader.Open(path);
        Values values(8);
        reader.LoadFrame(3, 1, values.data());
        // Frame 2 x (3 + 10) + 1 = 27 at byte 432, or frame 7 without the shift.
        EXPECT_EQ(values, Values(8, rawDataPath == "raw" ? 27 : 7)) << rawDataPath.constData();
    }
    // A set starting before the recording lies nowhere in the raw file.
    shape.rawDataPath = "raw";
    // Image 0 would now be ten images before the first one stored, that is frame -20. It must be
    // refused rather than wrap round to some large unsigned offset.
    shape.startImage = 80;
    Folder folder;
    StreamReader reader;
    reader.Open(SaveRecording(folder, shape, NumberedFrames(30, 8), 90));
    Values values(8, 0xBEEF);
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 0, values.data()); }), MissingFrame);
    EXPECT_EQ(values, Values(8, 0xBEEF));
}

TEST(MRawReader, PixelForms)
{
    // All recordings of this test share the folder and the name "cam", so each SaveRecording
    // replaces the files of the one before; every loader does its reading before the next save.
    Folder folder;
    MRawShape twelve;
    twelve.bitsPerPixel = 12;
    twelve.width = 2;
    twelve.height = 1;
    // Three bytes hold two values, high bits first: 0x12 and the upper half of 0x34 make 0x123,
    // the lower half and 0x56 make 0x456.
    Loader pair(SaveRecording(folder, twelve, QByteArray("\x12\x34\x56", 3)));
    Values values(2);
    pair.loadFrame(0, 0, values.data());
    EXPECT_EQ(values, (Values{0x123, 0x456}));
    // 6 x 12 bits are exactly 9 bytes; 9 x 12 bits are 13.5 bytes, of which 13 count.
    EXPECT_EQ(SetApi::MRAW::frameBytes(6, 12), 9u);
    EXPECT_EQ(SetApi::MRAW::frameBytes(9, 12), 13u);

    // 3 x 3 pixels make 13 bytes: four groups, the ninth value stays as it was.
    twelve.width = 3;
    twelve.height = 3;
    Loader odd(SaveRecording(folder, twelve, QByteArray(13, '\xFF')));
    // The marker 7 cannot come from the file, whose bits are all set, so finding it in the ninth
    // place proves that the value was skipped.
    Values nine(9, 7);
    odd.loadFrame(0, 0, nine.data());
    EXPECT_EQ(nine, (Values{4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 7}));

    MRawShape bytes;
    bytes.bitsPerPixel = 8;
    bytes.width = 1;
    bytes.height = 1;
    // A byte with its top bit set must widen to 255; treated as a signed char it would become
    // 65535.
    Loader byte(SaveRecording(folder, bytes, QByteArray(1, '\xFF')));
    byte.loadFrame(0, 0, values.data());
    EXPECT_EQ(values[0], 255);

    // Any other depth is stored as little-endian 16-bit values.
    for (const std::uint32_t bits : {0u, 10u}) {
        MRawShape other;
        other.bitsPerPixel = bits;
        other.width = 2;
        other.height = 1;
        // The bytes 01 02 become 0x0201, low byte first. A depth of 10 is not packed: the two
        // pixels take four bytes.
        Loader words(SaveRecording(folder, other, QByteArray("\x01\x02\x03\x04", 4)));
        words.loadFrame(0, 0, values.data());
        EXPECT_EQ(values, (Values{0x0201, 0x0403})) << bits;
    }
}

TEST(MRawReader, RefusedReads)
{
    Values values(8, 0xBEEF);
    StreamReader closed;
    // Without Open there is no recording to check an index against, so this refusal has a message
    // of its own.
    EXPECT_EQ(MessageOf([&] { closed.LoadFrame(0, 0, values.data()); }), "MRAW reader is not open");

    Folder folder;
    MRawShape shape;
    shape.framesPerImage = 2;
    shape.imageCount = 2;
    StreamReader reader;
    const RTE::I_Plugin& plugin = reader;
    EXPECT_EQ(plugin.GetPluginName(), "MRAW");
    EXPECT_EQ(plugin.GetPluginType(), "Cohort.Recording.FrameReader");
    EXPECT_EQ(plugin.GetPluginDescription(), "Reads Photron MRAW format.");
    // Two images of two frames need four stored frames, but three are written: image 1 has its
    // first frame and lacks its second.
    reader.Open(SaveRecording(folder, shape, NumberedFrames(3, 8)));
    EXPECT_TRUE(reader.IsValidVersion());
    EXPECT_TRUE(reader.GetExternalDataFiles().isEmpty());
    EXPECT_EQ(reader.frameSize(), QSize(4, 2));
    // Image 2 would also lie beyond the end of the file; the message shows that the index is
    // checked first.
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(2, 0, values.data()); }), "Image index 2 out of range");
    // Without this check the call would succeed with wrong data: frame 2 of image 0 is stored
    // frame 2, which belongs to image 1.
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 2, values.data()); }), "Frame index 2 out of range");
    // The fourth frame is not in the file: refused before anything is read.
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(1, 1, values.data()); }), MissingFrame);
    EXPECT_EQ(values, Values(8, 0xBEEF));
    // The refusals leave the reader usable. Image 1, frame 0 is stored frame 2, the last one in
    // the file.
    reader.LoadFrame(1, 0, values.data());
    EXPECT_EQ(values, Values(8, 2));

    // Without an image count nothing is consistent, and loads are refused.
    Folder noCount;
    const QString path = noCount.Path("cam");
    WriteBytes(path + ".xml", SideStreamFixtures::TextElementsFile(
                                  "MrawMetaData", {{"FramesPerImage", "1"}, {"BitsPerPixel", "16"},
                                                   {"ImageWidth", "4"}, {"ImageHeight", "2"}}));
    // The raw file does hold a whole 4 x 2 frame, so the refusal below comes from the absent count
    // and not from the data.
    WriteBytes(path + ".mraw", NumberedFrames(1, 8));
    StreamReader uncounted;
    uncounted.Open(path);
    EXPECT_FALSE(uncounted.IsDataConsistent());
    EXPECT_TRUE(uncounted.IsValidVersion());
    EXPECT_EQ(MessageOf([&] { uncounted.LoadFrame(0, 0, values.data()); }), "MRAW recording holds no images");

    // A geometry far beyond the file is refused before anything is sized for it.
    for (const std::uint32_t bits : {8u, 12u, 16u}) {
        MRawShape huge;
        huge.bitsPerPixel = bits;
        // Width times height is already close to 2 to the 64th, so at 12 and 16 bits the size of a
        // single frame does not fit in 64 bits.
        huge.width = 4294967295u;
        huge.height = 4294967295u;
        huge.framesPerImage = 4294967295u;
        huge.imageCount = 4294967295u;
        Folder big;
        Loader loader(SaveRecording(big, huge, NumberedFrames(1, 8)));
        // The largest valid indices pass the range checks and test the offset; the load of frame 0
        // below has no offset and tests the frame size alone.
        EXPECT_EQ(MessageOf([&] { loader.loadFrame(4294967294u, 4294967294u, values.data()); }), MissingFrame);
        EXPECT_EQ(MessageOf([&] { loader.loadFrame(0, 0, values.data()); }), MissingFrame);
    }
}

TEST(MRawReader, MissingFiles)
{
    Folder folder;
    StreamReader reader;
    // The steps of this test add one file at a time, in the order in which they are needed: the
    // set's side file, the recording's side file, the raw file.
    EXPECT_EQ(MessageOf([&] { reader.Open(folder.Path("cam")); }), "No metadata available for MRAW reader");
    MRawShape shape;
    shape.rawDataPath = "raw";
    WriteBytes(folder.Path("cam.xml"), MRawSideFile(shape));
    // The set's side file is there now, but it points to "raw", where the recording has no side
    // file yet; the message is the same as for the set's own.
    EXPECT_EQ(MessageOf([&] { Loader loader(folder.Path("cam")); }), "No metadata available for MRAW reader");
    QDir().mkpath(folder.Path("raw"));
    // With both side files in place only the raw file is missing, and the message now names the
    // full path at which it was looked for.
    WriteBytes(folder.Path("raw/cam.xml"), MRawSideFile(MRawShape()));
    EXPECT_EQ(MessageOf([&] { Loader loader(folder.Path("cam")); }),
              "Could not open MRAW file: " + QFileInfo(folder.Path("cam")).absolutePath() + "/raw/cam.mraw");
}

TEST(MRawReader, EveryPrefixIsRefusedOrReadWhole)
{
    for (const std::uint32_t bits : {8u, 12u, 16u}) {
        MRawShape shape;
        shape.bitsPerPixel = bits;
        shape.width = 3;
        shape.height = 1;
        shape.imageCount = 2;
        // Three pixels take 3, 4 or 6 bytes. At 12 bits two frames count 8 bytes while the packed
        // data has 9, so the last byte is not needed.
        const QByteArray raw = bits == 8 ? Octets({1, 2, 3, 4, 5, 6})
                                         : bits == 12 ? Packed12({1, 2, 3, 4, 5, 6}) : Words({1, 2, 3, 4, 5, 6});
        Folder folder;
        const QString path = SaveRecording(folder, shape, raw);
        for (qsizetype size = 0; size <= raw.size(); ++size) {
            WriteBytes(folder.Path("cam.mraw"), raw.left(size));
            StreamReader reader;
            // Opening must succeed for every length, even for an empty raw file; a short file is
            // noticed only when a frame is loaded.
            reader.Open(path);
            const std::uint64_t frame = SetApi::MRAW::frameBytes(3, bits);
            for (unsigned image = 0; image < 2; ++image) {
                Values values(3, 0xBEEF);
                const QString message = MessageOf([&] { reader.LoadFrame(image, 0, values.data()); });
                // Image n needs n + 1 whole frames. At 12 bits and 7 bytes, image 0 loads from its
                // 4 bytes and image 1, which needs 8, is refused.
                EXPECT_EQ(message.isEmpty(), std::uint64_t(size) >= (image + 1) * frame) << bits << " " << size;
                if (!message.isEmpty()) {
                    EXPECT_EQ(message, MissingFrame);
                }
            }
        }
    }
}

} // namespace

} // namespace mraw_reader_test_file
