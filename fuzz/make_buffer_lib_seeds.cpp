// Writes the buffer-library reader's test fixtures as seed files: buffer_lib_seeds <folder>.
#include "BufferLibFixtures.h"
#include "OldFileBuilder.h"
#include "seed_files.h"

#include <cstdio>
#include <string>

using namespace BufferLibTest;

namespace {

// Hands the fixture builder's bytes on in the type that the shared seed writer takes. The
// QByteArray made here owns a copy, so a fixture may be a temporary.
void Write(const QString& folder, const std::string& name, const Bytes& bytes)
{
    seeds::Write(folder, QString::fromStdString(name),
                 QByteArray(reinterpret_cast<const char*>(bytes.data().data()), qsizetype(bytes.size())));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: buffer_lib_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const CrossCase& c : CrossCases())
        Write(folder, c.name + ".im7", c.file);
    // These fixtures carry no names, so they are numbered in the order of the list: sections0.im7,
    // sections1.im7 and so on.
    int walk = 0;
    for (const Bytes& file : SectionWalkFiles())
        Write(folder, "sections" + std::to_string(walk++) + ".im7", file);

    // Six mask bytes, shared by the raw, zlib and lz4 files below, so that these differ in their
    // packing alone. The 7 makes one entry that is neither 0 nor 1.
    Bytes raw;
    for (unsigned byte : {1u, 0u, 7u, 0u, 0u, 1u})
        raw.U8(byte);
    Write(folder, "mask-raw.im7", MaskFile(2, raw));
    // The packed masks use 5 in place of 2 as the first argument, and their data starts with the
    // packing's number, which must be the one given to Block: 2 here, 20 in the next file.
    Write(folder, "mask-zlib.im7", MaskFile(5, Bytes().I32(2).Append(Block(2, raw, 3, false))));
    Write(folder, "mask-lz4.im7", MaskFile(5, Bytes().I32(20).Append(Block(20, raw, 3, false))));
    Write(folder, "isvalid.vc7", IsValidFile(ScalarRecord("isValid", -4, 2, 1, Words({1, 0}))));
    // Two records of the same name but of different element types, floats under -3 and doubles
    // under -5, so a reader meets a duplicate name whose values differ in size.
    Write(folder, "scalars.im7",
          ScalarListFile({ScalarRecord("temp", -3, 2, 1, Floats({1, 2})), ScalarRecord("temp", -5, 2, 1, Bytes().F64(3).F64(4))}));
    {
        // ACTIVE_CHOICE has one entry for each of the three vectors, and so have all the blocks
        // that follow. The loop adds four pairs of U and V, numbered 0 to 3; the entries 1, 3 and
        // 2 stay within that range.
        std::vector<VectorBlock> blocks = {{5, "ACTIVE_CHOICE", Bytes().I32(1).I32(3).I32(2)}};
        for (int c = 0; c < 4; ++c) {
            // The choice's number is among the values, at the first place in U and at the second
            // in V, so the pairs can be told apart: U2 is 2, 1, 2 and V2 is 3, 2, 4.
            blocks.push_back({4, "U" + std::to_string(c), Floats({float(c), 1, 2})});
            blocks.push_back({4, "V" + std::to_string(c), Floats({3, float(c), 4})});
        }
        blocks.push_back({1, "ENABLED", Bytes().U8(1).U8(1).U8(0)});
        Write(folder, "plane-vectors-four.vc7", VectorPlaneFile(1, 3, {blocks}));
    }
    {
        // The size and the data must agree: 100 x 5 pixels take the 500 words written below.
        HeaderFields h;
        h.sizeX = 100;
        h.sizeY = 5;
        Write(folder, "legacy-profile.im7",
              PlainFile(h, Words(std::vector<std::uint16_t>(500, 3)), StringTag("ViewWinType", "2")));
    }
    {
        // Tags of many kinds in one file: names with and without a number at the end, values of
        // several lines, values with a unit, and two binary arrays. Both camera names have the
        // same value.
        Bytes tags = StringTag("DisplayReplaceByZero3", "5")
                         .Append(StringTag("FrameScaleX1", "2\n0\n[mm]\nx"))
                         .Append(StringTag("Frame_RGB_MATRIX", "2"))
                         .Append(StringTag("CameraName0", "1"))
                         .Append(StringTag("CameraName1", "1"))
                         .Append(StringTag("PivDt", "5 us"))
                         .Append(StringTag("FrameTimes", "3 us\n4 us"))
                         .Append(StringTag("PreferredDisplayMode", "1"))
                         .Append(StringTag("Title2", "t"))
                         .Append(Tag(9, ArrayName("AcqTimeSeries").I32(2).I32(3000)))
                         .Append(Tag(17, ArrayName("Grid1").I32(2).I32(1).F64(1).F64(2)));
        // Four frames of one pixel keep the data down to four words, so the file consists mostly
        // of tags.
        HeaderFields h;
        h.sizeX = 1;
        h.sizeY = 1;
        h.frames = 4;
        Write(folder, "tags.im7", PlainFile(h, Words({1, 2, 3, 4}), tags));
    }
    // An older file under this name, and counts that the file cannot carry.
    Write(folder, "old.im7", OldFile(OldHeaderFields{}, Words({1, 2, 3, 4})));
    // Each of these three calls puts its large number in a different argument: 2000000 in the
    // first, then 2000000 in the second, then 32767 in the third beside 60 in the first.
    Write(folder, "tiny-frames.im7", TinyFramesInOneZlibBlock(2000000, 1, 0));
    Write(folder, "tiny-planes.im7", TinyFramesInOneZlibBlock(1, 2000000, 0));
    Write(folder, "tiny-components.im7", TinyFramesInOneZlibBlock(60, 1, 32767));
    Write(folder, "legacy-rows.im7", LegacyProfile(1, 2000000));
    Write(folder, "empty-records.im7", ManyEmptyScalarRecords(40, true));
    Write(folder, "records-over-tiny-frames.im7", ScalarRecordsOverTinyFrames(20000, 200));
    {
        // Only the frame count is set; the size keeps its default. Twelve words over three frames
        // are four per frame. The two files differ in nothing but their tags.
        HeaderFields h;
        h.frames = 3;
        Write(folder, "numbered-names.im7", PlainFile(h, Words(std::vector<std::uint16_t>(12, 5)), NumberedNameTags()));
        Write(folder, "reserved-names.im7", PlainFile(h, Words(std::vector<std::uint16_t>(12, 5)), ReservedNameTags()));
    }
    // Bytes appended to a masked file: its table lies inside it, shifted or zeros at its end.
    for (const int pack : {0, 2}) {
        // The number of zeros depends on the packing: 16 bytes behind the file with pack 0, 100
        // behind the one with pack 2.
        Bytes grown = MaskedSingleBlockFile(pack);
        grown.Zeros(pack == 0 ? 16 : 100);
        Write(folder, "appended-pack" + std::to_string(pack) + ".im7", grown);
    }
    return 0;
}
