/*
 * Converts between a one-value-per-pixel colour mosaic and an RGB image, in both directions. Each
 * conversion checks the size, then lets fillPositions sort every pixel into one of four site lists
 * by the pattern id, and then walks these lists with a rule for each kind of site. One direction
 * averages neighbours to fill in missing colours, the other adds each colour onto the sites that
 * hold it. The lists are members rewritten by each call, so one transformer must not run two
 * conversions at once.
 */
#include "Tessera/BayerTransformer.h"

#include "Tessera/Image.h"
#include "Tessera/RGBImage.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"

#include <algorithm>
#include <cstdint>

namespace DataObjects {

namespace {

// The neighbour columns and rows of a site, mirrored at the borders (-1 -> 1, size -> size - 2).
struct Neighbourhood
{
    std::uint64_t left, centre, right;
    // Already multiplied by the width, so a row plus a column is an index into the pixels.
    std::uint64_t up, middle, down;

    // Mirroring keeps even and odd positions apart: with a width of 4, column 0 has 1 as its left
    // neighbour and column 3 has 2 as its right, so a border pixel still finds the colour it
    // expects there. A size of 1 would give positions outside the image, which is why VerifySize
    // runs first.
    Neighbourhood(unsigned int x, unsigned int y, unsigned int width, unsigned int height)
        : left(x == 0 ? 1 : x - 1)
        , centre(x)
        , right(x + 1 == width ? x - 1 : x + 1)
        , up(std::uint64_t(y == 0 ? 1 : y - 1) * width)
        , middle(std::uint64_t(y) * width)
        , down(std::uint64_t(y + 1 == height ? y - 1 : y + 1) * width)
    {
    }
};

void VerifySize(const Math::Size2T<unsigned int>& size)
{
    RTE_VERIFY(size.width >= 2 && size.height >= 2, QStringLiteral("Image to small. Needs to be at least 2x2"));
}

} // namespace

BayerTransformer::BayerTransformer() = default;

std::map<int, BayerTransformer::PositionMaker> BayerTransformer::positionMakerMap()
{
    // p0 and p1 are the column and row parity of the red sites, p2 and p3 those of the blue ones.
    // Id 257 thus has red at odd columns of even rows and blue at even columns of odd rows.
    const auto maker = [](unsigned int p0, unsigned int p1, unsigned int p2, unsigned int p3) {
        return [=](BayerTransformer& transformer, const Math::Size2T<unsigned int>& size) {
            transformer.makePositions(size, p0, p1, p2, p3);
        };
    };
    return {{1, maker(0, 0, 1, 1)}, {257, maker(1, 0, 0, 1)}, {513, maker(0, 1, 1, 0)}, {769, maker(1, 1, 0, 0)}};
}

void BayerTransformer::makePositions(const Math::Size2T<unsigned int>& size, unsigned int p0, unsigned int p1,
                                     unsigned int p2, unsigned int p3)
{
    // Only a hint for reserve: a 3x3 image gives 2, yet pattern 1 has 4 red sites there and the
    // list simply grows.
    const std::size_t quarter = std::size_t(size.width) * size.height / 4;
    for (Positions* list : {&m_redSites, &m_greenBlueRowSites, &m_greenRedRowSites, &m_blueSites}) {
        list->clear();
        list->reserve(quarter);
    }
    for (unsigned int y = 0; y < size.height; ++y) {
        const unsigned int py = y % 2;
        for (unsigned int x = 0; x < size.width; ++x) {
            const unsigned int px = x % 2;
            // The tests rely on blue having the opposite parity to red in both directions. With
            // pattern 1, {0, 0} is red, {1, 0} green in a red row, {0, 1} green in a blue row and
            // {1, 1} blue.
            if (px == p0 && py == p1)
                m_redSites.push_back({x, y});
            else if (px != p2)
                m_greenBlueRowSites.push_back({x, y});
            else if (py == p3)
                m_blueSites.push_back({x, y});
            else
                m_greenRedRowSites.push_back({x, y});
        }
    }
}

void BayerTransformer::fillPositions(const Math::Size2T<unsigned int>& size, int patternId)
{
    // Kept in a variable because found points into it.
    const auto makers = positionMakerMap();
    const auto found = makers.find(patternId);
    RTE_VERIFY(found != makers.end(), QStringLiteral("Invalid RGBFrame attribute: %1").arg(patternId));
    found->second(*this, size);
}

RGBImage BayerTransformer::createRGBImage(const Image<unsigned short>& mosaic)
{
    const Math::Size2T<unsigned int> size = mosaic.GetSize();
    VerifySize(size);
    fillPositions(size, mosaic.GetAttributes().attributeValue(Attr::rgbFrame).value<int>());

    RGBImage result(size, Rgb16(), true);
    result.GetMask() = mosaic.GetMask();
    result.SetScaleX(mosaic.GetScaleX());
    result.SetScaleY(mosaic.GetScaleY());
    result.SetScaleI(mosaic.GetScaleI());
    result.GetScalarFields() = mosaic.GetScalarFields();
    result.SetAttributes(mosaic.GetAttributes());
    // The result has all three colours at each pixel, so the pattern id that came with the copied
    // attributes no longer applies.
    result.GetAttributes().remove(Attr::rgbFrame);

    const unsigned short* m = mosaic.GetRawPointer();
    // Summed as unsigned, since four values of 65535 do not fit in 16 bits. The shift rounds down:
    // 10, 11, 11 and 11 give 10.
    const auto cross = [m](const Neighbourhood& n) {
        return static_cast<unsigned short>(
            (unsigned(m[n.up + n.centre]) + m[n.down + n.centre] + m[n.middle + n.left] + m[n.middle + n.right]) >> 2);
    };
    const auto diagonals = [m](const Neighbourhood& n) {
        return static_cast<unsigned short>(
            (unsigned(m[n.up + n.left]) + m[n.up + n.right] + m[n.down + n.left] + m[n.down + n.right]) >> 2);
    };
    const auto vertical = [m](const Neighbourhood& n) {
        return static_cast<unsigned short>((unsigned(m[n.up + n.centre]) + m[n.down + n.centre]) >> 1);
    };
    const auto horizontal = [m](const Neighbourhood& n) {
        return static_cast<unsigned short>((unsigned(m[n.middle + n.left]) + m[n.middle + n.right]) >> 1);
    };
    // Each pixel is in exactly one list, so the four walks together fill the whole result and
    // their order does not matter.
    const auto walk = [&](const Positions& sites, auto pixelAt) {
        for (const Position& p : sites) {
            const Neighbourhood n(p.x, p.y, size.width, size.height);
            result[n.middle + n.centre] = pixelAt(n, m[n.middle + n.centre]);
        }
    };
    // In a blue row the reds lie above and below a green site and the blues beside it; in a red
    // row it is the other way round.
    walk(m_greenBlueRowSites, [&](const Neighbourhood& n, unsigned short own) {
        return Rgb16(vertical(n), own, horizontal(n));
    });
    walk(m_greenRedRowSites, [&](const Neighbourhood& n, unsigned short own) {
        return Rgb16(horizontal(n), own, vertical(n));
    });
    walk(m_blueSites, [&](const Neighbourhood& n, unsigned short own) {
        return Rgb16(diagonals(n), cross(n), own);
    });
    walk(m_redSites, [&](const Neighbourhood& n, unsigned short own) {
        return Rgb16(own, cross(n), diagonals(n));
    });
    return result;
}

Image<unsigned short> BayerTransformer::createBayerPatternImage(const RGBImage& image, int patternId)
{
    const Math::Size2T<unsigned int> size = image.GetSize();
    VerifySize(size);
    fillPositions(size, patternId);

    Image<unsigned short> result(size, static_cast<unsigned short>(0), true);
    result.GetMask() = image.GetMask();
    result.GetScaleX() = image.GetScaleX();
    result.GetScaleY() = image.GetScaleY();
    result.GetScaleI() = image.GetScaleI();
    result.GetScalarFields() = image.GetScalarFields();
    result.SetAttributes(image.GetAttributes());
    result.GetAttributes().setAttributeValue(Attr::rgbFrame, patternId);

    // Every addition is non-negative, so holding the total at 65535 once equals
    // saturating after every step.
    std::vector<std::uint32_t> sums(result.size(), 0);
    // At a border both mirrored neighbours are the same site, which then receives the value twice.
    const auto addCross = [&sums](const Neighbourhood& n, unsigned short v) {
        sums[n.up + n.centre] += v;
        sums[n.down + n.centre] += v;
        sums[n.middle + n.left] += v;
        sums[n.middle + n.right] += v;
    };
    const auto addDiagonals = [&sums](const Neighbourhood& n, unsigned short v) {
        sums[n.up + n.left] += v;
        sums[n.up + n.right] += v;
        sums[n.down + n.left] += v;
        sums[n.down + n.right] += v;
    };
    const auto addVertical = [&sums](const Neighbourhood& n, unsigned short v) {
        sums[n.up + n.centre] += v;
        sums[n.down + n.centre] += v;
    };
    const auto addHorizontal = [&sums](const Neighbourhood& n, unsigned short v) {
        sums[n.middle + n.left] += v;
        sums[n.middle + n.right] += v;
    };
    const auto walk = [&](const Positions& sites, auto spread) {
        for (const Position& p : sites) {
            const Neighbourhood n(p.x, p.y, size.width, size.height);
            spread(n, image[n.middle + n.centre], sums[n.middle + n.centre]);
        }
    };
    // own is added to, not assigned, because other pixels may already have put values there.
    // Nothing is averaged: well inside a uniform image of 100, a red or blue site collects 9
    // values and ends at 900, a green one collects 5 and ends at 500.
    walk(m_greenBlueRowSites, [&](const Neighbourhood& n, const Rgb16& c, std::uint32_t& own) {
        addVertical(n, c.red);
        own += c.green;
        addHorizontal(n, c.blue);
    });
    walk(m_greenRedRowSites, [&](const Neighbourhood& n, const Rgb16& c, std::uint32_t& own) {
        addHorizontal(n, c.red);
        own += c.green;
        addVertical(n, c.blue);
    });
    walk(m_blueSites, [&](const Neighbourhood& n, const Rgb16& c, std::uint32_t& own) {
        addDiagonals(n, c.red);
        addCross(n, c.green);
        own += c.blue;
    });
    walk(m_redSites, [&](const Neighbourhood& n, const Rgb16& c, std::uint32_t& own) {
        own += c.red;
        addCross(n, c.green);
        addDiagonals(n, c.blue);
    });
    unsigned short* out = result.GetRawPointer();
    // Even with mirroring a site collects at most 25 values, and 25 * 65535 = 1638375 fits in 32
    // bits, so no sum wraps before it is limited here.
    for (std::size_t i = 0; i < sums.size(); ++i)
        out[i] = static_cast<unsigned short>(std::min<std::uint32_t>(sums[i], 65535));
    return result;
}

} // namespace DataObjects
