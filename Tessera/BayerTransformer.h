#pragma once

#include "Keel/Size2T.h"

#include <functional>
#include <map>
#include <vector>

namespace DataObjects {

template <class T>
class Image;
class RGBImage;

// Converts between Bayer-pattern images (16-bit, "RGBFrame" naming where red sits in
// every 2 x 2 cell: 1 even column and row, 257 odd column, 513 odd row, 769 both odd)
// and colour images. Borders are mirrored, so images must be at least 2 x 2. One
// transformer serves one conversion at a time: its position lists are scratch state.
class BayerTransformer
{
public:
    BayerTransformer();

    // Every missing colour as the floored mean of its nearest sites of that colour.
    RGBImage createRGBImage(const Image<unsigned short>& mosaic);
    // The mosaic of the layout: every site the sum of its colour over the site's
    // neighbourhood, held at 65535.
    Image<unsigned short> createBayerPatternImage(const RGBImage& image, int patternId);

private:
    struct Position
    {
        unsigned int x;
        unsigned int y;
    };
    using Positions = std::vector<Position>;
    using PositionMaker = std::function<void(BayerTransformer&, const Math::Size2T<unsigned int>&)>;

    static std::map<int, PositionMaker> positionMakerMap();
    // Sorts every position of an image of the size into the four lists by the parities
    // of the layout.
    void makePositions(const Math::Size2T<unsigned int>& size, unsigned int p0, unsigned int p1, unsigned int p2,
                       unsigned int p3);
    void fillPositions(const Math::Size2T<unsigned int>& size, int patternId);

    Positions m_redSites;
    Positions m_greenBlueRowSites;
    Positions m_greenRedRowSites;
    Positions m_blueSites;
};

} // namespace DataObjects
