#pragma once

namespace RTE {

// Colour layout of a camera image, as the frame attribute "RGBFrame" carries it. 0 is an image
// without a colour pattern; the Bayer codes name where red sits in each 2 x 2 cell (low byte 1,
// high byte column + 2 * row). The layouts of 2, 256 and 512 are not interpreted here.
enum class ColorFormat : int
{
    NoColorPattern = 0,
    BayerRedAtEvenColumnEvenRow = 1,
    Format2 = 2,
    Format256 = 256,
    BayerRedAtOddColumnEvenRow = 257,
    Format512 = 512,
    BayerRedAtEvenColumnOddRow = 513,
    BayerRedAtOddColumnOddRow = 769,
};

// Throw InvalidArgumentError "Invalid color format" for any other number.
ColorFormat toColorFormat(unsigned int value);
ColorFormat toColorFormat(int value);

} // namespace RTE
