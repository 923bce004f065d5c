// IMS streams: the image stream writer's files against byte fixtures of the layout, read back by
// the IMS frame reader across pixel forms, sizes, codecs, data-file splits and sector padding;
// the codec choice per pixel form, the writing strategy and the header and entry functions.
#include "ImsStreamFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/ImageWriter.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"
#include "Cohort/ReaderWriter/ImsStreamLayout.h"

#include "Keel/UnmanagedMemory.h"
#include "Tessera/FrameDecoders/DecoderConfiguration.h"
#include "Tessera/FrameDecoders/FrameDecoders.h"
#include "Tessera/FrameDecoders/Raw8.h"
#include "Keel/tests/QStringPrinter.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ims_stream_test_file {

namespace {

using namespace ImsFixtures;
using SetApi::ImageWriter;
using SetApi::ImageWritingStrategy;
using SetApi::ImsFrameReader;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;
using SideStreamTest::ReadBytes;

// Sets the process-wide strategy for one test and puts the previous one back.
class StrategyScope
{
public:
    // The initialiser list reads the current strategy before the body replaces it. If
    // setWritingStrategy throws, the destructor does not run, which is right because a refused
    // strategy leaves the old one in place.
    explicit StrategyScope(const ImageWritingStrategy& strategy) : m_previous(ImageWriter::writingStrategy())
    {
        ImageWriter::setWritingStrategy(strategy);
    }
    // A copy would put the previous strategy back a second time, possibly after another test has
    // set its own.
    StrategyScope(const StrategyScope&) = delete;
    StrategyScope& operator=(const StrategyScope&) = delete;
    ~StrategyScope() { ImageWriter::setWritingStrategy(m_previous); }

private:
    ImageWritingStrategy m_previous;
};

// Ties the writer's pixel constant to the raw pixel size and to the fixture that builds the
// expected header, so one test body can run over all forms.
struct Form
{
    ImageWriter::E_BitsPerPixel bpp;
    // Size of a raw pixel as handed to the writer, not as loaded: a Byte pixel goes in as 1 byte
    // and comes back from LoadFrame as 2.
    int bytesPerPixel;
    // Gives a header with one frame per image and no codec; the caller overwrites these where a
    // case differs.
    Header (*header)(std::uint32_t, std::uint32_t);
};

const Form Word{ImageWriter::BPP_WORD, 2, &WordHeader};
const Form Byte{ImageWriter::BPP_BYTE, 1, &ByteHeader};
const Form Float{ImageWriter::BPP_FLOAT, 4, &FloatHeader};
const Form Double{ImageWriter::BPP_DOUBLE, 8, &DoubleHeader};
const Form Bool{ImageWriter::BPP_BOOL, 1, &BoolHeader};

// The raw bytes of frame k: values that differ by pixel and frame; words below wordLimit.
QByteArray Frame(const Form& form, std::uint32_t w, std::uint32_t h, int k, unsigned wordLimit = 65536)
{
    // Widened before multiplying, so the product is not cut to 32 bits.
    const std::uint64_t n = std::uint64_t(w) * h;
    QByteArray bytes(qsizetype(n * form.bytesPerPixel), '\0');
    for (std::uint64_t i = 0; i < n; ++i) {
        char* at = bytes.data() + i * form.bytesPerPixel;
        switch (form.bpp) {
        case ImageWriter::BPP_WORD: {
            // With the full limit, frame 0 starts 0, 31153 and frame 1 starts with 40503. With
            // wordLimit 256 these become 0, 177 and 55, so the high byte of each word is zero.
            const std::uint16_t v = std::uint16_t((i * 2654435761u + k * 40503u) % wordLimit);
            std::memcpy(at, &v, 2);
            break;
        }
        // Steps of 7 per pixel and 31 per frame, wrapped at 256: frame 1 starts 31, 38, and pixel
        // 37 of frame 0 is 259 & 0xFF = 3.
        case ImageWriter::BPP_BYTE:
            *at = char((i * 7 + k * 31) & 0xFF);
            break;
        case ImageWriter::BPP_FLOAT: {
            // Frames after the first start below zero (frame 1 at -1.5), so the sign bit is
            // exercised too.
            const float v = float(i) * 0.37f - float(k) * 1.5f;
            std::memcpy(at, &v, 4);
            break;
        }
        case ImageWriter::BPP_DOUBLE: {
            // Thirds have no exact binary form, so the low mantissa bytes are filled and a detour
            // through float would show.
            const double v = double(i) / 3.0 + k;
            std::memcpy(at, &v, 8);
            break;
        }
        // One pixel in three is true, and the pattern shifts with the frame: pixels 0, 3, 6 in
        // frame 0 and 2, 5 in frame 1.
        case ImageWriter::BPP_BOOL:
            *at = char((i + k) % 3 == 0);
            break;
        }
    }
    return bytes;
}

// What LoadFrame gives for a raw frame: 8-bit pixels widened to 16 bits, the rest as stored.
QByteArray Loaded(const Form& form, const QByteArray& raw)
{
    if (form.bpp != ImageWriter::BPP_BYTE)
        return raw;
    // The low byte comes first, as on a little-endian machine: the raw byte 31 becomes 1F 00, the
    // 16-bit value 31.
    QByteArray wide;
    for (char c : raw)
        wide.append(c).append('\0');
    return wide;
}

// Picks the LoadFrame overload by the buffer's element type and returns the buffer as bytes, to be
// compared with Loaded(). The reader must be open, since the buffer is sized from its frame width
// and height.
QByteArray Load(ImsFrameReader& reader, const Form& form, unsigned image, unsigned frame)
{
    const std::uint64_t n = std::uint64_t(reader.GetFrameWidth()) * reader.GetFrameHeight();
    switch (form.bpp) {
    // 8-bit streams share the 16-bit overload, hence n * 2 bytes for both forms.
    case ImageWriter::BPP_WORD:
    case ImageWriter::BPP_BYTE: {
        std::vector<unsigned short> v(n);
        reader.LoadFrame(image, frame, v.data());
        // QByteArray copies the bytes here, so the result outlives the local vector.
        return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(n * 2));
    }
    case ImageWriter::BPP_FLOAT: {
        std::vector<float> v(n);
        reader.LoadFrame(image, frame, v.data());
        return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(n * 4));
    }
    case ImageWriter::BPP_DOUBLE: {
        std::vector<double> v(n);
        reader.LoadFrame(image, frame, v.data());
        return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(n * 8));
    }
    case ImageWriter::BPP_BOOL: {
        // std::vector<bool> packs its elements and has no data(), so one-byte elements stand in
        // and the pointer is cast.
        std::vector<unsigned char> v(n);
        reader.LoadFrame(image, frame, reinterpret_cast<bool*>(v.data()));
        return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(n));
    }
    }
    // Reached only for a pixel constant outside the five cases; the empty result then differs from
    // any frame that has pixels.
    return {};
}

// Takes the frame by value: the non-const data() detaches the parameter, so the block points to a
// private copy and the caller's expected bytes stay untouched. That copy lives until AppendFrame
// has returned.
void Append(ImageWriter& writer, QByteArray frame)
{
    const RTE::UnmanagedMemory block(frame.data(), std::uint64_t(frame.size()));
    writer.AppendFrame(block);
}

// One written and reread stream. The codec asked for and the one recorded are separate fields,
// because some pixel forms ignore the request: Float with LZ4 is stored with an empty name.
struct RoundTripCase
{
    const char* name;
    Form form;
    // A stream holds images * framesPerImage frames, and the table of contents has an entry for
    // each frame, not for each image.
    std::uint32_t width, height, framesPerImage, images;
    const char* codec;
    // The codec name the header records.
    const char* storedCodec;
    // Limit in bytes for one data file; 0 means SetSplitFileSize is not called.
    std::uint64_t splitSize;
    // A nonzero value also turns on unbuffered writing and pads each stored frame to a multiple of
    // it.
    std::uint32_t sectorSize;
    // Exclusive upper bound of the pixel values in word frames; the FixedBitsOfWord cases lower it
    // to 256, so their values fit in 8 bits.
    unsigned wordLimit = 65536;
};

// Sizes are chosen around the edges. Five 16-byte frames with a 40-byte split need three files,
// holding 2, 2 and 1 frames. A 64 x 32 word frame is exactly 4096 bytes and needs no padding,
// while a 5 x 3 one has 30 bytes and is padded to 4096.
const RoundTripCase RoundTripCases[] = {
    {"word width 1", Word, 1, 3, 1, 1, "", "", 0, 0},
    {"word odd", Word, 5, 3, 1, 3, "", "", 0, 0},
    {"word even, frames per image", Word, 4, 2, 3, 2, "", "", 0, 0},
    {"byte odd", Byte, 3, 3, 1, 2, "", "", 0, 0},
    {"byte even, Zlib asked", Byte, 4, 4, 2, 2, "Zlib", "", 0, 0},
    {"float odd", Float, 5, 1, 1, 2, "", "", 0, 0},
    {"float LZ4 asked", Float, 4, 3, 1, 2, "LZ4", "", 0, 0},
    {"float Zlib", Float, 5, 3, 2, 2, "Zlib", "Zlib", 0, 0},
    {"double", Double, 2, 3, 1, 2, "", "", 0, 0},
    {"double Zlib", Double, 3, 3, 1, 2, "Zlib", "Zlib", 0, 0},
    {"bool", Bool, 7, 3, 1, 3, "", "", 0, 0},
    {"bool Zlib asked", Bool, 4, 2, 1, 1, "Zlib", "", 0, 0},
    {"word DEZ odd", Word, 5, 3, 1, 3, "DEZ", "DEZ", 0, 0},
    {"word DEZ width 1", Word, 1, 4, 1, 2, "DEZ", "DEZ", 0, 0},
    {"word Zlib even", Word, 6, 4, 2, 2, "Zlib", "Zlib", 0, 0},
    {"word LZ4 odd", Word, 7, 5, 1, 3, "LZ4", "LZ4", 0, 0},
    {"word FixedBitsOfWord odd", Word, 3, 3, 1, 2, "FixedBitsOfWord", "FixedBitsOfWord", 0, 0, 256},
    {"word FixedBitsOfWord even", Word, 4, 3, 1, 2, "FixedBitsOfWord", "FixedBitsOfWord", 0, 0, 256},
    {"word several data files", Word, 4, 2, 1, 5, "", "", 40, 0},
    {"word LZ4 several data files", Word, 4, 2, 1, 5, "LZ4", "LZ4", 20, 0},
    {"word sector size", Word, 5, 3, 1, 3, "", "", 0, 4096},
    {"word sector size, frames of whole sectors", Word, 64, 32, 1, 2, "", "", 0, 4096},
    {"float Zlib sector size", Float, 5, 3, 1, 2, "Zlib", "Zlib", 0, 4096},
    {"byte sector size, several data files", Byte, 3, 1, 1, 4, "", "", 8192, 4096},
};

// Checks each case twice: the files against bytes computed here without the writer, then the
// reader's frames against the raw input. The second check alone would miss a layout error that
// writer and reader share.
TEST(ImsStreamTest, WrittenStreamsReadBackEqualAndMatchTheLayout)
{
    for (const RoundTripCase& c : RoundTripCases) {
        SCOPED_TRACE(c.name);
        ImageWritingStrategy strategy;
        strategy.unbuffered = c.sectorSize != 0;
        strategy.volumeSectorSize = c.sectorSize;
        // Must precede the writer's construction, since the constructor can take its codec from
        // the strategy. Inside the loop, it also puts the old strategy back before the next case.
        const StrategyScope scope(strategy);
        Folder folder;
        const QString prefix = folder.Path(QStringLiteral("Camera1"));

        std::vector<QByteArray> frames;
        {
            ImageWriter writer(c.width, c.height, c.framesPerImage, c.form.bpp, QString::fromLatin1(c.codec));
            EXPECT_EQ(writer.compressorName(), QString::fromLatin1(c.storedCodec));
            // Has to come before Open, because an open writer refuses a new split size.
            if (c.splitSize != 0)
                writer.SetSplitFileSize(c.splitSize);
            writer.Open(prefix);
            // k runs through the frames of image 0, then image 1 and so on; the reading loop below
            // relies on this order.
            for (unsigned k = 0; k < c.images * c.framesPerImage; ++k) {
                frames.push_back(Frame(c.form, c.width, c.height, int(k), c.wordLimit));
                Append(writer, frames.back());
            }
            writer.Close();
        }

        // imageCount is left at 0, and the file is expected to hold 0 even after Close. The reader
        // must still report c.images, so it cannot take the count from this field.
        Header header = c.form.header(c.width, c.height);
        header.framesPerImage = c.framesPerImage;
        header.codec = c.storedCodec;
        const QByteArray toc = ReadBytes(ImageWriter::GetFilenameForTOC(prefix));
        // Six frames give 1024 + 120 = 1144 bytes, whether they form six images or two images of
        // three.
        ASSERT_EQ(toc.size(), 1024 + 20 * qsizetype(frames.size()));
        EXPECT_EQ(toc.left(1024), HeaderBytes(header));

        // Compressed sizes depend on the codec, so streams with a recorded codec are checked only
        // by header, table size and rereading.
        if (QByteArray(c.codec).isEmpty() || QByteArray(c.storedCodec).isEmpty()) {
            // Uncompressed: entries and data files follow from the frame sizes alone.
            std::vector<Entry> entries;
            // Starts with one empty file, because data files are numbered from 1: files[0] is data
            // file 1, and number 0 is the table of contents.
            std::vector<QByteArray> files(1);
            for (const QByteArray& frame : frames) {
                const std::uint64_t size = std::uint64_t(frame.size());
                // Rounds up to whole sectors: 30 becomes (30 + 4095) / 4096 * 4096 = 4096, and
                // 4096 stays as it is. The test for 0 avoids a division by zero.
                const std::uint64_t padded =
                    c.sectorSize == 0 ? size : (size + c.sectorSize - 1) / c.sectorSize * c.sectorSize;
                // Padded sizes count, and a file may be filled exactly. With a split of 8192, two
                // 4096-byte sectors fit and the third frame opens a new file; with 40, the third
                // 16-byte frame would reach 48 and does so too.
                if (c.splitSize != 0 && std::uint64_t(files.back().size()) + padded > c.splitSize)
                    files.emplace_back();
                // Recorded before the data is added, so the current file size is the frame's
                // offset. The entry keeps the unpadded size: the second 30-byte frame with
                // 4096-byte sectors is {1, 4096, 30}.
                entries.push_back({std::uint32_t(files.size()), std::uint64_t(files.back().size()), size});
                files.back() += frame + QByteArray(qsizetype(padded - size), '\0');
            }
            EXPECT_EQ(toc, TocBytes(header, entries));
            for (std::size_t f = 0; f < files.size(); ++f)
                EXPECT_EQ(ReadBytes(ImageWriter::GetFilenameForFrameData(prefix, unsigned(f + 1))), files[f]) << f;
            // A surplus data file, even an empty one, would be a layout error that the comparisons
            // above cannot see.
            EXPECT_FALSE(QFile::exists(ImageWriter::GetFilenameForFrameData(prefix, unsigned(files.size() + 1))));
        }

        ImsFrameReader reader;
        reader.Open(prefix);
        EXPECT_TRUE(reader.IsValidVersion());
        EXPECT_EQ(reader.GetImageCount(), c.images);
        EXPECT_EQ(reader.GetFramesPerImageCount(), c.framesPerImage);
        // Expected for version-1 streams as well, although their header stores 0 as the frame
        // depth.
        EXPECT_EQ(reader.GetFrameDepth(), 1u);
        EXPECT_TRUE(reader.IsDataConsistent());
        // Frame f of image i was written as number i * framesPerImage + f: with three frames per
        // image, image 1 frame 2 is number 5.
        for (unsigned i = 0; i < c.images; ++i)
            for (unsigned f = 0; f < c.framesPerImage; ++f)
                EXPECT_EQ(Load(reader, c.form, i, f), Loaded(c.form, frames[i * c.framesPerImage + f]))
                    << "image " << i << " frame " << f;
    }
}

// The same path with literal numbers and file names, so that it does not depend on the size
// arithmetic or name functions used in the table test.
TEST(ImsStreamTest, FourByTwoWordStreamOfThreeFrames)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("P"));
    std::vector<QByteArray> frames;
    {
        // Close is not called here: leaving the block destroys the writer, and that alone must
        // complete the files read below.
        ImageWriter writer(4, 2, 1, ImageWriter::BPP_WORD, QString());
        writer.Open(prefix);
        for (int k = 0; k < 3; ++k) {
            frames.push_back(Frame(Word, 4, 2, k));
            Append(writer, frames.back());
        }
    }
    const QByteArray toc = ReadBytes(prefix + QStringLiteral("-0.ims"));
    EXPECT_EQ(toc.size(), 1084);
    // Each frame takes 4 * 2 * 2 = 16 bytes, so the offsets are 0, 16 and 32, all in data file 1.
    EXPECT_EQ(toc, TocBytes(WordHeader(4, 2), {{1, 0, 16}, {1, 16, 16}, {1, 32, 16}}));
    // Offsets 56 and 60 hold the version-2 fields, which stay zero in a version-1 header.
    EXPECT_EQ(toc.mid(56, 8), QByteArray(8, '\0'));
    EXPECT_EQ(ReadBytes(prefix + QStringLiteral("-1.ims")), frames[0] + frames[1] + frames[2]);

    ImsFrameReader reader;
    reader.Open(prefix);
    EXPECT_EQ(reader.GetImageCount(), 3u);
    EXPECT_TRUE(reader.IsDataConsistent());
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(Load(reader, Word, i, 0), frames[i]);
}

TEST(ImsStreamTest, FloatWriterAskedForLZ4WritesAnUncompressedVersion2Header)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("F"));
    {
        ImageWriter writer(3, 2, 1, ImageWriter::BPP_FLOAT, QStringLiteral("LZ4"));
        EXPECT_TRUE(writer.compressorName().isEmpty());
        // No frame is appended, so the table of contents must be the bare 1024-byte header without
        // entries.
        writer.Open(prefix);
    }
    const QByteArray toc = ReadBytes(prefix + QStringLiteral("-0.ims"));
    EXPECT_EQ(toc, HeaderBytes({2, 0, 1, 3, 2, 0, {}, 1, 1}));
}

// An empty name falls back to the strategy, while "Uncompressed" overrides it and is recorded as
// an empty name. The pixel form still has the last word: a float writer drops the strategy's LZ4.
TEST(ImsStreamTest, CodecFromTheStrategyWhenTheWriterNamesNone)
{
    ImageWritingStrategy strategy;
    strategy.compressionName = QStringLiteral("LZ4");
    const StrategyScope scope(strategy);
    EXPECT_EQ(ImageWriter(4, 4, 1, ImageWriter::BPP_WORD, QString()).compressorName(), QStringLiteral("LZ4"));
    EXPECT_EQ(ImageWriter(4, 4, 1, ImageWriter::BPP_WORD, QStringLiteral("Uncompressed")).compressorName(), QString());
    EXPECT_EQ(ImageWriter(4, 4, 1, ImageWriter::BPP_FLOAT, QString()).compressorName(), QString());
}

TEST(ImsStreamTest, UnknownOrOverlongCodecIsRefusedAtConstruction)
{
    EXPECT_EQ(MessageOf([] { ImageWriter(4, 4, 1, ImageWriter::BPP_WORD, QStringLiteral("Foo")); }),
              QStringLiteral("Compressor plugin 'Foo' does not exist or can't be initialized"));
    // 33 characters are one more than the header's name field holds. The message is about length,
    // not a missing plugin, so the length is checked before the lookup.
    EXPECT_EQ(MessageOf([] { ImageWriter(4, 4, 1, ImageWriter::BPP_WORD, QString(33, u'Z')); }),
              QStringLiteral("Compressor name too long"));
    // 8-bit streams never compress, so no codec is looked up.
    EXPECT_EQ(MessageOf([] { ImageWriter(4, 4, 1, ImageWriter::BPP_BYTE, QStringLiteral("Foo")); }), QString());
}

// toString shows the strategy as built, with maxChunkSize 0; the values read back from the writer
// show what storing it changes.
TEST(ImsStreamTest, WritingStrategyDefaultsNormalisationAndRefusal)
{
    EXPECT_EQ(SetApi::toString(ImageWritingStrategy{}),
              QStringLiteral("maxChunkSize=0\nunbuffered=0\nmaxParallelWrites=4\nvolumeSectorSize=0\n"
                             "compressionName=\ncompressionLevel=-1\ncompressionThreads=1"));

    ImageWritingStrategy strategy;
    strategy.compressionThreads = 0;
    strategy.compressionName = QStringLiteral("Zlib");
    const StrategyScope scope(strategy);
    const ImageWritingStrategy stored = ImageWriter::writingStrategy();
    // The 0 left in maxChunkSize is replaced by 64 GiB (2 to the power 36) when the strategy is
    // stored, just as 0 threads become 1.
    EXPECT_EQ(stored.maxChunkSize, 68719476736ull);
    EXPECT_EQ(stored.compressionThreads, 1u);

    ImageWritingStrategy tooLong;
    tooLong.compressionName = QString(33, u'x');
    EXPECT_EQ(MessageOf([&] { ImageWriter::setWritingStrategy(tooLong); }),
              QStringLiteral("Invalid argument: 'strategy.m_compressionName.length() > 32'"));
    // The refused strategy has changed nothing: the name set through the scope is still there.
    EXPECT_EQ(ImageWriter::writingStrategy().compressionName, QStringLiteral("Zlib"));
}

TEST(ImsStreamTest, WriterRefusesWrongOrder)
{
    Folder folder;
    ImageWriter writer(2, 2, 1, ImageWriter::BPP_WORD, QString());
    QByteArray frame = Frame(Word, 2, 2, 0);
    EXPECT_EQ(MessageOf([&] { Append(writer, frame); }), QStringLiteral("Writer not opened."));
    writer.Open(folder.Path(QStringLiteral("A")));
    // Refused although the prefix is a different one; the first stream stays open, which the next
    // check relies on.
    EXPECT_EQ(MessageOf([&] { writer.Open(folder.Path(QStringLiteral("B"))); }),
              QStringLiteral("Writer is already opened."));
    EXPECT_EQ(MessageOf([&] { writer.SetSplitFileSize(100); }), QStringLiteral("File is already open"));

    // A second writer is needed, as the first is already open and would fail for that reason
    // instead.
    ImageWriter relative(2, 2, 1, ImageWriter::BPP_WORD, QString());
    // Names the same folder as an absolute path would, so only the relative form of the prefix can
    // cause the refusal.
    const QString prefix = QDir::current().relativeFilePath(folder.Path(QStringLiteral("R")));
    EXPECT_EQ(MessageOf([&] { relative.Open(prefix); }),
              QStringLiteral("Invalid argument: '!QFileInfo(baseName).isAbsolute()'"));
}

TEST(ImsStreamTest, WriterNamesItsReaderAndDecoderUse)
{
    ImageWriter writer(2, 2, 1, ImageWriter::BPP_WORD, QString());
    EXPECT_EQ(writer.GetCorrespondingReaderName(), QStringLiteral("Images_16bit_8Bit"));
    EXPECT_EQ(writer.GetCorrespondingReaderType(), QStringLiteral("Cohort.Recording.FrameReader"));
    EXPECT_EQ(writer.GetFormatDescription(), QStringLiteral("Morvane image stream format"));
    EXPECT_FALSE(writer.usesDecoders());
    // The two configurations differ only in the version number: 10.1 is not enough to use
    // decoders, and 10.2.0 is.
    writer.setDecoderConfig({QStringLiteral("Mono12p"), QStringLiteral("Mono 12p"), QVersionNumber(10, 1)});
    EXPECT_FALSE(writer.usesDecoders());
    writer.setDecoderConfig({QStringLiteral("Mono12p"), QStringLiteral("Mono 12p"), QVersionNumber(10, 2, 0)});
    EXPECT_TRUE(writer.usesDecoders());
    EXPECT_EQ(ImageWriter::GetFilenameForFrameData(QStringLiteral("/x/Camera1"), 3), QStringLiteral("/x/Camera1-3.ims"));
}

// Encoded camera frames go to the codec as one row of encoded words on both sides, and come back
// decoded to 16-bit pixels.
TEST(ImsStreamTest, EncodedCameraFramesReadBackDecoded)
{
    const DataObjects::FrameDecoder::DecoderConfiguration raw8{DataObjects::FrameDecoder::Raw8()};
    // Without this decoder registered, the rest of the test would mean nothing, hence an assertion
    // that stops it.
    ASSERT_TRUE(DataObjects::FrameDecoder::frameDecoders().exists(raw8.id));
    for (const char* codec : {"", "LZ4", "Zlib", "DEZ"}) {
        SCOPED_TRACE(codec);
        Folder folder;
        const QString prefix = folder.Path(QStringLiteral("Camera1"));
        std::vector<QByteArray> frames;
        {
            // Opened as a 16-bit stream of 4 x 3 pixels, yet the frames appended below have 12
            // bytes rather than 24, because they are still encoded at one byte per pixel.
            ImageWriter writer(4, 3, 1, ImageWriter::BPP_WORD, QString::fromLatin1(codec));
            writer.setDecoderConfig(raw8);
            writer.Open(prefix);
            for (int k = 0; k < 3; ++k) {
                frames.push_back(Frame(Byte, 4, 3, k));
                Append(writer, frames.back());
            }
        }
        // The configuration is saved next to the stream. The reader below is given only the prefix
        // and no configuration.
        EXPECT_EQ(DataObjects::FrameDecoder::DecoderConfiguration::load(prefix + QStringLiteral("-decoder.xml")), raw8);
        ImsFrameReader reader;
        reader.Open(prefix);
        EXPECT_TRUE(reader.IsDataConsistent());
        // Loaded as words but compared with widened bytes: the first pixel of frame 1 is stored as
        // 31 and must come back as 1F 00.
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(Load(reader, Word, i, 0), Loaded(Byte, frames[i])) << i;
    }
}

// The header and entry functions over files that the fixtures assemble.
TEST(ImsStreamTest, HeaderAndEntryFunctions)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("toc"));
    // Writes the bytes to a fresh file, parses the header and returns the state. WriteFile
    // truncates, so nothing of a longer earlier input is left behind.
    auto read = [&](const QByteArray& bytes, SetApi::ImageHeader& header, SetApi::ImageHeaderV2& header2) {
        WriteFile(path, bytes);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const auto state = SetApi::ReadImageHeaderFromOpenedFile(header, header2, file);
        // After success the position must be 1024, where the entries begin. For the other states
        // the position is compared with itself, so nothing is required of it.
        EXPECT_EQ(file.pos(), state == SetApi::ImageHeaderOk ? 1024 : file.pos());
        return state;
    };
    SetApi::ImageHeader header;
    SetApi::ImageHeaderV2 header2;

    Header full = WordHeader(3, 2);
    // Fills the whole name field, leaving no terminating zero inside it; all 32 characters must
    // come back.
    full.codec = QByteArray(32, 'N');
    EXPECT_EQ(read(HeaderBytes(full), header, header2), SetApi::ImageHeaderOk);
    EXPECT_EQ(header.compressorName, std::string(32, 'N'));

    EXPECT_EQ(read(QByteArray(), header, header2), SetApi::ImageHeaderIncomplete);
    // 1000 bytes contain all the fields, which end at offset 64, but a header counts as complete
    // only with its zero padding.
    EXPECT_EQ(read(HeaderBytes(WordHeader(3, 2)).left(1000), header, header2), SetApi::ImageHeaderIncomplete);
    // Version 3 is the highest accepted here; version 4, with otherwise equal bytes, is
    // unsupported.
    Header three = WordHeader(3, 2);
    three.version = 3;
    EXPECT_EQ(read(HeaderBytes(three), header, header2), SetApi::ImageHeaderOk);
    Header four = WordHeader(3, 2);
    four.version = 4;
    EXPECT_EQ(read(HeaderBytes(four), header, header2), SetApi::ImageHeaderUnsupported);

    WriteFile(path, HeaderBytes(FloatHeader(2, 2)) + EntryBytes({2, 7, 9}));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // The overload without the version-2 structure has nowhere to put the extra fields and refuses
    // a version-2 header.
    EXPECT_EQ(SetApi::ReadImageHeaderFromOpenedFile(header, file), SetApi::ImageHeaderUnsupported);
    // Sets the position explicitly, as the refused read above promises none.
    file.seek(1024);
    SetApi::FrameDescriptor entry;
    EXPECT_TRUE(SetApi::ReadFrameDescriptorFromOpenedFile(entry, file));
    EXPECT_EQ(entry, (SetApi::FrameDescriptor{2, 7, 9}));
    // The file ends after the one entry. The call still returns true, keeps file index 2 and
    // offset 7 and sets the size to 0, so the return value alone does not tell a caller that the
    // entries have run out.
    EXPECT_TRUE(SetApi::ReadFrameDescriptorFromOpenedFile(entry, file));
    EXPECT_EQ(entry, (SetApi::FrameDescriptor{2, 7, 0}));

    QFile out(folder.Path(QStringLiteral("out")));
    EXPECT_EQ(MessageOf([&] { SetApi::WriteImageHeaderToOpenedFile(out, header, header2); }),
              QStringLiteral("file is not opened"));
    out.open(QIODevice::WriteOnly);
    SetApi::ImageHeader named;
    // Eight characters longer than the field: the writer cuts the name to 32 rather than failing
    // or shifting the fields behind it.
    named.compressorName = std::string(40, 'L');
    EXPECT_TRUE(SetApi::WriteImageHeaderToOpenedFile(out, named, {}));
    // Closing flushes QFile's buffer, so the bytes are on disk before they are read back.
    out.close();
    // Spells out a default ImageHeader: version 1 and zeros elsewhere, including framesPerImage,
    // which is 1 by default in the fixture.
    Header expected{1, 0, 0, 0, 0, 0, QByteArray(32, 'L'), 0, 0};
    EXPECT_EQ(ReadBytes(out.fileName()), HeaderBytes(expected));
}

} // namespace

} // namespace ims_stream_test_file
