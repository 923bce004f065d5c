#pragma once

// Assembles IM7/VC7 files byte by byte from the format's layout tables, without the
// library's own layout structs, so that fixtures and reader cannot share one mistake.

#include "Keel/I_Compression.h"
#include "Keel/PluginFactory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace im7test {

class Bytes
{
public:
    Bytes() = default;
    Bytes(const std::string& text) : m_data(text.begin(), text.end()) {}

    Bytes& I16(int value) { return Put(std::uint64_t(std::uint16_t(std::int16_t(value))), 2); }
    Bytes& I32(std::int64_t value) { return Put(std::uint64_t(std::uint32_t(std::int32_t(value))), 4); }
    Bytes& U32(std::uint32_t value) { return Put(value, 4); }
    Bytes& U64(std::uint64_t value) { return Put(value, 8); }
    Bytes& U8(unsigned value) { return Put(value & 0xFF, 1); }
    Bytes& F32(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Put(bits, 4);
    }
    Bytes& F64(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return Put(bits, 8);
    }
    Bytes& Text(const std::string& text)
    {
        m_data.insert(m_data.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Zeros(std::size_t count)
    {
        m_data.resize(m_data.size() + count);
        return *this;
    }
    Bytes& Append(const Bytes& other)
    {
        m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
        return *this;
    }
    Bytes& Raw(const void* data, std::size_t count)
    {
        auto p = static_cast<const std::uint8_t*>(data);
        m_data.insert(m_data.end(), p, p + count);
        return *this;
    }
    // Overwrites little-endian bytes at an offset.
    void Patch(std::size_t offset, std::uint64_t value, unsigned size)
    {
        for (unsigned i = 0; i < size; ++i)
            m_data.at(offset + i) = std::uint8_t(value >> (8 * i));
    }

    std::size_t size() const { return m_data.size(); }
    const std::vector<std::uint8_t>& data() const { return m_data; }
    std::vector<std::uint8_t>& data() { return m_data; }

private:
    Bytes& Put(std::uint64_t value, unsigned size)
    {
        for (unsigned i = 0; i < size; ++i)
            m_data.push_back(std::uint8_t(value >> (8 * i)));
        return *this;
    }

    std::vector<std::uint8_t> m_data;
};

// Header field values; the defaults are those of the smallest file.
struct HeaderFields
{
    int kind = 0;
    int packType = 0;
    int format = -4;
    int sparse = 0;
    std::int64_t sizeX = 2;
    std::int64_t sizeY = 2;
    std::int64_t sizeZ = 1;
    std::int64_t frames = 1;
    int extra = 0;
    int grid = 1;
    int flags = 5;
    int scalarPack = 0;
    int gridY = 0;
    int gridZ = 0;
    int isValid = 0;
    int versionMajor = 0;
    int versionMinor = 0;
};

// Header field offsets: 0 kind, 2 pack type, 4 format, 6 sparse, 8/12/16/20 sizes and
// frames, 24 extra components, 26 grid, 28 flags, 30 scalar pack type, 32/34 grid Y/Z,
// 36 isValid, 38/40 version, then 214 reserved bytes.
inline Bytes Header(const HeaderFields& h)
{
    Bytes b;
    b.I16(h.kind).I16(h.packType).I16(h.format).I16(h.sparse);
    b.I32(h.sizeX).I32(h.sizeY).I32(h.sizeZ).I32(h.frames);
    b.I16(h.extra).I16(h.grid).I16(h.flags).I16(h.scalarPack).I16(h.gridY).I16(h.gridZ).I16(h.isValid);
    b.I16(h.versionMajor).I16(h.versionMinor);
    b.Zeros(214);
    if (b.size() != 256)
        throw std::logic_error("header is not 256 bytes");
    return b;
}

inline Bytes Tag(int type, const Bytes& data)
{
    Bytes b;
    b.I32(type).I32(std::int64_t(data.size())).Append(data);
    return b;
}

// "%g %g" NUL unit NUL description NUL.
inline Bytes ScaleRecord(const std::string& numbers, const std::string& unit, const std::string& description = "")
{
    Bytes b;
    b.Text(numbers).U8(0).Text(unit).U8(0).Text(description).U8(0);
    return b;
}

inline Bytes StringTag(const std::string& name, const std::string& value, int type = 6)
{
    return Tag(type, Bytes(name + "=" + value));
}

// Array tag data: name, NUL, zero padding to 4 * (floor((n + 1) / 4) + 1), then the values.
inline Bytes ArrayName(const std::string& name)
{
    Bytes b;
    b.Text(name);
    b.Zeros(4 * ((name.size() + 1) / 4 + 1) - name.size());
    return b;
}

// The extended header the writer emits for a buffer without attributes: default scales
// of frame 0, the frame scales of every frame, the extra tags, empty comment, time and
// date, end tag.
inline Bytes DefaultExtendedHeader(int frames = 1, const Bytes& extraTags = Bytes())
{
    Bytes b;
    for (int type = 1; type <= 3; ++type)
        b.Append(Tag(type, ScaleRecord("1 0", "pixel")));
    b.Append(Tag(4, ScaleRecord("1 0", "counts")));
    for (int f = 0; f < frames; ++f) {
        for (const char* axis : {"X", "Y", "Z"})
            b.Append(StringTag(std::string("FrameScale") + axis + std::to_string(f), "1\n0\npixel\n"));
        b.Append(StringTag("FrameScaleI" + std::to_string(f), "1\n0\ncounts\n"));
    }
    b.Append(extraTags);
    b.Append(Tag(5, Bytes())).Append(Tag(11, Bytes())).Append(Tag(12, Bytes())).Append(Tag(0, Bytes()));
    return b;
}

// The tags of a file's extended header, found at slot 0 of its closing offset table: (type, data)
// in file order, up to the empty end record, which is left out. A file that does not hold them
// whole before its offset table throws.
inline std::vector<std::pair<std::int32_t, std::string>> ExtendedHeaderTags(std::span<const std::uint8_t> file)
{
    auto read = [&](std::size_t at, auto value) {
        std::memcpy(&value, file.data() + at, sizeof value);
        return value;
    };
    if (file.size() < 256)
        throw std::runtime_error("no offset table: the file has " + std::to_string(file.size()) + " bytes");
    const std::size_t end = file.size() - 256;
    std::uint64_t at = read(end, std::uint64_t());
    std::vector<std::pair<std::int32_t, std::string>> tags;
    for (;;) {
        if (at > end || end - at < 8)
            throw std::runtime_error("a tag head at " + std::to_string(at) + " runs past the tags' end");
        const std::int32_t type = read(std::size_t(at), std::int32_t());
        const std::int32_t length = read(std::size_t(at) + 4, std::int32_t());
        at += 8;
        if (length < 0 || std::uint64_t(length) > end - at)
            throw std::runtime_error("the tag of type " + std::to_string(type) + " at " + std::to_string(at - 8)
                                     + " has a length of " + std::to_string(length) + " past the tags' end");
        if (type == 0) {
            if (length != 0)
                throw std::runtime_error("the end record has a length of " + std::to_string(length));
            return tags;
        }
        tags.emplace_back(type, std::string(reinterpret_cast<const char*>(file.data() + at), std::size_t(length)));
        at += std::uint64_t(length);
    }
}

inline std::unique_ptr<RTE::I_Compression> Codec(const std::string& name)
{
    std::unique_ptr<RTE::I_Plugin> plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr("Morvane.Compression", name);
    auto* codec = dynamic_cast<RTE::I_Compression*>(plugin.get());
    if (!codec)
        throw std::runtime_error("codec missing: " + name);
    plugin.release();
    return std::unique_ptr<RTE::I_Compression>(codec);
}

inline Bytes Compress(const std::string& codecName, const RTE::PluginParameters& settings, const Bytes& raw)
{
    auto codec = Codec(codecName);
    codec->SetParameters(settings);
    std::vector<std::uint8_t> out(codec->GetMaxCompressedSize(raw.size()) + 64);
    std::size_t size = out.size();
    if (codec->Compress(raw.data().data(), raw.size(), out.data(), &size) != 0)
        throw std::runtime_error("compression failed");
    Bytes b;
    b.Raw(out.data(), size);
    return b;
}

struct FixedBits
{
    int bits;
    int start;
    bool wrapping;
};

// Pack types 3 to 18.
inline FixedBits FixedBitsOf(int packType)
{
    static const FixedBits table[] = {{12, 0, false}, {12, 2, false}, {12, 4, false}, {8, 0, false},
                                      {8, 2, false},  {8, 4, false},  {8, 6, false},  {8, 8, false},
                                      {12, 0, true},  {12, 2, true},  {12, 4, true},  {8, 0, true},
                                      {8, 2, true},   {8, 4, true},   {8, 6, true},   {8, 8, true}};
    return table[packType - 3];
}

enum class U32Form
{
    Short,
    Wide
};

// One data block framed for its pack type; width is the frame width (the codecs' "Columns").
inline Bytes Block(int packType, const Bytes& raw, int width, bool prefix, U32Form zlibForm = U32Form::Short)
{
    const int rows = int(raw.size() / std::size_t(width) / 2);
    Bytes b;
    switch (packType) {
    case 0:
        return raw;
    case 1:
    case 19:
        if (prefix)
            b.U8(1).U8(1).U8(0);
        return b.Append(Compress("DEZ", {{"Columns", width}, {"Rows", rows}, {"Parallel", packType == 19}}, raw));
    case 2: {
        const Bytes packed = Compress("Zlib", {}, raw);
        if (zlibForm == U32Form::Short)
            b.U32(std::uint32_t(packed.size()));
        else
            b.U32(0).U64(packed.size());
        return b.Append(packed);
    }
    case 20: {
        const Bytes packed = Compress("LZ4", {}, raw);
        return b.U64(packed.size()).Append(packed);
    }
    default: {
        const FixedBits f = FixedBitsOf(packType);
        return Compress("FixedBitsOfWord",
                        {{"Columns", width}, {"Rows", rows}, {"FixedBits", f.bits}, {"FixedStart", f.start},
                         {"FixedWrapping", f.wrapping}},
                        raw);
    }
    }
}

// A block of byte data as masks are framed: "Rows" by the mask rule, and the bytes that
// the rows of words do not cover appended unpacked (in every pack type); the row codecs
// pack only the covered bytes.
inline Bytes MaskBlock(int packType, const Bytes& raw, int width, bool prefix = false)
{
    int rows = int(raw.size() / std::size_t(width) / 2);
    int columns = width;
    if (rows == 0) {
        rows = 1;
        columns = width / 2;
    }
    const std::size_t covered = std::size_t(rows) * std::size_t(columns) * 2;
    Bytes b;
    if (packType == 1 || packType == 19) {
        if (prefix)
            b.U8(1).U8(1).U8(0);
        Bytes words;
        words.Raw(raw.data().data(), covered);
        b.Append(Compress("DEZ", {{"Columns", columns}, {"Rows", rows}, {"Parallel", packType == 19}}, words));
    } else {
        b.Append(Block(packType, raw, width, prefix));
    }
    b.Raw(raw.data().data() + covered, raw.size() - covered);
    return b;
}

// Lays out header, sections and the closing offset table, recording positions.
class FileAssembler
{
public:
    explicit FileAssembler(const Bytes& header) { m_file.Append(header); }

    std::uint64_t Position() const { return m_file.size(); }
    std::uint64_t Append(const Bytes& bytes)
    {
        const std::uint64_t at = m_file.size();
        m_file.Append(bytes);
        return at;
    }
    std::uint64_t AppendSection(int entry, const Bytes& bytes)
    {
        const std::uint64_t at = Append(bytes);
        m_entries[entry] = at;
        return at;
    }
    void SetEntry(int entry, std::uint64_t position) { m_entries[entry] = position; }

    Bytes Finish(bool offsetTable = true) const
    {
        Bytes file = m_file;
        if (offsetTable)
            for (int i = 0; i < 32; ++i) {
                const auto found = m_entries.find(i);
                file.U64(found == m_entries.end() ? 0 : found->second);
            }
        return file;
    }

private:
    Bytes m_file;
    std::map<int, std::uint64_t> m_entries;
};

// 16-bit little-endian words.
inline Bytes Words(const std::vector<std::uint16_t>& values)
{
    Bytes b;
    for (std::uint16_t v : values)
        b.I16(v);
    return b;
}

inline Bytes Floats(const std::vector<float>& values)
{
    Bytes b;
    for (float v : values)
        b.F32(v);
    return b;
}

// A single-block file: header, one block, default extended header, offset table.
inline Bytes SingleBlockFile(const HeaderFields& header, const Bytes& raw, const Bytes& extraTags = Bytes(),
                             U32Form zlibForm = U32Form::Short)
{
    FileAssembler file(Header(header));
    file.Append(Block(header.packType, raw, int(header.sizeX), true, zlibForm));
    file.AppendSection(0, DefaultExtendedHeader(int(header.frames), extraTags));
    return file.Finish((header.flags & 1) != 0);
}

// A single-block file of one 3 x 2 unsigned-short frame, the comment "kept" and a mask whose element
// (1, 0) is invalid: raw (entry 2) in pack type 0, packed with Zlib (entry 5) in the others.
inline Bytes MaskedSingleBlockFile(int packType)
{
    HeaderFields header;
    header.packType = packType;
    header.sizeX = 3;
    Bytes mask;
    for (const unsigned valid : {1u, 0u, 1u, 1u, 1u, 1u})
        mask.U8(valid);
    FileAssembler file(Header(header));
    file.Append(Block(packType, Words({1, 2, 3, 4, 5, 6}), 3, true));
    file.AppendSection(0, DefaultExtendedHeader(1, Tag(5, Bytes("kept"))));
    if (packType == 0)
        file.AppendSection(2, mask);
    else
        file.AppendSection(5, Bytes().I32(2).Append(Block(2, mask, 3, false)));
    return file.Finish();
}

// The head of a component stored in a plane table: its type and its name in 14 bytes.
inline Bytes ComponentHead(int type, const std::string& name)
{
    Bytes b;
    b.I16(type).Text(name);
    b.Zeros(14 - name.size());
    return b;
}

// A scale of a scalar record: its size, the scale record and a closing zero.
inline Bytes ScalarScale(const std::string& numbers, const std::string& unit, const std::string& description = "")
{
    const Bytes record = ScaleRecord(numbers, unit, description);
    Bytes b;
    b.I32(std::int64_t(record.size())).Append(record).U8(0);
    return b;
}

// A frame-bound typed-scalar record of size 0 x 0 x 0: a head without data.
inline Bytes EmptyScalarRecord(const std::string& name, int packType)
{
    Bytes b;
    b.I32(0).I32(0).I32(0).I32(0).I32(1).I32(-5).I32(std::int64_t(name.size())).Text(name).U8(0);
    for (int i = 0; i < 5; ++i)
        b.Append(ScalarScale("1 0", "px"));
    if (packType >= 0)
        b.I32(packType);
    return b;
}

// One 512 x 512 frame of zeros packed by Zlib (a few hundred bytes) and count empty records.
inline Bytes ManyEmptyScalarRecords(int count, bool packed)
{
    HeaderFields h;
    h.packType = 2;
    h.sizeX = 512;
    h.sizeY = 512;
    h.scalarPack = packed ? 2 : 0;
    FileAssembler file(Header(h));
    file.Append(Block(2, Words(std::vector<std::uint16_t>(512 * 512, 0)), 512, true));
    file.AppendSection(0, DefaultExtendedHeader());
    Bytes records;
    records.I32(count);
    for (int r = 0; r < count; ++r)
        records.Append(EmptyScalarRecord("empty" + std::to_string(r), packed ? 2 : -1));
    file.AppendSection(packed ? 4 : 3, records);
    return file.Finish();
}

// Frames of unsigned-short zeros, all in one Zlib block: a few kilobytes whose sizes and
// counts unpack to many small objects. Only the global scale tags and the extra tags follow.
inline Bytes ZerosInOneZlibBlock(HeaderFields h, const Bytes& extraTags = Bytes())
{
    h.packType = 2;
    h.format = -4;
    const std::size_t elements =
        std::size_t(h.sizeX * h.sizeY * h.sizeZ * h.frames) * std::size_t(1 + h.extra);
    FileAssembler file(Header(h));
    file.Append(Block(2, Bytes().Zeros(elements * 2), int(h.sizeX), true));
    file.AppendSection(0, DefaultExtendedHeader(0, extraTags));
    return file.Finish();
}

// frames frames of 1 x 1 x depth zeros with extra components each, in one Zlib block.
inline Bytes TinyFramesInOneZlibBlock(std::int64_t frames, std::int64_t depth, int extra,
                                      const Bytes& extraTags = Bytes())
{
    HeaderFields h;
    h.sizeX = 1;
    h.sizeY = 1;
    h.frames = frames;
    h.sizeZ = depth;
    h.extra = extra;
    return ZerosInOneZlibBlock(h, extraTags);
}

// One image frame of width x rows zeros that the legacy profile conversion splits into a frame per row.
inline Bytes LegacyProfile(int width, int rows)
{
    HeaderFields h;
    h.sizeX = width;
    h.sizeY = rows;
    h.flags = 1;
    return ZerosInOneZlibBlock(h, StringTag("ViewWinType", "2"));
}

// One frame of 1024 x 1024 zeros whose frame-scalar table has count entries that all point at one
// entry of a double component, 8 MB of zeros packed by Zlib.
inline Bytes FrameScalarEntriesOfOneBlock(int count)
{
    HeaderFields h;
    h.packType = 2;
    h.sizeX = 1024;
    h.sizeY = 1024;
    FileAssembler file(Header(h));
    file.Append(Block(2, Bytes().Zeros(1024 * 1024 * 2), 1024, true));
    file.AppendSection(0, DefaultExtendedHeader());
    Bytes entry;
    entry.I32(4).Text("temp").U8(0).Append(ScalarScale("1 0", "K")).I32(-5).I32(2);
    entry.Append(Block(2, Bytes().Zeros(1024 * 1024 * 8), 1024, false));
    const std::uint64_t at = file.Append(entry);
    Bytes table;
    table.I32(count);
    for (int k = 0; k < count; ++k)
        table.U64(at);
    file.AppendSection(8, table);
    return file.Finish();
}

// count frame-bound typed-scalar records of 1 x 1 x 1 doubles over frames frames of 1 x 1 zeros.
inline Bytes ScalarRecordsOverTinyFrames(int frames, int count)
{
    HeaderFields h;
    h.sizeX = 1;
    h.sizeY = 1;
    h.frames = frames;
    h.packType = 2;
    h.scalarPack = 2;
    FileAssembler file(Header(h));
    file.Append(Block(2, Bytes().Zeros(std::size_t(frames) * 2), 1, true));
    file.AppendSection(0, DefaultExtendedHeader(0));
    Bytes records;
    records.I32(count);
    for (int r = 0; r < count; ++r) {
        const std::string name = "r" + std::to_string(r);
        records.I32(1).I32(1).I32(1).I32(1).I32(1).I32(-5).I32(std::int64_t(name.size())).Text(name).U8(0);
        for (int i = 0; i < 5; ++i)
            records.Append(ScalarScale("1 0", "px"));
        records.I32(2).Append(Block(2, Bytes().Zeros(8), 1, true));
    }
    file.AppendSection(4, records);
    return file.Finish();
}

// A version 12.0 file of unsigned-short frames of their own sizes (width, height, depth each),
// stored plane by plane without packing: the header holds the largest sizes, the plane table
// (entry 1) as many entries per frame as the largest depth, zero past a frame's own, and the
// frame-size table (entry 10) three u32 per frame. Plane z of frame f holds 100 * f + 10 * z + i.
struct FrameExtent
{
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t z;
};

inline std::uint16_t FrameSizedValue(std::size_t f, std::size_t z, std::size_t i)
{
    return std::uint16_t(100 * f + 10 * z + i);
}

inline Bytes FrameSizedFile(const std::vector<FrameExtent>& frames)
{
    HeaderFields h;
    h.kind = 1;
    h.versionMajor = 12;
    h.sizeX = h.sizeY = h.sizeZ = 1;
    h.frames = std::int64_t(frames.size());
    for (const FrameExtent& e : frames) {
        h.sizeX = std::max<std::int64_t>(h.sizeX, e.x);
        h.sizeY = std::max<std::int64_t>(h.sizeY, e.y);
        h.sizeZ = std::max<std::int64_t>(h.sizeZ, e.z);
    }
    FileAssembler file(Header(h));
    Bytes planeTable;
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (std::size_t z = 0; z < std::size_t(h.sizeZ); ++z) {
            if (z >= frames[f].z) {
                planeTable.U64(0);
                continue;
            }
            Bytes plane;
            for (std::size_t i = 0; i < std::size_t(frames[f].x) * frames[f].y; ++i)
                plane.I16(FrameSizedValue(f, z, i));
            planeTable.U64(file.Append(plane));
        }
    file.AppendSection(0, DefaultExtendedHeader(int(frames.size())));
    file.AppendSection(1, planeTable);
    Bytes sizes;
    for (const FrameExtent& e : frames)
        sizes.U32(e.x).U32(e.y).U32(e.z);
    file.AppendSection(10, sizes);
    return file.Finish();
}

// Attribute tags whose names end in numbers below and past the last frame of a file of three
// frames: texts, a text with a dot and arrays.
inline Bytes NumberedNameTags()
{
    Bytes tags = StringTag("Lens7", "50mm");
    tags.Append(StringTag("Gain1", "1.5")).Append(StringTag("Run3", "r")).Append(StringTag("a.b5", "dotted"));
    tags.Append(Tag(8, ArrayName("Temp3").F32(2.5f))).Append(Tag(9, ArrayName("Count2").I32(4)));
    return tags;
}

// An array tag of values at the edges of its element type: infinities, NaN, subnormals, the
// largest and smallest values. values holds the elements as stored, row after row.
struct EdgeValueArray
{
    std::string name;
    int type; // 8, 9, 10, 13: one row; 14 to 17: two-dimensional
    unsigned width;
    unsigned height;
    Bytes values;

    Bytes TagBytes() const
    {
        Bytes data = ArrayName(name);
        if (type >= 14)
            data.I32(width).I32(height);
        return Tag(type, data.Append(values));
    }
};

inline std::vector<EdgeValueArray> EdgeValueArrays()
{
    const float fInf = std::numeric_limits<float>::infinity();
    const double dInf = std::numeric_limits<double>::infinity();
    Bytes floats;
    for (float v : {fInf, -fInf, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(),
                    -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), -0.0f, 1.5f})
        floats.F32(v);
    Bytes doubles;
    for (double v : {dInf, -dInf, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max(),
                     -std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), -0.0, 1.5})
        doubles.F64(v);
    Bytes ints;
    for (std::int64_t v : {std::int64_t(INT32_MIN), std::int64_t(INT32_MAX), std::int64_t(-1), std::int64_t(0)})
        ints.I32(v);
    Bytes words;
    for (int v : {0, 65535, 32768, 1})
        words.I16(v);
    return {{"Floats", 8, 8, 1, floats},       {"Ints", 9, 4, 1, ints},         {"Words", 10, 4, 1, words},
            {"Doubles", 13, 8, 1, doubles},    {"Floats2D", 14, 4, 2, floats},  {"Ints2D", 15, 2, 2, ints},
            {"Words2D", 16, 2, 2, words},      {"Doubles2D", 17, 4, 2, doubles}};
}

// The tags of all the edge-value arrays, one after the other.
inline Bytes EdgeValueArrayTags()
{
    Bytes tags;
    for (const EdgeValueArray& array : EdgeValueArrays())
        tags.Append(array.TagBytes());
    return tags;
}

// Tags of the names that readers take as instructions or make into others, for a file of three
// frames, with the edge-value arrays and texts that only the UTF-8 tag holds whole.
inline Bytes ReservedNameTags()
{
    Bytes tags;
    for (const char* name : {"ComponentName0", "Components used", "Frame_RGB_MATRIX", "FrameTimes", "PivDt",
                             "PreferredDisplayMode", "Title1", "COMPONENT_INDEX1", "DisplayReplaceByZero", "SourceSet",
                             "ExpPathValue_x", "LoadSet", "AcqTime1", "Acq.Time2"})
        tags.Append(StringTag(name, "2"));
    tags.Append(StringTag("Overlay", "1,2")).Append(StringTag("TS:note", "x"));
    tags.Append(StringTag("Note", "a")).Append(StringTag("Note", std::string("a\0b", 3), 19));
    tags.Append(StringTag("_Comment", "\xe6\xb8\xa9", 19));
    return tags.Append(EdgeValueArrayTags());
}

// The smallest file: one 2 x 2 unsigned-short frame of the values 1, 2, 3, 4.
inline Bytes SmallestFile()
{
    return SingleBlockFile(HeaderFields{}, Words({1, 2, 3, 4}));
}

} // namespace im7test
