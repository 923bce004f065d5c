// Writes IMS streams from the byte fixtures of the set library's tests as seed files of the IMS
// target: ims_seeds <folder>.
#include "ImsStreamFixtures.h"
#include "seed_files.h"

#include "Keel/I_Compression.h"
#include "Keel/PluginFactory.h"

#include <QString>

#include <cstdio>
#include <memory>

using namespace ImsFixtures;
using seeds::Write;

namespace {

// Compresses with the codec plug-in of the given name. If there is no such plug-in, or it is not a
// codec, or it reports an error, the raw bytes come back unchanged, and the seed is still written
// under a header that names the codec.
QByteArray Packed(const char* name, const QByteArray& raw, int columns, int rows)
{
    std::shared_ptr<RTE::I_Plugin> plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObject(RTE::I_Compression::Category, name);
    auto codec = std::dynamic_pointer_cast<RTE::I_Compression>(plugin);
    if (!codec)
        return raw;
    codec->SetParameters({{"Columns", columns}, {"Rows", rows}});
    // Size goes in as the capacity of the buffer and comes out as the number of bytes used. The
    // buffer is therefore made for the largest case and trimmed afterwards.
    std::size_t size = codec->GetMaxCompressedSize(std::size_t(raw.size()));
    QByteArray packed(qsizetype(size), '\0');
    if (codec->Compress(raw.constData(), std::size_t(raw.size()), packed.data(), &size) != 0)
        return raw;
    packed.resize(qsizetype(size));
    return packed;
}

// Lays the frames end to end and gives each a table entry with its offset and its length in bytes.
// The header is taken as it is, so callers can make it disagree with the frames.
QByteArray Stream(const Header& header, const std::vector<QByteArray>& frames)
{
    std::vector<Entry> entries;
    QByteArray data;
    for (const QByteArray& frame : frames) {
        // The entry must be made before the frame is added, since the offset is the data length so
        // far. Three frames of eight words start at 0, 16 and 32.
        entries.push_back({1, std::uint64_t(data.size()), std::uint64_t(frame.size())});
        data += frame;
    }
    return FuzzInput(TocBytes(header, entries), data);
}

// A step of 257 raises both bytes of a word by one, so swapped bytes would not show when the seed
// is 0. Words(3, 1) gives 1, 258 and 515.
QByteArray Words(int count, int seed)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        bytes.u16(std::uint16_t(seed + i * 257));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ims_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    Write(folder, "word-4x2-3", Stream(WordHeader(4, 2), {Words(8, 0), Words(8, 1), Words(8, 2)}));
    Header pairs = WordHeader(3, 1);
    // With two frames per image, three frames make one full pair and a second image that lacks its
    // partner.
    pairs.framesPerImage = 2;
    Write(folder, "word-pairs-cut", Stream(pairs, {Words(3, 0), Words(3, 1), Words(3, 2)}));
    Write(folder, "byte-3x3", Stream(ByteHeader(3, 3), {QByteArray("abcdefghi")}));
    // The length is given because the bytes include zeros. Without it the array would end after
    // the first byte.
    Write(folder, "bool-2x2", Stream(BoolHeader(2, 2), {QByteArray("\x01\x00\x00\x01", 4)}));
    Write(folder, "double-1x2", Stream(DoubleHeader(1, 2), {Bytes().f64(0.5).f64(-2)}));
    Header planes = FloatHeader(2, 1);
    planes.frameDepth = 2;
    Write(folder, "float-planes", Stream(planes, {PlanesBytes({Bytes().f32(1).f32(2), Bytes().f32(3).f32(4)})}));
    Header zlibPlanes = planes;
    zlibPlanes.codec = "Zlib";
    // Each plane is compressed on its own as 2 x 1 before PlanesBytes joins them, not both planes
    // as one block.
    const QByteArray plane = Bytes().f32(1).f32(2);
    Write(folder, "float-planes-zlib",
          Stream(zlibPlanes, {PlanesBytes({Packed("Zlib", plane, 2, 1), Packed("Zlib", plane, 2, 1)})}));
    Header zlib = FloatHeader(2, 2);
    zlib.codec = "Zlib";
    Write(folder, "float-zlib", Stream(zlib, {Packed("Zlib", Bytes().f32(1).f32(2).f32(3).f32(4), 2, 2)}));
    // The same name picks the plug-in, fills the header's codec field and ends the file name. The
    // 15 words match the 5 x 3 image.
    for (const char* name : {"LZ4", "DEZ", "FixedBitsOfWord"}) {
        Header coded = WordHeader(5, 3);
        coded.codec = name;
        Write(folder, QStringLiteral("word-%1").arg(name), Stream(coded, {Packed(name, Words(15, 3), 5, 3)}));
    }
    // This seed and the next two each change a single header field of an otherwise plain 4 x 2
    // image.
    Header four = WordHeader(4, 2);
    four.version = 4;
    Write(folder, "version-4", Stream(four, {Words(8, 0)}));
    Header twelve = WordHeader(4, 2);
    twelve.bitsPerPixel = 12;
    Write(folder, "bits-12", Stream(twelve, {Words(8, 0)}));
    Header none = WordHeader(4, 2);
    none.framesPerImage = 0;
    Write(folder, "frames-per-image-0", Stream(none, {Words(8, 0)}));
    // At most the first 700 bytes of the header are kept, with no table and no data after them.
    Write(folder, "toc-short", FuzzInput(HeaderBytes(WordHeader(4, 2)).left(700), {}));
    // The two entries claim 32 bytes, but twelve words are only 24, so the second entry runs 8
    // bytes past the data.
    Write(folder, "data-cut", FuzzInput(TocBytes(WordHeader(4, 2), {{1, 0, 16}, {1, 16, 16}}), Words(12, 0)));
    // A 2 x 1 image of words takes 4 bytes, yet its entry claims 40. The data does hold 40, so
    // only the image size and the entry disagree.
    Write(folder, "entry-oversized", FuzzInput(TocBytes(WordHeader(2, 1), {{1, 0, 40}}), Words(20, 0)));
    // Header fields and entry sizes far beyond what the stream holds.
    Header wide = WordHeader(0xFFFFFFFFu, 1);
    Write(folder, "width-max", Stream(wide, {Words(1, 0)}));
    Header tall = WordHeader(1, 0x7FFFFFFFu);
    Write(folder, "height-7fffffff", Stream(tall, {Words(1, 0)}));
    Header many = WordHeader(1, 1);
    many.framesPerImage = 0xFFFFFFFFu;
    Write(folder, "frames-per-image-max", Stream(many, {Words(1, 0), Words(1, 1)}));
    Header deep = FloatHeader(1, 1);
    deep.frameDepth = 0xFFFFFFFFu;
    Write(folder, "frame-depth-max", Stream(deep, {PlanesBytes({Bytes().f32(1), Bytes().f32(2)})}));
    Header counted = WordHeader(1, 1);
    counted.imageCount = 0xFFFFFFFFu;
    Write(folder, "image-count-max", Stream(counted, {Words(1, 0), Words(1, 1)}));
    // The entry claims the largest 64-bit size while the data is a single word of two bytes.
    Write(folder, "entry-size-max", FuzzInput(TocBytes(WordHeader(1, 1), {{1, 0, ~std::uint64_t(0)}}), Words(1, 0)));
    return 0;
}
