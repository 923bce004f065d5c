#pragma once

// Data files of the scatter-plot, XY-plot and 3-D object sets assembled by hand from the file
// layouts (little-endian fields at their offsets), independent of the sets' writers, so that a
// mistake shared by a reader and its writer cannot hide; the seed writers of the fuzz corpora
// use them too.

#include "SetFileFixtures.h"
#include "SideStreamFixtures.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace PlotSetFixtures {

using SideStreamFixtures::Bytes;

inline QByteArray SetFile(const QString& path, const QByteArray& identifier)
{
    return SetFileFixtures::DefaultFile(path.toUtf8(), {{0, "SetType = 32768;"}},
                                        {"SetIdentifier = \"" + identifier + "\";"});
}

// ---- "data.scatterplot": header (u32 version, u32 N, u32 points per plot, u32 dimension,
// u64 table offset); per plot [u32 M in version 2] and M points of u32 D and D x (f64 value,
// u8 valid, 7 zero bytes); the table of N u64 offsets last.

struct ScatterValue
{
    double value;
    bool valid;
};

using ScatterPoint = std::vector<ScatterValue>;
using ScatterPoints = std::vector<ScatterPoint>;

inline QByteArray ScatterRecord(const ScatterPoints& points, bool withCount)
{
    Bytes bytes;
    if (withCount)
        bytes.u32(std::uint32_t(points.size()));
    for (const ScatterPoint& point : points) {
        bytes.u32(std::uint32_t(point.size()));
        for (const ScatterValue& value : point)
            bytes.f64(value.value).raw(QByteArray(1, value.valid ? '\1' : '\0')).zeros(7);
    }
    return bytes;
}

inline QByteArray ScatterDataFile(std::uint32_t version, const std::vector<ScatterPoints>& plots)
{
    const bool constant = version == 1;
    QByteArray records;
    std::vector<std::uint64_t> offsets;
    for (const ScatterPoints& plot : plots) {
        offsets.push_back(24 + std::uint64_t(records.size()));
        records += ScatterRecord(plot, !constant);
    }
    const std::uint32_t perPlot = constant && !plots.empty() ? std::uint32_t(plots[0].size()) : 0;
    const std::uint32_t dimension =
        constant && !plots.empty() && !plots[0].empty() ? std::uint32_t(plots[0][0].size()) : 0;
    Bytes bytes;
    bytes.u32(version).u32(std::uint32_t(plots.size())).u32(perPlot).u32(dimension);
    bytes.u64(24 + std::uint64_t(records.size())).raw(records);
    for (std::uint64_t offset : offsets)
        bytes.u64(offset);
    return bytes;
}

// ---- "data.xyplot": header (u32 version, u32 N, u32 plots per list, 4 padding bytes, u64
// table offset); per list its plots, each u32 n, n x (f64 x, f64 y, u8 valid, 7 zero bytes,
// f64 uncertainty), u32 L and L bytes of title; then N u64 offsets and, in version 2, N u32
// plot counts.

struct XYPoint
{
    double x;
    double y;
    bool valid;
    double uncertainty;
};

struct XYPlotRecord
{
    std::vector<XYPoint> points;
    QByteArray title;
};

using XYList = std::vector<XYPlotRecord>;

inline QByteArray XYRecord(const XYPlotRecord& plot)
{
    Bytes bytes;
    bytes.u32(std::uint32_t(plot.points.size()));
    for (const XYPoint& point : plot.points)
        bytes.f64(point.x).f64(point.y).raw(QByteArray(1, point.valid ? '\1' : '\0')).zeros(7).f64(point.uncertainty);
    bytes.u32(std::uint32_t(plot.title.size())).raw(plot.title);
    return bytes;
}

inline QByteArray XYDataFile(std::uint32_t version, const std::vector<XYList>& lists)
{
    QByteArray records;
    std::vector<std::uint64_t> offsets;
    for (const XYList& list : lists) {
        offsets.push_back(24 + std::uint64_t(records.size()));
        for (const XYPlotRecord& plot : list)
            records += XYRecord(plot);
    }
    const std::uint32_t perList = version == 1 && !lists.empty() ? std::uint32_t(lists[0].size()) : 0;
    Bytes bytes;
    bytes.u32(version).u32(std::uint32_t(lists.size())).u32(perList).zeros(4);
    bytes.u64(24 + std::uint64_t(records.size())).raw(records);
    for (std::uint64_t offset : offsets)
        bytes.u64(offset);
    if (version == 2)
        for (const XYList& list : lists)
            bytes.u32(std::uint32_t(list.size()));
    return bytes;
}

// ---- 3-D objects: "config.object3d" (u32 version 2, u32 N, N x (u32 file, 4 zero bytes, u64
// offset)); object records in "data-<n>.object3d"; "transformation.object3d" of 13 f64 per entry.

struct IndexEntry
{
    std::uint32_t file;
    std::uint64_t offset;
};

inline QByteArray ObjectConfigFile(const std::vector<IndexEntry>& entries, std::uint32_t version = 2)
{
    Bytes bytes;
    bytes.u32(version).u32(std::uint32_t(entries.size()));
    for (const IndexEntry& entry : entries)
        bytes.u32(entry.file).zeros(4).u64(entry.offset);
    return bytes;
}

inline QByteArray StoredString(const QString& text)
{
    const QByteArray base64 = text.toUtf8().toBase64();
    return Bytes().u64(std::uint64_t(base64.size())).raw(base64);
}

// A triangle of three vertices with normals, one UV set, one 1 x 2 texture, one material, one
// mesh named by the argument, and a box.
inline QByteArray TriangleRecord(float scale, const QString& meshName)
{
    Bytes bytes;
    bytes.u64(3);
    for (int v = 0; v < 3; ++v)
        bytes.f32(scale * float(v)).f32(scale * float(v == 1)).f32(scale * float(v == 2));
    bytes.u64(3);
    for (int v = 0; v < 3; ++v)
        bytes.f32(0.0f).f32(0.0f).f32(1.0f);
    bytes.u64(3).u32(0).u32(1).u32(2);
    bytes.u64(1).u64(6);
    for (int f = 0; f < 6; ++f)
        bytes.f32(0.25f * float(f));
    bytes.u64(1).u32(1).u32(2).raw(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    bytes.u64(1).raw(StoredString(QStringLiteral("m\u00e4t")));
    for (int f = 0; f < 10; ++f)
        bytes.f32(0.5f + float(f));
    bytes.raw(StoredString(QStringLiteral("tex.png")));
    bytes.u64(1).u32(0);
    bytes.u64(1).raw(StoredString(meshName));
    bytes.u64(1).u32(3);
    bytes.u64(1).u32(0);
    bytes.f64(0.0).f64(0.0).f64(0.0).f64(2.0 * scale).f64(scale).f64(2.0 * scale);
    return bytes;
}

// 9 rotation elements, translation, scaling.
inline QByteArray TransformationRecord(const std::vector<double>& rotation, double tx, double ty, double tz,
                                       double scaling)
{
    Bytes bytes;
    for (double m : rotation)
        bytes.f64(m);
    bytes.f64(tx).f64(ty).f64(tz).f64(scaling);
    return bytes;
}

// ---- Fuzz inputs: the files of a set folder, each a byte naming it (an index into the
// target's list of names), its u32 length and its bytes.

inline const std::vector<QString>& ScatterFuzzNames()
{
    static const std::vector<QString> names = {QStringLiteral("data.scatterplot"), QStringLiteral("attributes.attr"),
                                               QStringLiteral("scales0.scales"), QStringLiteral("scales1.scales")};
    return names;
}

inline const std::vector<QString>& XYFuzzNames()
{
    static const std::vector<QString> names = {
        QStringLiteral("data.xyplot"),     QStringLiteral("attributes.attr"), QStringLiteral("attributes0.attr"),
        QStringLiteral("attributes1.attr"), QStringLiteral("scales0.scales"),  QStringLiteral("units0.units")};
    return names;
}

inline const std::vector<QString>& ObjectFuzzNames()
{
    static const std::vector<QString> names = {QStringLiteral("config.object3d"), QStringLiteral("data-0.object3d"),
                                               QStringLiteral("data-1.object3d"), QStringLiteral("transformation.object3d"),
                                               QStringLiteral("attributes.attr")};
    return names;
}

inline QByteArray FuzzInput(const std::map<QString, QByteArray>& files, const std::vector<QString>& names)
{
    Bytes input;
    for (const auto& [name, bytes] : files)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                input.raw(QByteArray(1, char(i))).u32(std::uint32_t(bytes.size())).raw(bytes);
    return input;
}

} // namespace PlotSetFixtures
