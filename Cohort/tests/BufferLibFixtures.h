#pragma once

// IM7/VC7 files for the buffer-library reader, assembled by the buffer-file tests' builder from
// the format's layout tables, written into a temporary folder.

#include "IM7FileBuilder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace BufferLibTest {

using namespace im7test;

// A folder for many small files: in memory where the system has such a folder, since each
// file written to disk costs milliseconds.
inline QString ManyFilesFolderTemplate()
{
    const QDir memory(QStringLiteral("/dev/shm"));
    return (memory.exists() ? memory : QDir::temp()).filePath(QStringLiteral("brindle-XXXXXX"));
}

inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const Bytes& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(bytes.data().data()), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("fixture not written");
    return path;
}

// The scale record of the extended header's scale tags.
inline Bytes ScaleTag(int type, const std::string& numbers, const std::string& unit, const std::string& description = "")
{
    return Tag(type, ScaleRecord(numbers, unit, description));
}

// Header, unpacked data, extended header with the extra tags, offset table.
inline Bytes PlainFile(const HeaderFields& header, const Bytes& data, const Bytes& extraTags = Bytes())
{
    FileAssembler file(Header(header));
    file.Append(data);
    file.AppendSection(0, DefaultExtendedHeader(int(header.frames), extraTags));
    return file.Finish();
}

// The same in the plane-table layout: the planes given (unpacked, one per frame and z) and the
// plane table behind them.
inline Bytes PlainPlaneTableFile(HeaderFields header, const std::vector<Bytes>& planes,
                                 const Bytes& extraTags = Bytes())
{
    header.kind = 1;
    FileAssembler file(Header(header));
    Bytes table;
    for (const Bytes& plane : planes)
        table.U64(file.Append(plane));
    file.AppendSection(1, table);
    file.AppendSection(0, DefaultExtendedHeader(int(header.frames), extraTags));
    return file.Finish();
}

// Two frames of 3 x 1 unsigned short pixels, unpacked, with a mask section in the slot.
inline Bytes MaskFile(int slot, const Bytes& section)
{
    HeaderFields header;
    header.sizeX = 3;
    header.sizeY = 1;
    header.frames = 2;
    FileAssembler file(Header(header));
    file.Append(Words({1, 2, 3, 4, 5, 6}));
    file.AppendSection(0, DefaultExtendedHeader(2, StringTag("DisplayReplaceByZero", "2")));
    file.AppendSection(slot, section);
    return file.Finish();
}

// A typed-scalar record of one plane, unpacked, whose five scales are alike: of one frame and bound
// to the frames unless told otherwise.
inline Bytes ScalarRecord(const std::string& name, int code, int width, int height, const Bytes& values,
                          const std::string& numbers = "1 0", const std::string& unit = "px", int frames = 1,
                          bool frameBound = true)
{
    Bytes record;
    record.I32(width).I32(height).I32(1).I32(frames).I32(frameBound ? 1 : 0).I32(code);
    record.I32(std::int64_t(name.size())).Text(name).U8(0);
    for (int i = 0; i < 5; ++i)
        record.Append(ScalarScale(numbers, unit));
    return record.Append(values);
}

// One 2 x 1 single-choice vector frame: the first vector 0, the second (1, 1); isValid set.
inline Bytes IsValidFile(const Bytes& record)
{
    HeaderFields header;
    header.format = 2;
    header.sizeX = 2;
    header.sizeY = 1;
    header.isValid = 1;
    FileAssembler file(Header(header));
    file.Append(Floats({0, 1, 0, 1}));
    file.AppendSection(0, DefaultExtendedHeader());
    file.AppendSection(3, Bytes().I32(1).Append(record));
    return file.Finish();
}

// One component block of a plane-table vector file: element type, name and values.
struct VectorBlock
{
    int type;
    std::string name;
    Bytes values;
};

// A plane-table vector file of one frame: per plane, the blocks given, each a head and its values.
inline Bytes VectorPlaneFile(int format, int width, const std::vector<std::vector<VectorBlock>>& planes)
{
    HeaderFields header;
    header.kind = 1;
    header.format = format;
    header.sizeX = width;
    header.sizeY = 1;
    header.sizeZ = std::int64_t(planes.size());
    FileAssembler file(Header(header));
    Bytes table;
    for (const auto& blocks : planes)
        for (const VectorBlock& block : blocks)
            table.U64(file.Append(ComponentHead(block.type, block.name).Append(block.values)));
    file.AppendSection(1, table);
    file.AppendSection(0, DefaultExtendedHeader());
    return file.Finish();
}

// One 2 x 1 unsigned short frame with the typed-scalar records given in the unpacked list.
inline Bytes ScalarListFile(const std::vector<Bytes>& records)
{
    HeaderFields header;
    header.sizeX = 2;
    header.sizeY = 1;
    FileAssembler file(Header(header));
    file.Append(Words({1, 2}));
    file.AppendSection(0, DefaultExtendedHeader());
    Bytes list;
    list.I32(std::int64_t(records.size()));
    for (const Bytes& record : records)
        list.Append(record);
    file.AppendSection(3, list);
    return file.Finish();
}

// Files that walk every section kind: masks, typed scalars and their tables, planes, vectors.
inline std::vector<Bytes> SectionWalkFiles()
{
    std::vector<Bytes> files;
    files.push_back(SmallestFile());
    {
        HeaderFields h;
        h.packType = 2;
        h.scalarPack = 2;
        h.sizeX = 2;
        h.sizeY = 1;
        h.frames = 2;
        FileAssembler file(Header(h));
        file.Append(Block(2, Words({1, 2, 3, 4}), 2, true));
        file.AppendSection(0, DefaultExtendedHeader(2, StringTag("DisplayReplaceByZero", "2")));
        file.AppendSection(5, Bytes().I32(2).Append(Block(2, Bytes().U8(1).U8(0).U8(1).U8(1), 2, false)));
        Bytes list;
        list.I32(1).I32(2).I32(1).I32(1).I32(2).I32(1).I32(-3).I32(4).Text("temp").U8(0);
        for (int i = 0; i < 5; ++i)
            list.Append(ScalarScale("1 0", "K"));
        list.I32(2).Append(Block(2, Floats({1, 2, 3, 4}), 2, true));
        file.AppendSection(4, list);
        file.AppendSection(6, Bytes().I32(1).I32(2).Append(ScalarScale("2 0", "K")).Append(ScalarScale("3 0", "K")));
        file.AppendSection(9, Bytes().I32(1).I32(2).I32(1).Text("C").I32(0).I32(1).Text("F").I32(0));
        files.push_back(file.Finish());
    }
    {
        HeaderFields h;
        h.kind = 1;
        h.sizeX = 2;
        h.sizeY = 1;
        h.sizeZ = 2;
        h.versionMajor = 12;
        FileAssembler file(Header(h));
        file.AppendSection(1, Bytes().U64(file.Append(Words({1, 2}))).U64(file.Append(Words({3, 4}))));
        file.AppendSection(7, Bytes().U64(file.Append(Bytes().I32(0).U8(1).U8(0))).U64(file.Append(Bytes().I32(0).U8(0).U8(1))));
        Bytes entry;
        entry.I32(1).Text("t").U8(0).Append(ScalarScale("1 0", "K")).I32(-3).I32(0).Append(Floats({5, 6}));
        const std::uint64_t at = file.Append(entry);
        file.AppendSection(8, Bytes().I32(1).U64(at).U64(at));
        // The UTF-8 unit and description of "t", component 2 behind the pixels and the mask.
        file.AppendSection(9, Bytes().I32(1).I32(2).I32(3).Text("\xc2\xb0" "C").I32(5).Text("H\xc3\xb6he"));
        file.AppendSection(0, DefaultExtendedHeader());
        file.AppendSection(10, Bytes().U32(2).U32(1).U32(2));
        files.push_back(file.Finish());
    }
    const Bytes enabled = Bytes().U8(1).U8(1);
    files.push_back(VectorPlaneFile(2, 2, {{{4, "U0", Floats({1, 2})}, {4, "V0", Floats({3, 4})}, {1, "ENABLED", enabled}}}));
    {
        HeaderFields h;
        h.format = 1;
        h.sizeX = 2;
        h.sizeY = 1;
        h.packType = 20;
        std::vector<float> elements;
        for (int i = 0; i < 18; ++i)
            elements.push_back(float(i % 7));
        files.push_back(SingleBlockFile(h, Floats(elements)));
    }
    return files;
}

// A file assembled from the layout tables, for the readers to agree on.
struct CrossCase
{
    std::string name;
    Bytes file;
    // The values of frame 0, plane 0 as stored; empty where a lossy codec stored them.
    std::vector<double> stored;
};

// width x height x depth x frames unsigned short values below 4096, different from plane to plane.
inline std::vector<std::uint16_t> CrossWords(std::int64_t count)
{
    std::vector<std::uint16_t> values;
    for (std::int64_t i = 0; i < count; ++i)
        values.push_back(std::uint16_t((i * 37 + 11) % 4001));
    return values;
}

inline std::vector<double> CrossFirstPlane(const std::vector<std::uint16_t>& values, std::int64_t planeElements)
{
    return std::vector<double>(values.begin(), values.begin() + planeElements);
}

inline std::vector<CrossCase> CrossCases()
{
    std::vector<CrossCase> cases;
    const Bytes tags = StringTag("Gain", "2").Append(StringTag("Title1", "t")).Append(StringTag("Exposure0", "5 ms"));
    // Unsigned short images stored whole, in every pack type, at sizes that change the codecs' rows.
    const struct
    {
        std::int64_t x, y, z, frames;
    } sizes[] = {{1, 1, 1, 1}, {3, 5, 1, 2}, {4, 2, 3, 1}, {5, 3, 2, 3}};
    for (const auto& size : sizes)
        for (int pack = 0; pack <= 20; ++pack) {
            HeaderFields h;
            h.packType = pack;
            h.sizeX = size.x;
            h.sizeY = size.y;
            h.sizeZ = size.z;
            h.frames = size.frames;
            const std::vector<std::uint16_t> values = CrossWords(size.x * size.y * size.z * size.frames);
            const bool lossless = pack <= 2 || pack >= 19;
            cases.push_back({"u16-" + std::to_string(size.x) + "x" + std::to_string(size.y) + "x" + std::to_string(size.z)
                                 + "x" + std::to_string(size.frames) + "-pack" + std::to_string(pack),
                             SingleBlockFile(h, Words(values), tags),
                             lossless ? CrossFirstPlane(values, size.x * size.y) : std::vector<double>()});
        }
    // The other pixel types, whole.
    {
        HeaderFields h;
        h.format = -3;
        h.sizeX = 3;
        h.packType = 2;
        cases.push_back({"float", SingleBlockFile(h, Floats({1.5f, -2, 0, 7, 8, 9}), tags), {1.5, -2, 0, 7, 8, 9}});
        h.format = -5;
        cases.push_back({"double", SingleBlockFile(h, Bytes().F64(1).F64(2).F64(3).F64(4).F64(5).F64(6), tags), {1, 2, 3, 4, 5, 6}});
        h.format = -21;
        cases.push_back({"int", SingleBlockFile(h, Bytes().I32(-1).I32(2).I32(3).I32(4).I32(5).I32(6), tags), {-1, 2, 3, 4, 5, 6}});
        h.format = -2;
        h.packType = 0;
        cases.push_back({"byte", SingleBlockFile(h, Bytes().U8(1).U8(2).U8(3).U8(250).U8(5).U8(6), tags), {1, 2, 3, 250, 5, 6}});
        h.format = -11;
        h.frames = 2;
        cases.push_back({"rgb", SingleBlockFile(h, Bytes().U32(0x123456).U32(0xFF).U32(7).U32(8).U32(9).U32(10).U32(11)
                                                        .U32(12).U32(13).U32(14).U32(15).U32(16), tags), {}});
    }
    // Masks stored raw and packed by Zlib and LZ4.
    for (int pack : {0, 2, 20}) {
        HeaderFields h;
        h.sizeX = 3;
        h.sizeY = 1;
        h.frames = 2;
        FileAssembler file(Header(h));
        file.Append(Words({1, 2, 3, 4, 5, 6}));
        file.AppendSection(0, DefaultExtendedHeader(2, tags));
        Bytes raw;
        for (unsigned byte : {1u, 0u, 1u, 0u, 1u, 1u})
            raw.U8(byte);
        if (pack == 0)
            file.AppendSection(2, raw);
        else
            file.AppendSection(5, Bytes().I32(pack).Append(Block(pack, raw, 3, false)));
        cases.push_back({"mask-pack" + std::to_string(pack), file.Finish(), {1, 2, 3}});
    }
    // Plane-wise images: one block per plane, and a mask per plane.
    for (int pack : {0, 1, 2, 6, 20}) {
        HeaderFields h;
        h.kind = 1;
        h.packType = pack;
        h.sizeX = 3;
        h.sizeY = 3;
        h.sizeZ = 2;
        h.frames = 2;
        h.versionMajor = 10;
        h.versionMinor = 2;
        FileAssembler file(Header(h));
        const std::vector<std::uint16_t> values = CrossWords(3 * 3 * 2 * 2);
        Bytes table;
        for (int p = 0; p < 4; ++p)
            table.U64(file.Append(Block(pack, Words(std::vector<std::uint16_t>(values.begin() + 9 * p, values.begin() + 9 * p + 9)), 3, false)));
        file.AppendSection(1, table);
        file.AppendSection(0, DefaultExtendedHeader(2, tags));
        Bytes masks;
        for (int p = 0; p < 4; ++p) {
            Bytes raw;
            for (int i = 0; i < 9; ++i)
                raw.U8((i + p) % 3 != 0 ? 1 : 0);
            masks.U64(file.Append(Bytes().I32(pack).Append(MaskBlock(pack, raw, 3))));
        }
        file.AppendSection(7, masks);
        cases.push_back({"planes-pack" + std::to_string(pack), file.Finish(),
                         pack == 6 ? std::vector<double>() : CrossFirstPlane(values, 9)});
    }
    // Vectors of one and four choices, two and three components, stored whole.
    const unsigned slotCounts[] = {9, 2, 10, 3, 14, 13};
    for (int format = 1; format <= 6; ++format) {
        HeaderFields h;
        h.format = format;
        h.sizeX = 3;
        h.sizeY = 2;
        h.frames = 2;
        h.grid = 8;
        std::vector<float> elements;
        for (int f = 0; f < 2; ++f)
            for (unsigned k = 0; k < slotCounts[format - 1]; ++k)
                for (int i = 0; i < 6; ++i)
                    elements.push_back(k == 0 && (format == 1 || format == 3 || format == 5 || format == 6)
                                           ? float((i + f) % 7)
                                           : (i % 3 == 0 ? 0.0f : float(k * 10 + i) * 0.5f));
        cases.push_back({"vectors" + std::to_string(format), SingleBlockFile(h, Floats(elements), tags), {}});
    }
    // Plane-wise vectors as a buffer writes them: choices' components, active choice, enabled flags.
    for (int choices : {1, 4}) {
        HeaderFields h;
        h.kind = 1;
        h.format = choices == 1 ? 2 : 1;
        h.sizeX = 2;
        h.sizeY = 2;
        h.packType = 2;
        FileAssembler file(Header(h));
        Bytes table;
        for (int c = 0; c < choices; ++c)
            for (const char* letter : {"U", "V"})
                table.U64(file.Append(ComponentHead(4, letter + std::to_string(c))
                                          .Append(Block(2, Floats({0, float(c) + 1, 2, 3}), 2, false))));
        if (choices == 4)
            table.U64(file.Append(ComponentHead(5, "ACTIVE_CHOICE").Append(Block(2, Bytes().I32(0).I32(3).I32(2).I32(5), 2, false))));
        table.U64(file.Append(ComponentHead(1, "ENABLED").Append(Block(2, Bytes().U8(1).U8(0).U8(1).U8(1), 2, false))));
        file.AppendSection(1, table);
        file.AppendSection(0, DefaultExtendedHeader(1, tags));
        cases.push_back({"plane-vectors" + std::to_string(choices), file.Finish(), {}});
    }
    return cases;
}

} // namespace BufferLibTest
