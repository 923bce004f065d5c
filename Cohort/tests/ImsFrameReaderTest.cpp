// The IMS frame reader over byte fixtures: refusals of headers and of entries that the data
// files or the destination cannot hold, frames of several planes, 8-bit widening, consistency.
#include "ImsStreamFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/ImsFrameReader.h"

#include "Keel/I_Compression.h"
#include "Keel/PluginFactory.h"
#include "Keel/PluginRegistry.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/FrameDecoders/DecoderConfiguration.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace ims_frame_reader_test_file {

namespace {

using namespace ImsFixtures;
using SetApi::ImsFrameReader;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;

// Two bytes a value: the sizes and offsets in the entries of the tests below are counted in these
// bytes, not in pixels.
QByteArray Words(std::initializer_list<std::uint16_t> values)
{
    Bytes bytes;
    for (auto v : values)
        bytes.u16(v);
    return bytes;
}

QByteArray Floats(std::initializer_list<float> values)
{
    Bytes bytes;
    for (auto v : values)
        bytes.f32(v);
    return bytes;
}

// Compresses one plane with the same kind of plugin the reader looks up by the codec name in the
// header, so the fixtures hold real codec output.
QByteArray Packed(const char* codecName, const QByteArray& raw, std::uint64_t columns, std::uint64_t rows)
{
    std::shared_ptr<RTE::I_Plugin> plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObject(RTE::I_Compression::Category, codecName);
    auto codec = std::dynamic_pointer_cast<RTE::I_Compression>(plugin);
    codec->SetParameters({{"Columns", int(columns)}, {"Rows", int(rows)}});
    // The variable goes in as the capacity of the buffer and comes out as the bytes used. Without
    // the resize below, the stored entry would include unused bytes at the end.
    std::size_t size = codec->GetMaxCompressedSize(std::size_t(raw.size()));
    QByteArray packed(qsizetype(size), '\0');
    EXPECT_EQ(codec->Compress(raw.constData(), std::size_t(raw.size()), packed.data(), &size), 0);
    packed.resize(qsizetype(size));
    return packed;
}

TEST(ImsFrameReaderTest, HeaderRefusals)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("S"));
    const QString toc = prefix + QStringLiteral("-0.ims");
    // Takes a new reader for each set of bytes, since a reader that is open refuses a second Open.
    // The message is empty if Open does not throw.
    auto openMessage = [&](const QByteArray& bytes) {
        WriteFile(toc, bytes);
        ImsFrameReader reader;
        return MessageOf([&] { reader.Open(prefix); });
    };

    // The file ends within the header, one byte below 1024, and nothing may be taken from the part
    // that is there.
    EXPECT_EQ(openMessage(HeaderBytes(WordHeader(4, 2)).left(1023)),
              QStringLiteral("Reading header from ") + toc + QStringLiteral(" failed."));
    Header twelve = WordHeader(4, 2);
    twelve.bitsPerPixel = 12;
    EXPECT_EQ(openMessage(HeaderBytes(twelve)),
              QStringLiteral("Header mismatch of bits_per_pixel [bpp] property: header denotes 12 [bpp] reader "
                             "supports only 16 and 8."));
    Header none = WordHeader(4, 2);
    // Entries are grouped into images by this number, and 0 gives no grouping. The table holds an
    // entry here because a stream without entries may say anything in its header.
    none.framesPerImage = 0;
    EXPECT_EQ(openMessage(TocBytes(none, {{1, 0, 16}})),
              QStringLiteral("Header of %1 denotes 0 frames per image.").arg(toc));
    Header unknownCodec = WordHeader(4, 2);
    unknownCodec.codec = "Foo";
    EXPECT_EQ(openMessage(HeaderBytes(unknownCodec)), QStringLiteral("Missing or unsupported compression plugin Foo"));
    Header dataType = FloatHeader(4, 2);
    dataType.dataType = 9;
    EXPECT_EQ(openMessage(HeaderBytes(dataType)), QStringLiteral("Unsupported data type 9 in header of %1.").arg(toc));
    // The same float header with its own data type opens, so the refusal before it comes from the
    // 9 alone.
    EXPECT_EQ(openMessage(HeaderBytes(FloatHeader(4, 2))), QString());

    Header four = WordHeader(4, 2);
    four.version = 4;
    WriteFile(toc, TocBytes(four, {{1, 0, 16}}));
    ImsFrameReader reader;
    // An unknown version does not throw. The reader counts as open, offers no images although an
    // entry is stored, and has to be asked through IsValidVersion.
    EXPECT_EQ(MessageOf([&] { reader.Open(prefix); }), QString());
    EXPECT_FALSE(reader.IsValidVersion());
    EXPECT_EQ(reader.GetImageCount(), 0u);
    EXPECT_EQ(MessageOf([&] { reader.Open(prefix); }), QStringLiteral("Reader is already opened."));
}

// The destination's type must match the stream's: nothing is converted to float, double or bool.
// The index checks then use the matching type, so they are not hidden by a refusal of the type.
TEST(ImsFrameReaderTest, TypedLoadsCheckTheDataType)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("S"));
    WriteStream(prefix, WordHeader(2, 1), {Words({1, 2})});
    ImsFrameReader reader;
    reader.Open(prefix);
    float f[2];
    double d[2];
    bool b[2];
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 0, f); }), QStringLiteral("No float image data in stream."));
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 0, d); }), QStringLiteral("No double image data in stream."));
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 0, b); }), QStringLiteral("No bool image data in stream."));
    unsigned short w[2];
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(1, 0, w); }), QStringLiteral("Image index out of range."));
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 1, w); }), QStringLiteral("Frame index out of range."));
    EXPECT_EQ(MessageOf([&] { reader.LoadPlane(0, 1, 0, w); }), QStringLiteral("Plane index out of range"));
    // A frame without several planes can also be read as plane 0.
    reader.LoadPlane(0, 0, 0, w);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], 2);
}

TEST(ImsFrameReaderTest, CutOrMissingDataFile)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("S"));
    WriteStream(prefix, WordHeader(2, 2), {Words({1, 2, 3, 4}), Words({5, 6, 7, 8})});
    // Seven of the eight words remain, 14 bytes. The first frame takes bytes 0 to 7 and still
    // loads; the second needs bytes 8 to 15 and is refused instead of being filled up.
    WriteFile(prefix + QStringLiteral("-1.ims"), Words({1, 2, 3, 4, 5, 6, 7}));
    ImsFrameReader reader;
    reader.Open(prefix);
    EXPECT_FALSE(reader.IsDataConsistent());
    unsigned short w[4];
    reader.LoadFrame(0, 0, w);
    EXPECT_EQ(w[3], 4);
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(1, 0, w); }),
              QStringLiteral("Corrupt data for imageIndex 1 and frameIndex 0 in ") + prefix);

    // The reader stays open while the file goes. The next load has to report it, so an earlier
    // successful read is no promise for a later one.
    QFile::remove(prefix + QStringLiteral("-1.ims"));
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 0, w); }),
              QStringLiteral("Open file error for read-only mode for ") + prefix + QStringLiteral("-1.ims"));
}

TEST(ImsFrameReaderTest, ImageCountAndConsistency)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("S"));
    Header counted = WordHeader(1, 1);
    counted.imageCount = 5;
    // Two entries make an image, so the frames of image 0 are the words at offsets 0 and 2, and
    // frame 1 reads the value 2.
    counted.framesPerImage = 2;
    // Three entries make one image of two frames; the third belongs to no whole image.
    WriteFile(prefix + QStringLiteral("-0.ims"), TocBytes(counted, {{1, 0, 2}, {1, 2, 2}, {1, 4, 2}}));
    WriteFile(prefix + QStringLiteral("-1.ims"), Words({1, 2, 3}));
    ImsFrameReader reader;
    reader.Open(prefix);
    // The header's count stays as written, but no more images are promised than the entries hold.
    EXPECT_EQ(reader.GetImageCount(), 1u);
    EXPECT_FALSE(reader.IsDataConsistent());
    unsigned short w = 0;
    reader.LoadFrame(0, 1, &w);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(1, 0, &w); }), QStringLiteral("Image index out of range."));

    // Close makes the same reader ready for another Open, here on a rewritten table of contents.
    reader.Close();
    // The header's count now matches the one whole image, but the third entry is still left over,
    // and that alone makes the stream inconsistent.
    counted.imageCount = 1;
    WriteFile(prefix + QStringLiteral("-0.ims"), TocBytes(counted, {{1, 0, 2}, {1, 2, 2}, {1, 4, 2}}));
    reader.Open(prefix);
    EXPECT_EQ(reader.GetImageCount(), 1u);
    EXPECT_FALSE(reader.IsDataConsistent());

    reader.Close();
    // A count of 0 states nothing, so the entries decide: four make two images. The last two share
    // the same stored bytes, which is no contradiction.
    counted.imageCount = 0;
    WriteFile(prefix + QStringLiteral("-0.ims"), TocBytes(counted, {{1, 0, 2}, {1, 2, 2}, {1, 4, 2}, {1, 4, 2}}));
    reader.Open(prefix);
    EXPECT_EQ(reader.GetImageCount(), 2u);
    EXPECT_TRUE(reader.IsDataConsistent());
}

// Only whole entries count, an image only when all its entries are whole, and the images offered
// end at the first whose frames do not lie in the data file (of four words here).
TEST(ImsFrameReaderTest, WholeEntriesAndDataMakeTheImages)
{
    struct Case
    {
        const char* name;
        std::uint32_t headerCount;
        std::uint32_t framesPerImage;
        std::vector<Entry> entries;
        int cutBytes;
        SetApi::Private::ImsStreamContents contents;
        unsigned readable;
        bool consistent = false;
    };
    const std::vector<Entry> three = {{1, 0, 2}, {1, 2, 2}, {1, 4, 2}};
    // The contents list the header's count, the images by entries, the images whole up to the
    // first gap, the bytes left over, and whether a whole image follows that gap. An entry has 20
    // bytes, so one left-over entry and a cut one of 12 give 32.
    const Case cases[] = {
        {"three whole entries", 0, 1, three, 0, {0, 3, 3, 0, false}, 3, true},
        {"a cut entry of 1 byte", 0, 1, three, 1, {0, 3, 3, 1, false}, 3},
        {"a cut entry of 19 bytes", 0, 1, three, 19, {0, 3, 3, 19, false}, 3},
        {"an image of one of its two entries", 0, 2, three, 0, {0, 1, 1, 20, false}, 1},
        {"an image of one entry and a cut one", 0, 2, three, 12, {0, 1, 1, 32, false}, 1},
        {"the last frame past the data", 0, 1, {{1, 0, 2}, {1, 2, 2}, {1, 7, 2}}, 0, {0, 3, 2, 0, false}, 2},
        {"a frame past the data before one in it", 0, 1, {{1, 0, 2}, {1, 8, 2}, {1, 4, 2}}, 0, {0, 3, 1, 0, true}, 1},
        {"a frame of a missing data file", 0, 1, {{1, 0, 2}, {2, 0, 2}, {1, 4, 2}}, 0, {0, 3, 1, 0, true}, 1},
        {"the header counts fewer", 2, 1, three, 0, {2, 3, 3, 0, false}, 2},
        {"the header counts more", 0xFFFFFFFFu, 1, three, 0, {0xFFFFFFFFu, 3, 3, 0, false}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const QString prefix = folder.Path(QStringLiteral("S"));
        Header header = WordHeader(1, 1);
        header.imageCount = c.headerCount;
        header.framesPerImage = c.framesPerImage;
        // A complete entry of this kind would point at the last two of the 8 data bytes and be
        // valid. It must be ignored because it is cut, not because of what it points to.
        const QByteArray cut = EntryBytes({1, 6, 2}).left(c.cutBytes);
        WriteFile(prefix + QStringLiteral("-0.ims"), TocBytes(header, c.entries) + cut);
        WriteFile(prefix + QStringLiteral("-1.ims"), Words({1, 2, 3, 4}));
        ImsFrameReader reader;
        reader.Open(prefix);
        const SetApi::Private::ImsStreamContents& contents = reader.contents();
        EXPECT_EQ(contents.headerImageCount, c.contents.headerImageCount);
        EXPECT_EQ(contents.entryImages, c.contents.entryImages);
        EXPECT_EQ(contents.wholeImages, c.contents.wholeImages);
        EXPECT_EQ(contents.bytesPastImages, c.contents.bytesPastImages);
        EXPECT_EQ(contents.wholeImageBeyond, c.contents.wholeImageBeyond);
        // The offered count is the smaller of the whole images and the header's count, unless the
        // header says 0. With an unreadable image in the middle the count ends before it, even if
        // the next one is whole.
        EXPECT_EQ(reader.GetImageCount(), c.readable);
        EXPECT_EQ(reader.IsDataConsistent(), c.consistent);
        EXPECT_EQ(contents.saysWhatItHolds(), c.consistent);
        unsigned short w[2] = {};
        // The last image offered must really load, with its last frame. The subtraction relies on
        // each row offering at least one image.
        reader.LoadFrame(c.readable - 1, c.framesPerImage - 1, w);
        // The refused index is the first one past the entries. Images between the offered count
        // and the entries, such as 1 and 2 in the row with a missing data file, are not tried
        // here.
        EXPECT_EQ(MessageOf([&] { reader.LoadFrame(c.contents.entryImages, 0, w); }),
                  QStringLiteral("Image index out of range."));
    }
}

// A header makes nothing that the stream's files could not have made: no more frames per image
// than entries, and no image whose frames, planes and pixels exceed the files at the largest
// expansion of any codec. A table of contents without entries makes nothing, whatever it says.
TEST(ImsFrameReaderTest, HeadersBeyondTheFilesAreRefused)
{
    struct Case
    {
        const char* name;
        std::uint32_t framesPerImage;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t frameDepth;
        unsigned entries;
        bool opens;
    };
    // The data file has 8 bytes. A width of 200000 words needs 400000 and still opens, because a
    // codec may expand that much; 0x7FFFFFFF words need over 4 billion and are refused. The row of
    // height 0 has a product of 0 pixels, so its width has to be checked by itself. 65535 planes
    // of 4 bytes would be fewer bytes than the accepted wide frame, so planes are held to a
    // tighter bound.
    const Case cases[] = {
        {"frames per image of the entries", 2, 2, 1, 0, 2, true},
        {"frames per image beyond the entries", 3, 2, 1, 0, 2, false},
        {"frames per image 0xFFFFFFFF", 0xFFFFFFFFu, 2, 1, 0, 2, false},
        {"a wide frame that zlib could make", 1, 200000, 1, 0, 2, true},
        {"a frame wider than the files hold", 1, 0x7FFFFFFF, 1, 0, 2, false},
        {"a frame of no pixels but a width beyond int", 1, 0x80000000u, 0, 0, 2, false},
        {"rows 0xFFFF x 0xFFFF", 1, 0xFFFF, 0xFFFF, 0, 2, false},
        {"planes 0xFFFF", 1, 2, 1, 0xFFFF, 2, false},
        {"planes 0xFFFFFFFF", 1, 2, 1, 0xFFFFFFFFu, 2, false},
        {"nothing stored, anything said", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const QString prefix = folder.Path(QStringLiteral("S"));
        Header header = WordHeader(c.width, c.height);
        header.framesPerImage = c.framesPerImage;
        header.frameDepth = c.frameDepth;
        // The entries themselves are valid, 4 bytes each and side by side in the data file, so a
        // refusal can only come from the header.
        std::vector<Entry> entries;
        for (unsigned e = 0; e < c.entries; ++e)
            entries.push_back({1, 4u * e, 4});
        WriteFile(prefix + QStringLiteral("-0.ims"), TocBytes(header, entries));
        WriteFile(prefix + QStringLiteral("-1.ims"), Words({1, 2, 3, 4}));
        ImsFrameReader reader;
        const QString message = MessageOf([&] { reader.Open(prefix); });
        EXPECT_EQ(message.isEmpty(), c.opens) << message.toStdString();
        // The end of the message differs from row to row; the common beginning shows that the
        // header was refused and not something found later.
        if (!c.opens) {
            EXPECT_TRUE(message.startsWith(QStringLiteral("Header of ") + prefix + QStringLiteral("-0.ims denotes ")))
                << message.toStdString();
        }
    }
}

// A stored frame never lands beyond the destination, whatever its entry says.
TEST(ImsFrameReaderTest, EntriesLargerThanTheFrameAreRefused)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("S"));
    // The frame takes two words, 4 bytes, while its entry holds 10.
    WriteStream(prefix, WordHeader(2, 1), {Words({1, 2, 3, 4, 5})});
    ImsFrameReader reader;
    reader.Open(prefix);
    // The third element lies just behind the frame and serves as a guard: it must keep its value
    // after the refused load.
    std::vector<unsigned short> w(3, 0xEEEE);
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 0, w.data()); }),
              QStringLiteral("Corrupt data for imageIndex 0 and frameIndex 0 in ") + prefix);
    EXPECT_EQ(w[2], 0xEEEE);
}

TEST(ImsFrameReaderTest, ShortCodecOutputIsADecompressionFailure)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("S"));
    Header header = WordHeader(4, 2);
    header.codec = "LZ4";
    // The first frame is intact LZ4 data of 4 words where the header asks for 8. Codec output that
    // is too short is an error, unlike an uncompressed short block, whose rest is filled with
    // zeros. The second frame shows that the reader can go on afterwards.
    WriteStream(prefix, header, {Packed("LZ4", Words({1, 2, 3, 4}), 4, 1), Packed("LZ4", Words({1, 2, 3, 4, 5, 6, 7, 8}), 4, 2)});
    ImsFrameReader reader;
    reader.Open(prefix);
    unsigned short w[8];
    EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 0, w); }), QStringLiteral("Decompression failed."));
    reader.LoadFrame(1, 0, w);
    EXPECT_EQ(w[7], 8);
}

TEST(ImsFrameReaderTest, EightBitFramesAreWidened)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("S"));
    // 0xFF and 0x80 have their top bit set and must become 255 and 128. Widening through a signed
    // char would give 0xFFFF and 0xFF80.
    WriteStream(prefix, ByteHeader(3, 1), {QByteArray("\x01\xFF\x80", 3)});
    ImsFrameReader reader;
    reader.Open(prefix);
    unsigned short w[3];
    reader.LoadFrame(0, 0, w);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], 255);
    EXPECT_EQ(w[2], 128);
}

TEST(ImsFrameReaderTest, FramesOfSeveralPlanes)
{
    struct Case
    {
        const char* name;
        const char* codec;
    };
    for (const Case& c : {Case{"uncompressed", ""}, Case{"Zlib", "Zlib"}}) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const QString prefix = folder.Path(QStringLiteral("S"));
        Header header = FloatHeader(3, 1);
        header.frameDepth = 3;
        header.codec = c.codec;
        std::vector<QByteArray> planes = {Floats({1, 2, 3}), Floats({4, 5, 6}), Floats({7, 8, 9})};
        std::vector<QByteArray> stored = planes;
        // Each plane is compressed by itself, so a single one can be unpacked without the others.
        // The packed lengths may differ, and a plane is found through the lengths stored before
        // it.
        if (*c.codec)
            for (QByteArray& plane : stored)
                plane = Packed(c.codec, plane, 3, 1);
        // The second image holds the same planes in reverse, so its plane p equals planes[2 - p].
        // A reader that ignored the image index or the plane index would return the wrong values.
        WriteStream(prefix, header, {PlanesBytes(stored), PlanesBytes({stored[2], stored[1], stored[0]})});
        ImsFrameReader reader;
        reader.Open(prefix);
        EXPECT_EQ(reader.GetFrameDepth(), 3u);
        EXPECT_TRUE(reader.IsDataConsistent());
        float v[3];
        // LoadFrame has room for one plane only, so a frame of three is refused rather than read
        // in part.
        EXPECT_EQ(MessageOf([&] { reader.LoadFrame(0, 0, v); }), QStringLiteral("Can't load multi planes with LoadFrame."));
        for (unsigned p = 0; p < 3; ++p) {
            reader.LoadPlane(0, p, 0, v);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(v), 12), planes[p]) << p;
            reader.LoadPlane(1, p, 0, v);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(v), 12), planes[2 - p]) << p;
        }
        EXPECT_EQ(MessageOf([&] { reader.LoadPlane(0, 3, 0, v); }), QStringLiteral("Plane index out of range"));
    }
}

TEST(ImsFrameReaderTest, PlaneLengthsBeyondTheFileOrTheDestinationAreRefused)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("S"));
    Header header = FloatHeader(2, 1);
    header.frameDepth = 2;
    // Each plane is preceded by its length as 64 bits. The second one claims 1000 bytes while 4
    // follow, so the length points past the end of the data.
    const QByteArray beyond = Bytes().u64(8).raw(Floats({1, 2})).u64(1000).raw(Floats({3}));
    WriteStream(prefix, header, {PlanesBytes({Floats({1, 2}), Floats({3, 4, 5})}), beyond});
    ImsFrameReader reader;
    reader.Open(prefix);
    // A plane takes two floats; the third is a guard behind them. In the first image the second
    // plane holds 12 bytes for a destination of 8, which would overwrite the guard.
    float v[3] = {0, 0, -1};
    // The planes are checked one by one: the first plane of a frame with a broken second one still
    // loads.
    reader.LoadPlane(0, 0, 0, v);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(MessageOf([&] { reader.LoadPlane(0, 1, 0, v); }),
              QStringLiteral("Corrupt data for imageIndex 0 and frameIndex 0 and planeIndex 1 in ") + prefix);
    EXPECT_EQ(v[2], -1.0f);
    EXPECT_EQ(MessageOf([&] { reader.LoadPlane(1, 1, 0, v); }),
              QStringLiteral("Corrupt data for imageIndex 1 and frameIndex 0 and planeIndex 1 in ") + prefix);
}

// The pixels of one frame's stored block: byte b is 1 + b % 251, never 0.
QByteArray StoredBlock(std::size_t bytes)
{
    QByteArray block(qsizetype(bytes), '\0');
    // The period of 251 is odd, so it does not line up with the rows of 64 pixels, and data
    // shifted by a row would not look right by chance.
    for (qsizetype b = 0; b < block.size(); ++b)
        block[b] = char(1 + b % 251);
    return block;
}

template <class T>
void LoadInto(ImsFrameReader& reader, unsigned image, unsigned plane, bool asPlane, void* memory)
{
    // Gives all pixel types one signature, so that a table can hold the load as a function
    // pointer. The frame index is 0 throughout, as these streams have one frame per image.
    if (asPlane)
        reader.LoadPlane(image, plane, 0, static_cast<T*>(memory));
    else
        reader.LoadFrame(image, 0, static_cast<T*>(memory));
}

// Bytes of the loaded pixels that differ from what the stored block holds for the first stored
// pixels (8-bit pixels widened) and from zero for the rest.
std::size_t WrongBytes(const std::vector<unsigned char>& loaded, std::size_t loadedBytes, std::size_t storedBytes,
                       std::size_t storedPixels)
{
    const QByteArray block = StoredBlock(storedPixels * storedBytes);
    std::size_t wrong = 0;
    for (std::size_t at = 0; at < loaded.size(); ++at) {
        // Finds which pixel and which byte of it is looked at. For 8-bit pixels widened to 16,
        // position 4 is the low byte of pixel 2 and must equal block[2], which is 3; position 5 is
        // its high byte, lies beyond the one stored byte, and must be 0.
        const std::size_t pixel = at / loadedBytes;
        const std::size_t byte = at % loadedBytes;
        const unsigned char expected =
            pixel < storedPixels && byte < storedBytes ? static_cast<unsigned char>(block[qsizetype(pixel * storedBytes + byte)]) : 0;
        wrong += loaded[at] != expected;
    }
    return wrong;
}

// A stored block shorter than its frame (the stream writer stores any block that is not empty)
// fills the pixels it reaches; the rest of the frame or plane is zero, never what the memory held
// before, in every pixel form and through LoadFrame and LoadPlane alike.
TEST(ImsFrameReaderTest, ShortStoredFramesLeaveZerosBeyondThem)
{
    constexpr unsigned Side = 64;
    constexpr std::size_t Pixels = Side * Side;
    using Load = void (*)(ImsFrameReader&, unsigned, unsigned, bool, void*);
    // Bytes per pixel are kept apart for the file and for memory, because 8-bit pixels take one
    // byte stored and two loaded; in the other forms the two agree.
    struct Form
    {
        const char* name;
        Header header;
        std::size_t storedBytes;
        std::size_t loadedBytes;
        Load load;
    };
    Header planes = FloatHeader(Side, Side);
    planes.frameDepth = 2;
    const Form forms[] = {
        {"word", WordHeader(Side, Side), 2, 2, &LoadInto<unsigned short>},
        {"byte", ByteHeader(Side, Side), 1, 2, &LoadInto<unsigned short>},
        {"float", FloatHeader(Side, Side), 4, 4, &LoadInto<float>},
        {"double", DoubleHeader(Side, Side), 8, 8, &LoadInto<double>},
        {"bool", BoolHeader(Side, Side), 1, 1, &LoadInto<bool>},
        {"float, two planes", planes, 4, 4, &LoadInto<float>},
    };
    // Nothing stored at all, a few pixels, and a frame lacking just its last pixel: 4095 of 4096.
    const std::size_t counts[] = {0, 8, Pixels - 1};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // A header that says 0 planes still describes one, so the loop over planes has to run at
        // least once.
        const unsigned depth = std::max(form.header.frameDepth, 1u);
        Folder folder;
        const QString prefix = folder.Path(QStringLiteral("S"));
        std::vector<QByteArray> frames;
        for (const std::size_t n : counts) {
            const QByteArray block = StoredBlock(n * form.storedBytes);
            // With several planes the lengths are written in front, so each plane is short by
            // itself and not just the end of the frame.
            frames.push_back(depth == 1 ? block : PlanesBytes({block, block}));
        }
        WriteStream(prefix, form.header, frames);
        ImsFrameReader reader;
        reader.Open(prefix);
        // Short blocks are consistent data: the check asks whether the stored bytes exist, not
        // whether they fill the frame.
        EXPECT_TRUE(reader.IsDataConsistent());
        for (unsigned image = 0; image < 3; ++image)
            for (unsigned plane = 0; plane < depth; ++plane)
                for (const bool asPlane : {false, true}) {
                    // LoadFrame refuses frames of several planes, so these are read through
                    // LoadPlane alone.
                    if (depth > 1 && !asPlane)
                        continue;
                    // Filled with 0xAB, so that memory the reader left untouched differs from the
                    // zeros it has to write.
                    std::vector<unsigned char> loaded(Pixels * form.loadedBytes, 0xAB);
                    form.load(reader, image, plane, asPlane, loaded.data());
                    EXPECT_EQ(WrongBytes(loaded, form.loadedBytes, form.storedBytes, counts[image]), 0u)
                        << counts[image] << " pixels stored, plane " << plane << (asPlane ? ", LoadPlane" : ", LoadFrame");
                }
    }
}

// A decoder writes the pixels of the groups it is given: a short block of encoded groups leaves
// the rest of the frame zero.
TEST(ImsFrameReaderTest, ShortEncodedFramesLeaveZerosBeyondThem)
{
    constexpr unsigned Side = 64;
    constexpr std::size_t Pixels = Side * Side;
    struct Decoder
    {
        const char* id;
        std::size_t groupBytes;
        std::size_t groupPixels;
    };
    // A group is the smallest unit a decoder takes: 2 bytes for one pixel, or 3 bytes for two
    // pixels of 12 bits.
    for (const Decoder& decoder : {Decoder{"raw-16-bit", 2, 1}, Decoder{"mono-12p", 3, 2}}) {
        SCOPED_TRACE(decoder.id);
        // The last count is the largest one below the whole frame that ends on a group: 4095 for
        // one pixel a group, 4095 / 2 * 2 = 4094 for two. Such a block of 4094 pixels has 4094 / 2
        // * 3 = 6141 bytes.
        const std::size_t counts[] = {0, 8, (Pixels - 1) / decoder.groupPixels * decoder.groupPixels};
        Folder folder;
        const QString prefix = folder.Path(QStringLiteral("S"));
        std::vector<QByteArray> frames;
        for (const std::size_t n : counts)
            frames.push_back(StoredBlock(n / decoder.groupPixels * decoder.groupBytes));
        WriteStream(prefix, WordHeader(Side, Side), frames);
        // The decoder is named in a file beside the stream, sharing its prefix. It has to be there
        // before Open, which creates the decoder.
        DataObjects::FrameDecoder::DecoderConfiguration(QString::fromLatin1(decoder.id), QStringLiteral("test"),
                                                        QVersionNumber(10, 2))
            .save(prefix + QStringLiteral("-decoder.xml"));
        ImsFrameReader reader;
        reader.Open(prefix);
        for (unsigned image = 0; image < 3; ++image) {
            std::vector<unsigned short> loaded(Pixels, 0xABAB);
            reader.LoadFrame(image, 0, loaded.data());
            std::size_t wrong = 0;
            // Stored bytes are never 0, so both decoders give a nonzero value for each stored
            // pixel, and zero must begin exactly at the stored count. The value 0xABAB means
            // memory left untouched: neighbouring stored bytes differ, and 12 bits cannot hold it.
            for (std::size_t k = 0; k < Pixels; ++k)
                wrong += (k < counts[image]) != (loaded[k] != 0) || loaded[k] == 0xABAB;
            EXPECT_EQ(wrong, 0u) << counts[image] << " pixels stored";
        }
    }
}

TEST(ImsFrameReaderTest, UnknownFrameDecoder)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("S"));
    WriteStream(prefix, WordHeader(2, 1), {Words({1, 2})});
    // The three arguments are the id the decoder is looked up by, the name to show, and a program
    // version. The message uses the last two, so a user learns which version to get even though
    // the id is unknown here.
    DataObjects::FrameDecoder::DecoderConfiguration(QStringLiteral("NoSuchDecoder"), QStringLiteral("No such"),
                                                    QVersionNumber(11, 3))
        .save(prefix + QStringLiteral("-decoder.xml"));
    ImsFrameReader reader;
    // The pixels are plain words that would load without a decoder, yet Open refuses rather than
    // giving out data that may be encoded.
    EXPECT_EQ(MessageOf([&] { reader.Open(prefix); }),
              QStringLiteral("Cannot create frame decoder 'No such'. Use at least NoRix 11.3!"));
}

TEST(ImsFrameReaderTest, PluginIdentity)
{
    // The factory finds the reader by these two strings, so they are part of the interface:
    // changing either breaks code that creates the reader by name.
    const std::unique_ptr<RTE::I_Plugin> plugin = RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(
        "Cohort.Recording.FrameReader", "Images_16bit_8Bit");
    // ASSERT ends the test here if the plugin is missing or of another class, before the pointer
    // is used below.
    ASSERT_TRUE(dynamic_cast<ImsFrameReader*>(plugin.get()));
    EXPECT_EQ(plugin->GetPluginName(), "Cohort.Recording.FrameReader");
    EXPECT_EQ(plugin->GetPluginType(), "Images_16bit_8Bit");
    EXPECT_EQ(plugin->GetPluginDescription(), "Reader for raw images with 16- or 8-bit, optionally compressed, for "
                                              "float and for double and for bool images.");
}

} // namespace

} // namespace ims_frame_reader_test_file
