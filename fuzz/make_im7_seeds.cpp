// Writes IM7/VC7 seed files assembled by the test fixture builder: im7_seeds <folder>.
#include "OldFileBuilder.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace im7test;

namespace {

// Binary mode keeps line-end bytes as they are on every platform. An existing file of the same
// name is replaced.
void Write(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data().data()), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: im7_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    Write(folder, "smallest.im7", SmallestFile());
    Write(folder, "frame-sizes.im7", FrameSizedFile({{3, 2, 1}, {1, 4, 2}, {2, 2, 2}}));

    // 4 x 3 pixels in 2 frames need 24 words. The multiples of 97 reach 2231, so both bytes of a
    // word are in use.
    std::vector<std::uint16_t> values;
    for (int i = 0; i < 4 * 3 * 2; ++i)
        values.push_back(std::uint16_t(i * 97));
    // The same 24 words go through every pack type, so these files differ only in the packing and
    // what the header says of it.
    for (int pack : {1, 2, 3, 6, 14, 19, 20}) {
        HeaderFields h;
        h.packType = pack;
        h.sizeX = 4;
        h.sizeY = 3;
        h.frames = 2;
        Write(folder, "pack" + std::to_string(pack) + ".im7", SingleBlockFile(h, Words(values)));
    }
    {
        // The same header and words as pack2.im7. Only the wide form of the 32-bit numbers sets
        // this file apart.
        HeaderFields h;
        h.packType = 2;
        h.sizeX = 4;
        h.sizeY = 3;
        h.frames = 2;
        Write(folder, "pack2wide.im7", SingleBlockFile(h, Words(values), Bytes(), U32Form::Wide));
    }

    // Floats per grid position for vector formats 1 to 6, indexed by format - 1. On the 2 x 2
    // grid, format 1 needs 9 * 4 = 36 floats and format 6 needs 13 * 4 = 52. A new format needs an
    // entry here and a higher loop limit.
    const unsigned slotCounts[] = {9, 2, 10, 3, 14, 13};
    for (int format = 1; format <= 6; ++format) {
        HeaderFields h;
        h.format = format;
        h.sizeX = 2;
        h.sizeY = 2;
        h.isValid = format == 2 ? 1 : 0;
        // Every fifth element is zero and the others are half their index, so element 5 is 0 and
        // element 6 is 3.0. Zeros and values thus occur side by side in each format.
        std::vector<float> elements;
        for (unsigned i = 0; i < slotCounts[format - 1] * 4; ++i)
            elements.push_back(i % 5 == 0 ? 0.0f : float(i) * 0.5f);
        Write(folder, "vector" + std::to_string(format) + ".vc7", SingleBlockFile(h, Floats(elements)));
    }

    {
        // A file put together from sections. The value Append returns for a block becomes that
        // block's 64-bit table entry, so the blocks must be appended before the section that holds
        // the table.
        HeaderFields h;
        h.kind = 1;
        h.packType = 20;
        h.sizeX = 2;
        h.sizeY = 2;
        h.frames = 2;
        h.versionMajor = 10;
        h.versionMinor = 2;
        FileAssembler file(Header(h));
        // One table entry per frame, in frame order. The fourth word of each block is the frame
        // index, so the two frames can be told apart.
        Bytes table;
        for (int f = 0; f < 2; ++f)
            table.U64(file.Append(Block(20, Words({1, 2, 3, std::uint16_t(f)}), 2, false)));
        file.AppendSection(1, table);
        file.AppendSection(0, DefaultExtendedHeader(2));
        // The masks follow the same scheme with a table of their own in section 7, again one entry
        // per frame.
        Bytes masks;
        for (int f = 0; f < 2; ++f) {
            Bytes block;
            Bytes raw;
            // One byte for each of the four pixels of a 2 x 2 frame, with the second one switched
            // off.
            raw.U8(1).U8(0).U8(1).U8(1);
            block.I32(1).Append(MaskBlock(1, raw, 2));
            masks.U64(file.Append(block));
        }
        file.AppendSection(7, masks);
        Write(folder, "planetable.im7", file.Finish());
    }
    {
        // The vector form of the table: one entry per named component instead of one per frame.
        // Each component carries two values for the 2 x 1 grid, floats for U0 and V0 and single
        // bytes for ENABLED.
        HeaderFields h;
        h.kind = 1;
        h.format = 2;
        h.sizeX = 2;
        h.sizeY = 1;
        FileAssembler file(Header(h));
        Bytes table;
        table.U64(file.Append(ComponentHead(4, "U0").Append(Floats({1, 2}))));
        table.U64(file.Append(ComponentHead(4, "V0").Append(Floats({3, 4}))));
        table.U64(file.Append(ComponentHead(1, "ENABLED").U8(1).U8(0)));
        file.AppendSection(1, table);
        file.AppendSection(0, DefaultExtendedHeader());
        Write(folder, "planetable-vector.vc7", file.Finish());
    }
    {
        // The tags are chained into one run of bytes, so their order here is their order in the
        // file. The value of Gain ends in a two-byte UTF-8 character, which makes it longer in
        // bytes than in letters.
        Bytes tags = StringTag("Title1", "t").Append(StringTag("Gain", "caf\xc3\xa9", 19));
        tags.Append(StringTag("a.b0", "dot")).Append(StringTag("ComponentName0", "extra"));
        tags.Append(StringTag("DisplayReplaceByZero", "0")).Append(Tag(7, ScaleRecord("2 1", "[mm]", "d")));
        Bytes array = ArrayName("Temp1");
        array.F32(1).F32(2);
        tags.Append(Tag(8, array));
        Bytes grid = ArrayName("Grid");
        // The two integers, 2 and 1, multiply to the number of doubles that follow.
        grid.I32(2).I32(1).F64(1).F64(2);
        tags.Append(Tag(17, grid)).Append(Tag(11, Bytes("10:00"))).Append(Tag(12, Bytes("2026")));
        HeaderFields h;
        h.frames = 2;
        h.extra = 1;
        Write(folder, "extended.im7", SingleBlockFile(h, Words({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), tags));
    }
    {
        // Two frames of 2 x 1 pixels give four words. The byte list of section 2 and the floats in
        // section 4 have four elements as well, one per pixel over both frames.
        HeaderFields h;
        h.frames = 2;
        h.sizeX = 2;
        h.sizeY = 1;
        h.scalarPack = 2;
        FileAssembler file(Header(h));
        file.Append(Words({1, 2, 3, 4}));
        file.AppendSection(0, DefaultExtendedHeader(2));
        Bytes raw;
        raw.U8(1).U8(0).U8(0).U8(1);
        file.AppendSection(2, raw);
        Bytes records;
        // The 5 before the text is the length of "speed". Fields are written without any padding,
        // so inserting or dropping one shifts all that follow.
        records.I32(1).I32(2).I32(1).I32(1).I32(2).I32(1).I32(-3).I32(5).Text("speed").U8(0);
        for (int i = 0; i < 5; ++i)
            records.Append(ScalarScale("1 0", "V"));
        records.I32(2).Append(Block(2, Floats({1, 2, 3, 4}), 2, true));
        file.AppendSection(4, records);
        Bytes componentScales;
        componentScales.I32(1).I32(0).Append(ScalarScale("1 0", "V")).I32(0);
        file.AppendSection(6, componentScales);
        Write(folder, "sections.im7", file.Finish());
    }
    // Counts that the file cannot carry.
    Write(folder, "old-components.im7",
          OldHeader(OldComponents(18, 64, 64, 7000)).Append(Words(std::vector<std::uint16_t>(1024, 0))));
    Write(folder, "empty-records.im7", ManyEmptyScalarRecords(40, true));
    Write(folder, "legacy-rows.im7", LegacyProfile(1, 2000000));
    // The two million stands in the place of the frames here and of the planes in the next file,
    // so the same total is reached along two different dimensions.
    Write(folder, "tiny-frames.im7", TinyFramesInOneZlibBlock(2000000, 1, 0));
    Write(folder, "tiny-planes.im7", TinyFramesInOneZlibBlock(1, 2000000, 0));
    Write(folder, "tiny-components.im7", TinyFramesInOneZlibBlock(60, 1, 32767));
    {
        // A hundred pairs of a scale tag and a name tag are combined with 300 frames, so work done
        // per tag and per frame multiplies: 200 tags times 300 frames is 60000.
        Bytes tags;
        for (int i = 0; i < 100; ++i)
            tags.Append(Tag(1, ScaleRecord("3 0", "cm"))).Append(StringTag("ComponentName0", "n"));
        Write(folder, "tags-for-every-frame.im7", TinyFramesInOneZlibBlock(300, 1, 1, tags));
    }
    Write(folder, "records-over-tiny-frames.im7", ScalarRecordsOverTinyFrames(200, 60));
    Write(folder, "frame-scalars-of-one-block.im7", FrameScalarEntriesOfOneBlock(100));
    Write(folder, "old-sizes-past-64-bits.img", OldSizesPastSixtyFourBits());
    {
        // Both files share this header and the twelve equal words, so they differ only in their
        // name tags.
        HeaderFields h;
        h.frames = 3;
        Write(folder, "numbered-names.im7", SingleBlockFile(h, Words(std::vector<std::uint16_t>(12, 5)), NumberedNameTags()));
        Write(folder, "reserved-names.im7", SingleBlockFile(h, Words(std::vector<std::uint16_t>(12, 5)), ReservedNameTags()));
    }
    // Bytes appended to a masked file: its table lies inside it, shifted or zeros at its end.
    for (const int pack : {0, 2}) {
        // The file is finished before the zeros are added, so nothing inside it accounts for the
        // extra bytes.
        Bytes grown = MaskedSingleBlockFile(pack);
        grown.Zeros(pack == 0 ? 16 : 100);
        Write(folder, "appended-pack" + std::to_string(pack) + ".im7", grown);
    }
    return 0;
}
