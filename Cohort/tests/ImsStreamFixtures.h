#pragma once

// Byte fixtures of IMS streams, assembled by hand from the layout tables (header fields at their
// offsets, 20-byte entries, data files of stored frames back to back, planes as a u64 length and
// their bytes), so that a mistake shared by the stream writer and reader cannot hide. The seed
// writer of the fuzz corpus uses them too.

#include "SideStreamFixtures.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace ImsFixtures {

using SideStreamFixtures::Bytes;

struct Header
{
    std::uint32_t version = 1;
    std::uint32_t imageCount = 0;
    std::uint32_t framesPerImage = 1;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 16;
    QByteArray codec;
    std::uint32_t frameDepth = 0;
    std::uint32_t dataType = 0;
};

struct Entry
{
    std::uint32_t fileIndex;
    std::uint64_t offset;
    std::uint64_t size;
};

// The pixel forms of the layout table: bits per pixel, data type, frame depth, version.
inline Header WordHeader(std::uint32_t width, std::uint32_t height)
{
    return {1, 0, 1, width, height, 16, {}, 0, 0};
}
inline Header ByteHeader(std::uint32_t width, std::uint32_t height)
{
    return {1, 0, 1, width, height, 8, {}, 0, 0};
}
inline Header FloatHeader(std::uint32_t width, std::uint32_t height)
{
    return {2, 0, 1, width, height, 0, {}, 1, 1};
}
inline Header DoubleHeader(std::uint32_t width, std::uint32_t height)
{
    return {2, 0, 1, width, height, 0, {}, 1, 2};
}
inline Header BoolHeader(std::uint32_t width, std::uint32_t height)
{
    return {2, 0, 1, width, height, 0, {}, 1, 3};
}

// The 1024-byte header: offsets 0 to 20 six u32 fields, 24 the 32-byte name, 56 and 60 the
// version-2 fields, zeros to 1024.
inline QByteArray HeaderBytes(const Header& h)
{
    QByteArray name = h.codec.left(32);
    name += QByteArray(32 - name.size(), '\0');
    Bytes bytes;
    bytes.u32(h.version).u32(h.imageCount).u32(h.framesPerImage).u32(h.width).u32(h.height).u32(h.bitsPerPixel);
    bytes.raw(name).u32(h.frameDepth).u32(h.dataType).zeros(1024 - 64);
    return bytes;
}

inline QByteArray EntryBytes(const Entry& e)
{
    return Bytes().u32(e.fileIndex).u64(e.offset).u64(e.size);
}

inline QByteArray TocBytes(const Header& h, const std::vector<Entry>& entries)
{
    QByteArray toc = HeaderBytes(h);
    for (const Entry& e : entries)
        toc += EntryBytes(e);
    return toc;
}

// A frame of several planes: each a u64 length and its bytes.
inline QByteArray PlanesBytes(const std::vector<QByteArray>& planes)
{
    Bytes bytes;
    for (const QByteArray& plane : planes)
        bytes.u64(std::uint64_t(plane.size())).raw(plane);
    return bytes;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A stream whose stored frames lie back to back in data file 1, one entry each, in order.
inline void WriteStream(const QString& prefix, const Header& h, const std::vector<QByteArray>& frames)
{
    std::vector<Entry> entries;
    QByteArray data;
    for (const QByteArray& frame : frames) {
        entries.push_back({1, std::uint64_t(data.size()), std::uint64_t(frame.size())});
        data += frame;
    }
    WriteFile(prefix + QStringLiteral("-0.ims"), TocBytes(h, entries));
    WriteFile(prefix + QStringLiteral("-1.ims"), data);
}

// Fuzz input of the IMS target: u32 length of the table of contents, the table of contents, then
// data file 1.
inline QByteArray FuzzInput(const QByteArray& toc, const QByteArray& data)
{
    return QByteArray(Bytes().u32(std::uint32_t(toc.size()))) + toc + data;
}

} // namespace ImsFixtures
