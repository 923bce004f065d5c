#include "Tessera/GeometricTransformer.h"

#include "Tessera/FrameData.h"
#include "Tessera/FrameTransformerUtils.h"
#include "Tessera/HorizontalMirror.h"
#include "Tessera/Rotate180.h"
#include "Tessera/RotateCcw90.h"
#include "Tessera/RotateCcw90VMirror.h"
#include "Tessera/RotateCw90.h"
#include "Tessera/RotateCw90VMirror.h"
#include "Tessera/VerticalMirror.h"

#include "Trellis/Unicode.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

namespace DataObjects::Private {

namespace {

enum class Motion
{
    ReverseRows,    // (W - 1 - x, y), in place
    ReverseColumns, // (x, H - 1 - y), in place
    ReverseAll,     // (W - 1 - x, H - 1 - y), in place
    Turn,           // into a new H x W frame
};

// One row of the family's table. A turn sends input pixel (x, y) to output column
// (flipY ? H - 1 - y : y) and row (flipX ? W - 1 - x : x).
struct GeometricKind
{
    const char* id;
    const char* label;
    // Put behind the degree sign of a rotation's label; null for the mirrors.
    const char* labelAfterDegree;
    int rotationCode;
    Motion motion;
    bool flipX;
    bool flipY;
    // The colour formats 1, 257, 513 and 769 map to these, in this order; 0 stays 0.
    std::array<int, 4> colourFormats;
};

template <class Kind>
constexpr GeometricKind kindOf();

template <>
constexpr GeometricKind kindOf<HorizontalMirror>()
{
    return {"horinzontal-mirror", "Horizontal mirroring", nullptr, 1, Motion::ReverseRows, false, false, {257, 1, 769, 513}};
}

template <>
constexpr GeometricKind kindOf<RotateCcw90>()
{
    return {"rotate-ccw-90", "Counterclockwise rotation by 90", "", 2, Motion::Turn, true, false, {513, 1, 769, 257}};
}

template <>
constexpr GeometricKind kindOf<RotateCw90VMirror>()
{
    return {"rotate-cw-90-vertical-mirror", "Clockwise rotation by 90", " plus vertical mirror", 3, Motion::Turn,
            true, true, {769, 257, 513, 1}};
}

template <>
constexpr GeometricKind kindOf<Rotate180>()
{
    return {"rotate-180", "Rotation by 180", "", 4, Motion::ReverseAll, false, false, {769, 513, 257, 1}};
}

template <>
constexpr GeometricKind kindOf<VerticalMirror>()
{
    return {"vertical-mirror", "Vertical mirroring", nullptr, 5, Motion::ReverseColumns, false, false, {513, 769, 1, 257}};
}

template <>
constexpr GeometricKind kindOf<RotateCw90>()
{
    return {"rotate-cw-90", "Clockwise rotation by 90", "", 6, Motion::Turn, false, true, {257, 769, 1, 513}};
}

template <>
constexpr GeometricKind kindOf<RotateCcw90VMirror>()
{
    return {"rotate-ccw-90-vertical-mirror", "Counterclockwise rotation by 90", " plus vertical mirror", 7, Motion::Turn,
            false, false, {1, 513, 257, 769}};
}

// Eight pixels of a row, in one vector register.
using Lanes = unsigned short __attribute__((vector_size(16)));

Lanes loadLanes(const unsigned short* pixels)
{
    Lanes lanes;
    std::memcpy(&lanes, pixels, sizeof lanes);
    return lanes;
}

void storeLanes(unsigned short* pixels, Lanes lanes)
{
    std::memcpy(pixels, &lanes, sizeof lanes);
}

// The eight rows of eight pixels that start at in, inStep apart, written column by column as
// the rows that start at out, outStep apart.
void turnBlock(const unsigned short* in, std::ptrdiff_t inStep, unsigned short* out, std::ptrdiff_t outStep)
{
    std::array<Lanes, 8> rows;
#pragma GCC unroll 8
    for (std::ptrdiff_t i = 0; i < 8; ++i)
        rows[i] = loadLanes(in + i * inStep);
    // Three rounds of interleaving row i with row i + 4, pixel by pixel, transpose the block;
    // unrolled, as GCC keeps the loops otherwise.
#pragma GCC unroll 3
    for (int round = 0; round < 3; ++round) {
        const std::array<Lanes, 8> last = rows;
#pragma GCC unroll 4
        for (std::size_t i = 0; i < 4; ++i) {
            rows[2 * i] = __builtin_shufflevector(last[i], last[i + 4], 0, 8, 1, 9, 2, 10, 3, 11);
            rows[2 * i + 1] = __builtin_shufflevector(last[i], last[i + 4], 4, 12, 5, 13, 6, 14, 7, 15);
        }
    }
#pragma GCC unroll 8
    for (std::ptrdiff_t i = 0; i < 8; ++i)
        storeLanes(out + i * outStep, rows[i]);
}

// Output row r gathers input column (FlipX ? W - 1 - r : r); output column c input row
// (FlipY ? H - 1 - c : c). Blocks of 8 x 8 pixels turn in registers, in square tiles that
// keep the rows read and written in the cache; the pixels beyond the last whole block of
// either side go one by one.
template <bool FlipX, bool FlipY>
FrameData turned(const FrameData& frame)
{
    const std::size_t width = frame.width();
    const std::size_t height = frame.height();
    FrameData result(QSize(static_cast<int>(height), static_cast<int>(width)));
    const unsigned short* source = frame.data();
    unsigned short* target = result.data();
    const auto column = [width](std::size_t r) { return FlipX ? width - 1 - r : r; };
    const auto row = [height](std::size_t c) { return FlipY ? height - 1 - c : c; };
    constexpr std::size_t block = 8;
    constexpr std::size_t tile = 64;
    const std::size_t blockRows = width - width % block;
    const std::size_t blockColumns = height - height % block;
    const std::ptrdiff_t rowStep = FlipY ? -std::ptrdiff_t(width) : std::ptrdiff_t(width);
    const std::ptrdiff_t outStep = FlipX ? -std::ptrdiff_t(height) : std::ptrdiff_t(height);
    for (std::size_t r0 = 0; r0 < blockRows; r0 += tile) {
        const std::size_t r1 = std::min(r0 + tile, blockRows);
        for (std::size_t c0 = 0; c0 < blockColumns; c0 += tile) {
            const std::size_t c1 = std::min(c0 + tile, blockColumns);
            for (std::size_t r = r0; r < r1; r += block)
                for (std::size_t c = c0; c < c1; c += block)
                    // Rows read forwards from the last column hold the turned rows in reverse order.
                    turnBlock(source + row(c) * width + (FlipX ? column(r + block - 1) : r), rowStep,
                              target + (FlipX ? r + block - 1 : r) * height + c, outStep);
        }
    }
    for (std::size_t r = 0; r < width; ++r)
        for (std::size_t c = r < blockRows ? blockColumns : 0; c < height; ++c)
            target[r * height + c] = source[row(c) * width + column(r)];
    return result;
}

} // namespace

template <class Kind>
FrameData GeometricTransformer<Kind>::transformed(FrameData&& frame) const
{
    constexpr GeometricKind kind = kindOf<Kind>();
    if (frame.empty())
        return std::move(frame);
    const std::size_t width = frame.width();
    switch (kind.motion) {
    case Motion::ReverseRows:
        for (unsigned short* row = frame.begin(); row != frame.end(); row += width)
            std::reverse(row, row + width);
        break;
    case Motion::ReverseColumns: {
        unsigned short* top = frame.begin();
        unsigned short* bottom = frame.end() - width;
        for (; top < bottom; top += width, bottom -= width)
            std::swap_ranges(top, top + width, bottom);
        break;
    }
    case Motion::ReverseAll:
        std::reverse(frame.begin(), frame.end());
        break;
    case Motion::Turn:
        return turned<kind.flipX, kind.flipY>(frame);
    }
    return std::move(frame);
}

template <class Kind>
QSize GeometricTransformer<Kind>::transformed(const QSize& size) const
{
    return kindOf<Kind>().motion == Motion::Turn ? size.transposed() : size;
}

template <class Kind>
void GeometricTransformer<Kind>::update(Attributes& attributes) const
{
    constexpr GeometricKind kind = kindOf<Kind>();
    setFrameRotation(attributes, kind.rotationCode);
    setFrameProcessingBit(attributes, 1);
    if (kind.motion == Motion::Turn)
        swapRealFrameSize(attributes);
    adjustRGBFrame(attributes, {{0, 0},
                                {1, kind.colourFormats[0]},
                                {257, kind.colourFormats[1]},
                                {513, kind.colourFormats[2]},
                                {769, kind.colourFormats[3]}});
}

template <class Kind>
QString GeometricTransformer<Kind>::id() const
{
    return QString::fromLatin1(kindOf<Kind>().id);
}

template <class Kind>
QVersionNumber GeometricTransformer<Kind>::minimalNoRixVersion() const
{
    return QVersionNumber(10, 2, 0);
}

template <class Kind>
QString GeometricTransformer<Kind>::label() const
{
    constexpr GeometricKind kind = kindOf<Kind>();
    const QString label = QString::fromLatin1(kind.label);
    if (!kind.labelAfterDegree)
        return label;
    return label + Mv::Unicode::degree + QString::fromLatin1(kind.labelAfterDegree);
}

template <class Kind>
FrameTransformer::Category GeometricTransformer<Kind>::category() const
{
    return Category::Geometric;
}

template <class Kind>
void GeometricTransformer<Kind>::store(const QString&) const
{
}

template <class Kind>
void GeometricTransformer<Kind>::load(const QString&)
{
}

template <class Kind>
std::unique_ptr<FrameTransformer> GeometricTransformer<Kind>::clone() const
{
    return std::make_unique<Kind>();
}

template class GeometricTransformer<HorizontalMirror>;
template class GeometricTransformer<Rotate180>;
template class GeometricTransformer<RotateCcw90>;
template class GeometricTransformer<RotateCcw90VMirror>;
template class GeometricTransformer<RotateCw90>;
template class GeometricTransformer<RotateCw90VMirror>;
template class GeometricTransformer<VerticalMirror>;

} // namespace DataObjects::Private
