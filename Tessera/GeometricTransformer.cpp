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

FrameData turned(const FrameData& frame, bool flipX, bool flipY)
{
    const std::size_t width = frame.width();
    const std::size_t height = frame.height();
    FrameData result(QSize(static_cast<int>(height), static_cast<int>(width)));
    const unsigned short* source = frame.data();
    unsigned short* target = result.data();
    // Output row r gathers input column (flipX ? W - 1 - r : r); output column c input row
    // (flipY ? H - 1 - c : c). Square tiles keep both the rows read and the rows written
    // in the cache.
    constexpr std::size_t tile = 64;
    for (std::size_t r0 = 0; r0 < width; r0 += tile) {
        const std::size_t r1 = std::min(r0 + tile, width);
        for (std::size_t c0 = 0; c0 < height; c0 += tile) {
            const std::size_t c1 = std::min(c0 + tile, height);
            for (std::size_t r = r0; r < r1; ++r) {
                const std::size_t column = flipX ? width - 1 - r : r;
                unsigned short* row = target + r * height;
                for (std::size_t c = c0; c < c1; ++c)
                    row[c] = source[(flipY ? height - 1 - c : c) * width + column];
            }
        }
    }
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
        return turned(frame, kind.flipX, kind.flipY);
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
