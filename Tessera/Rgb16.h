#pragma once

#include "Stratum/DataType.h"

namespace Storage {
class Settings;
}

namespace DataObjects {

// A colour pixel of three 16-bit channels. Sums and differences saturate at 65535 and 0.
struct Rgb16
{
    unsigned short red = 0;
    unsigned short green = 0;
    unsigned short blue = 0;

    Rgb16() = default;
    Rgb16(unsigned short r, unsigned short g, unsigned short b) : red(r), green(g), blue(b) {}
    // The bytes of a packed quad (blue in bits 0 to 7, green 8 to 15, red 16 to 23),
    // not scaled up.
    explicit Rgb16(unsigned int quad);
    explicit Rgb16(const RgbQuad& quad);
    Rgb16& operator=(unsigned int quad);
    Rgb16& operator=(const RgbQuad& quad);

    bool operator==(const Rgb16& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const Rgb16& other) const { return !(*this == other); }

    Rgb16& operator+=(const Rgb16& other);
    Rgb16& operator-=(const Rgb16& other);

    // The mean of the three channels in single precision.
    float Intensity() const;
    unsigned short maxComponent() const;

    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    // Reads a node of class "RGB16", version 1; any other node is reported on the node
    // and leaves the pixel as it was.
    void DeserializeFrom(const Storage::Settings& node);
};

Rgb16 operator+(const Rgb16& left, const Rgb16& right);
Rgb16 operator-(const Rgb16& left, const Rgb16& right);

} // namespace DataObjects
