// Writes the camera-file fixtures of the set library's tests as seed files of the Cine, MRAW and
// hypersampling time-stamp targets: camera_seeds <cine folder> <mraw folder> <time-stamp folder>.
#include "CameraFileFixtures.h"
#include "seed_files.h"

#include <QString>

#include <cstdio>

using namespace CameraFixtures;
using seeds::Write;

namespace {

// Each shape below is a copy of an earlier one with a few fields changed, so a change to the first
// shape, its tagged blocks included, reaches every file written here.
void CineSeeds(const QString& folder)
{
    CineShape words;
    words.firstImage = 100;
    // The time-stamp block has two entries, as many as there are images; the exposure block has
    // only one.
    words.blocks = {CineTaggedBlock(1000, "x"), CineTimeStampBlock({{0, 10}, {1u << 31, 10}}), CineExposureBlock({1u << 31})};
    words.images = {Words({1, 2, 3, 4, 5, 6}), Words({7, 8, 9, 10, 11, 12})};
    words.realBitsPerPixel = 12;
    words.whiteLevel = 4064;
    words.blackLevel = 64;
    Write(folder, "words-2x3", CineFile(words));

    // Keeps the two time stamps of the copied shape but has a single image: nine values of one
    // byte for 3 x 3 pixels.
    CineShape bytes = words;
    bytes.bitCount = 8;
    bytes.width = 3;
    bytes.images = {Octets({1, 2, 3, 4, 5, 6, 7, 8, 9})};
    Write(folder, "bytes-3x3", CineFile(bytes));

    CineShape packed = words;
    packed.compression = 1024;
    // The size must fit the packing: six values of 12 bits are 72 bits, which is 9 bytes. The
    // 10-bit file below needs 60 bits, 7.5 bytes, rounded up to 8.
    packed.bitmapImageSize = 9;
    packed.images = {Packed12({1, 2, 3, 4, 5, 6})};
    Write(folder, "packed12", CineFile(packed));
    packed.compression = 256;
    packed.bitmapImageSize = 8;
    packed.images = {QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)};
    Write(folder, "packed10", CineFile(packed));

    // Several values per pixel: at 48 bits a pixel takes three words, so nine words make three
    // pixels, one column of three rows. At 24 bits it takes three bytes, and nine bytes make the
    // same three pixels.
    CineShape wide = words;
    wide.bitCount = 48;
    wide.width = 1;
    wide.images = {Words({1, 2, 3, 4, 5, 6, 7, 8, 9})};
    Write(folder, "wide-48", CineFile(wide));
    wide.bitCount = 24;
    wide.images = {Octets({1, 2, 3, 4, 5, 6, 7, 8, 9})};
    Write(folder, "wide-24", CineFile(wide));

    CineShape annotated = words;
    annotated.annotationSize = 12;
    annotated.annotation = "note";
    Write(folder, "annotated", CineFile(annotated));

    CineShape gap = words;
    gap.markGap = 300;
    Write(folder, "mark-gap", CineFile(gap));
}

// Puts the shape in front of the raw data as seven 32-bit numbers, 28 bytes in all. The start of
// the recording is not part of the shape and comes as a parameter of its own.
QByteArray MRawInput(const MRawShape& shape, std::uint32_t recordingStart, const QByteArray& raw)
{
    return Bytes()
        .u32(shape.framesPerImage)
        .u32(shape.bitsPerPixel)
        .u32(shape.width)
        .u32(shape.height)
        .u32(shape.imageCount)
        .u32(shape.startImage)
        .u32(recordingStart)
        .raw(raw);
}

void MRawSeeds(const QString& folder)
{
    // Each depth gets the same 128 raw bytes and the same frame size, so the part of the data that
    // is used grows with the depth: 24 bits take three times what 8 bits take.
    for (const std::uint32_t bits : {8u, 12u, 16u, 24u}) {
        MRawShape shape;
        shape.bitsPerPixel = bits;
        shape.framesPerImage = 2;
        shape.imageCount = 2;
        Write(folder, QStringLiteral("bits-%1").arg(bits), MRawInput(shape, 0, QByteArray(128, '\x5A')));
    }
    MRawShape shifted;
    shifted.framesPerImage = 2;
    shifted.imageCount = 4;
    // The start image, 100, is ten past the recording start of 90 given below, so the images asked
    // for are not the first of the recording. The 480 raw bytes leave room for data in front of
    // them.
    shifted.startImage = 100;
    Write(folder, "shifted", MRawInput(shifted, 90, QByteArray(16 * 30, '\x11')));
    MRawShape odd;
    odd.bitsPerPixel = 12;
    odd.width = 3;
    odd.height = 3;
    // Nine pixels of 12 bits are 108 bits, or 13.5 bytes, an odd number of half bytes. The raw
    // data has the 13 whole ones.
    Write(folder, "odd-12", MRawInput(odd, 0, QByteArray(13, '\x7F')));
}

// The byte in front of each file tells the two layouts apart: 0 for files from TimeStampsFile, 1
// for those from OldTimeStampsFile. The shape is changed step by step, so unit-us also has version
// 1 and the gap of 8.
void TimeStampSeeds(const QString& folder)
{
    TimeStampsShape shape;
    shape.exposures = {1, 2, 3};
    shape.cdms = {4, 5};
    Write(folder, "current", QByteArray(1, '\0') + TimeStampsFile(shape));
    shape.version = 1;
    shape.gap = 8;
    Write(folder, "version-1-gap", QByteArray(1, '\0') + TimeStampsFile(shape));
    shape.unit = "us";
    Write(folder, "unit-us", QByteArray(1, '\0') + TimeStampsFile(shape));
    Write(folder, "old", QByteArray(1, '\1') + OldTimeStampsFile(0.5, 3, {1, 2, 3}, {4}));
    QByteArray cut = OldTimeStampsFile(0.5, 3, {1, 2}, {4, 5});
    // Takes off the last three bytes, so the file ends before the data that its builder laid out
    // does.
    cut.chop(3);
    Write(folder, "old-cut", QByteArray(1, '\1') + cut);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: camera_seeds <cine folder> <mraw folder> <time-stamp folder>\n");
        return 2;
    }
    CineSeeds(QString::fromLocal8Bit(argv[1]));
    MRawSeeds(QString::fromLocal8Bit(argv[2]));
    TimeStampSeeds(QString::fromLocal8Bit(argv[3]));
    return 0;
}
