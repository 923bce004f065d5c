#pragma once

// Byte fixtures of the side-stream files, assembled by hand from the layout tables (little-endian
// fields at their offsets, XML text as the stream writer indents it) so that a mistake shared by
// a reader and its writer cannot hide; the seed writer of the fuzz corpus uses them too.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace SideStreamFixtures {

// Little-endian fields appended one after the other.
class Bytes
{
public:
    Bytes& u16(std::uint16_t v) { return put(v, 2); }
    Bytes& u32(std::uint32_t v) { return put(v, 4); }
    Bytes& i32(std::int32_t v) { return put(std::uint32_t(v), 4); }
    Bytes& u64(std::uint64_t v) { return put(v, 8); }
    Bytes& i64(std::int64_t v) { return put(std::uint64_t(v), 8); }
    Bytes& f32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return put(bits, 4);
    }
    Bytes& f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return put(bits, 8);
    }
    Bytes& raw(const QByteArray& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    Bytes& zeros(int count)
    {
        m_bytes += QByteArray(count, '\0');
        return *this;
    }
    qsizetype size() const { return m_bytes.size(); }
    operator QByteArray() const { return m_bytes; }

private:
    Bytes& put(std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_bytes += char((value >> (8 * i)) & 0xFF);
        return *this;
    }

    QByteArray m_bytes;
};

// ---- ".attr": u32 version + 1020 zero bytes; blocks of items (s32 type, u32 name length,
// u32 data length, name, data), each but the last ended by (-1, 0, 0), the last by (0, 0, 0);
// then one s64 offset per block and the u32 count.

enum AttrType : std::int32_t
{
    AttrEndOfImage = -1,
    AttrEndOfData = 0,
    AttrText = 1,
    AttrUShorts = 2,
    AttrInts = 3,
    AttrFloats = 4,
    AttrDoubles = 5,
};

struct AttrItem
{
    std::int32_t type;
    QByteArray name;
    QByteArray data;
};

inline QByteArray AttrTextData(const QByteArray& utf8)
{
    return utf8;
}

// The values as the array type stores them.
inline QByteArray AttrArrayData(std::int32_t type, const std::vector<double>& values)
{
    Bytes bytes;
    for (const double value : values) {
        if (type == AttrUShorts)
            bytes.u16(std::uint16_t(value));
        else if (type == AttrInts)
            bytes.i32(std::int32_t(value));
        else if (type == AttrFloats)
            bytes.f32(float(value));
        else
            bytes.f64(value);
    }
    return bytes;
}

inline void AttrRecord(Bytes& bytes, std::int32_t type, const QByteArray& name, const QByteArray& data)
{
    bytes.i32(type).u32(std::uint32_t(name.size())).u32(std::uint32_t(data.size())).raw(name).raw(data);
}

inline QByteArray AttrFile(const std::vector<std::vector<AttrItem>>& blocks, std::uint32_t version = 1)
{
    Bytes bytes;
    bytes.u32(version).zeros(1020);
    std::vector<std::int64_t> offsets;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        offsets.push_back(bytes.size());
        for (const AttrItem& item : blocks[b])
            AttrRecord(bytes, item.type, item.name, item.data);
        AttrRecord(bytes, b + 1 < blocks.size() ? AttrEndOfImage : AttrEndOfData, {}, {});
    }
    for (const std::int64_t offset : offsets)
        bytes.i64(offset);
    bytes.u32(std::uint32_t(offsets.size()));
    return bytes;
}

// ---- "-<key>.trc": u32 34075, u32 form, u64 count, 496 zero bytes, then the samples.

inline QByteArray TraceRawFile(const std::vector<std::uint16_t>& samples, std::uint32_t identifier = 34075,
                               std::uint32_t form = 1)
{
    Bytes bytes;
    bytes.u32(identifier).u32(form).u64(samples.size()).zeros(496);
    for (const std::uint16_t sample : samples)
        bytes.u16(sample);
    return bytes;
}

inline QByteArray TracePairFile(const std::vector<std::pair<double, double>>& points)
{
    Bytes bytes;
    bytes.u32(34075).u32(2).u64(points.size()).zeros(496);
    for (const auto& [x, y] : points)
        bytes.f64(x).f64(y);
    return bytes;
}

// ---- XML side files as the stream writer writes them: the declaration, four blanks per level.

inline QByteArray XmlDeclaration()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

inline QByteArray Indent(int level)
{
    return QByteArray(4 * level, ' ');
}

struct ScaleText
{
    QByteArray factor = "1";
    QByteArray offset = "0";
    QByteArray unit;
    QByteArray description;
};

inline QByteArray ScaleElement(int level, const QByteArray& name, const ScaleText& scale)
{
    return Indent(level) + "<" + name + " Factor=\"" + scale.factor + "\" Offset=\"" + scale.offset + "\" Unit=\"" +
           scale.unit + "\" Description=\"" + scale.description + "\"/>\n";
}

// ".scales": ScalesList / Scales [from, to] / ScaleX, ScaleY, (ScaleZ only for all images), ScaleI.
struct ScalesEntry
{
    bool range = false;
    unsigned first = 0;
    unsigned last = 0;
    ScaleText x, y, z, i;
};

inline QByteArray ScalesFile(const std::vector<ScalesEntry>& entries)
{
    QByteArray text = XmlDeclaration() + "<ScalesList>\n";
    for (const ScalesEntry& entry : entries) {
        text += Indent(1) + "<Scales";
        if (entry.range)
            text += " from=\"" + QByteArray::number(entry.first) + "\" to=\"" + QByteArray::number(entry.last) + "\"";
        text += ">\n" + ScaleElement(2, "ScaleX", entry.x) + ScaleElement(2, "ScaleY", entry.y);
        if (!entry.range)
            text += ScaleElement(2, "ScaleZ", entry.z);
        text += ScaleElement(2, "ScaleI", entry.i) + Indent(1) + "</Scales>\n";
    }
    return text + "</ScalesList>\n";
}

// "-meta.xml": TracesMetaData / Traces / Trace (DeviceDataKey, Name) / ScaleX, ScaleY, then
// TracesMetaData / ImageSnippets / ImageSnippet (ImageIndex, Min, Max).
struct TraceEntry
{
    unsigned key;
    QByteArray name;
    ScaleText x, y;
};

struct SnippetEntry
{
    unsigned image;
    unsigned long long min, max;
};

inline QByteArray TraceMetaFile(const std::vector<TraceEntry>& traces, const std::vector<SnippetEntry>& snippets)
{
    QByteArray text = XmlDeclaration() + "<TracesMetaData>\n";
    if (traces.empty()) {
        text += Indent(1) + "<Traces/>\n";
    } else {
        text += Indent(1) + "<Traces>\n";
        for (const TraceEntry& trace : traces)
            text += Indent(2) + "<Trace DeviceDataKey=\"" + QByteArray::number(trace.key) + "\" Name=\"" + trace.name +
                    "\">\n" + ScaleElement(3, "ScaleX", trace.x) + ScaleElement(3, "ScaleY", trace.y) + Indent(2) +
                    "</Trace>\n";
        text += Indent(1) + "</Traces>\n";
    }
    if (snippets.empty()) {
        text += Indent(1) + "<ImageSnippets/>\n";
    } else {
        text += Indent(1) + "<ImageSnippets>\n";
        for (const SnippetEntry& snippet : snippets)
            text += Indent(2) + "<ImageSnippet ImageIndex=\"" + QByteArray::number(snippet.image) + "\" Min=\"" +
                    QByteArray::number(snippet.min) + "\" Max=\"" + QByteArray::number(snippet.max) + "\"/>\n";
        text += Indent(1) + "</ImageSnippets>\n";
    }
    return text + "</TracesMetaData>\n";
}

// ".units": Stream / PreferredUnits (Index, Id) / BaseUnit, Units (Count) / Unit (Index, ...),
// Filters (Count) / FilterName (Index, Value).
struct UnitText
{
    QByteArray id, label;
    QByteArray factor = "1";
    QByteArray offset = "0";
    QByteArray sortOrder = "0";
};

struct UnitsRecord
{
    unsigned index;
    QByteArray preferredId;
    UnitText base;
    std::vector<UnitText> targets;
    std::vector<QByteArray> filter;
};

inline QByteArray UnitElement(int level, const QByteArray& name, const UnitText& unit, int index)
{
    QByteArray text = Indent(level) + "<" + name;
    if (index >= 0)
        text += " Index=\"" + QByteArray::number(index) + "\"";
    return text + " ID=\"" + unit.id + "\" Label=\"" + unit.label + "\" FactorToBaseUnit=\"" + unit.factor +
           "\" OffsetToBaseUnit=\"" + unit.offset + "\" SortOrder=\"" + unit.sortOrder + "\"/>\n";
}

inline QByteArray UnitsFile(const std::vector<UnitsRecord>& records)
{
    QByteArray text = XmlDeclaration();
    if (records.empty())
        return text + "<Stream/>\n";
    text += "<Stream>\n";
    for (const UnitsRecord& record : records) {
        text += Indent(1) + "<PreferredUnits Index=\"" + QByteArray::number(record.index) + "\" Id=\"" +
                record.preferredId + "\">\n" + UnitElement(2, "BaseUnit", record.base, -1);
        const QByteArray units = Indent(2) + "<Units Count=\"" + QByteArray::number(record.targets.size()) + "\"";
        if (record.targets.empty()) {
            text += units + "/>\n";
        } else {
            text += units + ">\n";
            for (std::size_t i = 0; i < record.targets.size(); ++i)
                text += UnitElement(3, "Unit", record.targets[i], int(i));
            text += Indent(2) + "</Units>\n";
        }
        const QByteArray filters = Indent(2) + "<Filters Count=\"" + QByteArray::number(record.filter.size()) + "\"";
        if (record.filter.empty()) {
            text += filters + "/>\n";
        } else {
            text += filters + ">\n";
            for (std::size_t i = 0; i < record.filter.size(); ++i)
                text += Indent(3) + "<FilterName Index=\"" + QByteArray::number(i) + "\" Value=\"" + record.filter[i] +
                        "\"/>\n";
            text += Indent(2) + "</Filters>\n";
        }
        text += Indent(1) + "</PreferredUnits>\n";
    }
    return text + "</Stream>\n";
}

// Cine and MRAW side files: a root of text elements.
inline QByteArray TextElementsFile(const QByteArray& root, const std::vector<std::pair<QByteArray, QByteArray>>& elements)
{
    QByteArray text = XmlDeclaration() + "<" + root + ">\n";
    for (const auto& [name, value] : elements)
        text += Indent(1) + "<" + name + ">" + value + "</" + name + ">\n";
    return text + "</" + root + ">\n";
}

// ---- The input of the fuzz target: a selector byte, then the files of one reader. A trace
// stream is its meta-data file and the data files of the keys 0, 1, 2 ... in this order,
// each behind the separator.

enum FuzzReader : char
{
    FuzzAttributes = 'a',
    FuzzScales = 's',
    FuzzTraces = 't',
    FuzzUnits = 'u',
    FuzzCine = 'c',
    FuzzMRaw = 'm',
};

inline const QByteArray FuzzTraceSeparator = "\n--trc--\n";

inline QByteArray FuzzInput(FuzzReader reader, const std::vector<QByteArray>& files)
{
    QByteArray input(1, char(reader));
    for (std::size_t i = 0; i < files.size(); ++i)
        input += (i == 0 ? QByteArray() : FuzzTraceSeparator) + files[i];
    return input;
}

} // namespace SideStreamFixtures
