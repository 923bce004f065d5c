// Writes the side-stream fixtures of the set library's tests as seed files of the side-stream
// target: side_stream_seeds <folder>.
#include "SideStreamFixtures.h"
#include "seed_files.h"

#include <QString>

#include <cstdio>

using namespace SideStreamFixtures;
using seeds::Write;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: side_stream_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    // One item of each type, and a last one whose payload is empty. 65535 is the largest 16-bit
    // unsigned value, and a third has no exact binary form, so a loss of digits would show.
    const std::vector<AttrItem> everyType = {
        {AttrText, "Text", "value"},
        {AttrUShorts, "Words", AttrArrayData(AttrUShorts, {1, 65535})},
        {AttrInts, "Ints", AttrArrayData(AttrInts, {-1, 2, 3})},
        {AttrFloats, "Floats", AttrArrayData(AttrFloats, {0.5})},
        {AttrDoubles, "Doubles", AttrArrayData(AttrDoubles, {1.0 / 3.0, 2})},
        {AttrDoubles, "Empty", {}},
    };
    // One block without items, which is not the same as a file without blocks.
    Write(folder, "attr-empty", FuzzInput(FuzzAttributes, {AttrFile({{}})}));
    Write(folder, "attr-one-text", FuzzInput(FuzzAttributes, {AttrFile({{{AttrText, "a", "b"}}, {}})}));
    // Full and empty blocks alternate, so a reader has to find its way from one to the other in
    // both directions.
    Write(folder, "attr-every-type", FuzzInput(FuzzAttributes, {AttrFile({everyType, {}, everyType, {}})}));
    // Reuses the items of the seed before with 2 as the second argument of AttrFile.
    Write(folder, "attr-version-2", FuzzInput(FuzzAttributes, {AttrFile({everyType, {}}, 2)}));

    // The scale numbers are texts, so the rounded third is stored with exactly these digits. The
    // second scale has an empty description.
    const ScaleText x{"0.5", "10", "mm", "x"}, i{"0.3333333333333", "-1", "counts", ""};
    Write(folder, "scales-all", FuzzInput(FuzzScales, {ScalesFile({{false, 0, 0, x, {}, x, i}})}));
    // The two ranges, 0 to 9 and 10 to 19, join without gap or overlap. The seed before has a
    // single entry that is not bound to a range.
    Write(folder, "scales-ranges",
          FuzzInput(FuzzScales, {ScalesFile({{true, 0, 9, x, x, {}, i}, {true, 10, 19, {}, x, {}, i}})}));

    // The files are passed in a fixed order, meta data first and raw data second. This seed has no
    // pair file, while the next one adds it as the third.
    Write(folder, "traces-raw",
          FuzzInput(FuzzTraces, {TraceMetaFile({{0, "channel 3", x, i}}, {{0, 0, 1}, {1, 4, 2}}),
                                 TraceRawFile({1, 2, 3, 4, 5})}));
    // The second channel leaves both of its scales empty.
    Write(folder, "traces-two",
          FuzzInput(FuzzTraces, {TraceMetaFile({{0, "a", x, i}, {1, "b", {}, {}}}, {{0, 1, 3}, {5, 0, 100}}),
                                 TraceRawFile({7, 8, 9, 10}), TracePairFile({{0, 1}, {0.5, 2}, {1, 3}})}));

    // The base unit is the metre and the factors lead to it: 0.001 for a millimetre and 0.0254 for
    // an inch, so one inch is 25.4 mm. The preferred id "mm" names an entry of the list and not
    // the base unit.
    const UnitsRecord length{2,
                             "mm",
                             {"m", "meter"},
                             {{"mm", "millimeter", "0.001", "0", "1"}, {"in", "inch", "0.0254", "0", "2"}},
                             {"mm"}};
    // Here the preferred id is the base unit itself, and there are no further units.
    Write(folder, "units-one", FuzzInput(FuzzUnits, {UnitsFile({{0, "V", {"V", "volt"}, {}, {}}})}));
    // The records have the indices 2 and 3, so an index is not the position in the file.
    Write(folder, "units-several", FuzzInput(FuzzUnits, {UnitsFile({length, {3, "s", {"s", "s"}, {}, {}}})}));

    // The index list ends with a separator after its third number, and all three numbers lie below
    // the frame count of 10.
    Write(folder, "cine", FuzzInput(FuzzCine, {TextElementsFile("CineMetaData", {{"Version", "2"},
                                                                                 {"RawDataPath", "."},
                                                                                 {"FrameCount", "10"},
                                                                                 {"ImageIndexList", "0;5;7;"}})}));
    // The numbers describe 256 images of 1024 x 1024 pixels at 16 bits, 2,097,152 bytes each. The
    // seed holds just this text and no image data.
    Write(folder, "mraw", FuzzInput(FuzzMRaw, {TextElementsFile("MrawMetaData", {{"Version", "1"},
                                                                                 {"RawDataPath", "raw"},
                                                                                 {"FramesPerImage", "1"},
                                                                                 {"BitsPerPixel", "16"},
                                                                                 {"ImageWidth", "1024"},
                                                                                 {"ImageHeight", "1024"},
                                                                                 {"ImageCount", "256"},
                                                                                 {"StartImage", "0"}})}));
    return 0;
}
