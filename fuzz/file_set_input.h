#pragma once

// The input of the file-set fuzz target: a flag byte, then entries of a kind byte (0 the ".set"
// text, 1 a file of the set folder), a name of up to 255 bytes after its length byte, and the
// content after its 32-bit little-endian length.

#include <QByteArray>

#include <cstdint>

namespace FileSetInput {

enum Flags : std::uint8_t {
    RemoveFirst = 1,
    DifferentFrameSizes = 2,
};

enum Kind : std::uint8_t {
    SetText = 0,
    FolderFile = 1,
};

inline QByteArray Entry(Kind kind, const QByteArray& name, const QByteArray& content)
{
    QByteArray entry;
    entry.append(char(kind));
    entry.append(char(name.size()));
    entry.append(name.left(255));
    const auto size = static_cast<std::uint32_t>(content.size());
    for (int shift = 0; shift < 32; shift += 8)
        entry.append(char((size >> shift) & 0xFF));
    entry.append(content);
    return entry;
}

} // namespace FileSetInput
