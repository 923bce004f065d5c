#pragma once

#include "IM7FileBuilder.h"

namespace im7test {

// The fields of the 256-byte header of an IMG/DEZ/VEC file that the tests vary.
struct OldHeaderFields
{
    int kind = 18;
    int rows = 2;
    int columns = 2;
    int format = 0;
    int frames = 1;
    unsigned version = 64;
    int components = 0;
    std::string comment;
    // Used where rows or columns are -1.
    std::int32_t rowsWide = 0;
    std::int32_t columnsWide = 0;
    std::int32_t depth = 1;
};

inline Bytes OldHeader(const OldHeaderFields& h)
{
    Bytes b;
    b.I16(h.kind).Zeros(8).I16(h.rows).I16(h.columns).I16(h.format).I16(0).I16(h.frames).I16(1);
    b.Zeros(33 - b.size()).U8(h.version);
    b.Zeros(148 - b.size()).Text(h.comment);
    b.Zeros(228 - b.size()).I32(h.rowsWide).I32(h.columnsWide).I32(h.depth).I16(h.components);
    return b.Zeros(256 - b.size());
}

// An older single-block file: header, uncompressed data block, extended header.
inline Bytes OldFile(const OldHeaderFields& header, const Bytes& raw, const Bytes& extraTags = Bytes())
{
    return OldHeader(header).Append(raw).Append(DefaultExtendedHeader(header.frames, extraTags));
}

// An older header with the given kind (18 plain, 19 packed), frame size and component count.
inline OldHeaderFields OldComponents(int kind, int rows, int columns, int components)
{
    OldHeaderFields h;
    h.kind = kind;
    h.rows = rows;
    h.columns = columns;
    h.components = components;
    return h;
}

// An older header whose rows, columns and depth multiply past 64 bits.
inline Bytes OldSizesPastSixtyFourBits()
{
    OldHeaderFields h;
    h.rows = -1;
    h.columns = -1;
    h.rowsWide = 1 << 30;
    h.columnsWide = 1 << 30;
    h.depth = 16;
    return OldHeader(h).Append(Words({1, 2, 3, 4}));
}

} // namespace im7test
