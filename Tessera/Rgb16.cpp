/*
 * Builds, combines, measures and stores colour pixels of three 16-bit channels. Both conversions
 * from 8-bit quads keep the byte values, and the quad assignments run through the matching
 * constructor. Binary sums and differences copy the left operand and use the compound operators,
 * so one clamp governs all the arithmetic. Stored nodes carry a class name and a version, which
 * reading checks before it touches a channel.
 */
#include "Tessera/Rgb16.h"

#include "Tessera/SettingsKeys.h"

#include "Keel/Settings.h"

#include <algorithm>

namespace DataObjects {

const QString Rgb16ClassName = QStringLiteral("RGB16");
const QString RedKey = QStringLiteral("Red");
const QString GreenKey = QStringLiteral("Green");
const QString BlueKey = QStringLiteral("Blue");

namespace {

// Clamping comes before the cast, since converting an out-of-range double to an integer is
// undefined. 60000 + 10000 gives 65535, and 100 - 300 gives 0.
unsigned short Saturated(double value)
{
    return static_cast<unsigned short>(std::clamp(value, 0.0, 65535.0));
}

} // namespace

// Bits 24 to 31 are ignored: 0xFF102030 gives red 16, green 32 and blue 48.
Rgb16::Rgb16(unsigned int quad)
    : red(static_cast<unsigned short>((quad >> 16) & 0xFF))
    , green(static_cast<unsigned short>((quad >> 8) & 0xFF))
    , blue(static_cast<unsigned short>(quad & 0xFF))
{
}

Rgb16::Rgb16(const RgbQuad& quad) : red(quad.rgbRed), green(quad.rgbGreen), blue(quad.rgbBlue) {}

Rgb16& Rgb16::operator=(unsigned int quad)
{
    return *this = Rgb16(quad);
}

Rgb16& Rgb16::operator=(const RgbQuad& quad)
{
    return *this = Rgb16(quad);
}

Rgb16& Rgb16::operator+=(const Rgb16& other)
{
    red = Saturated(double(red) + double(other.red));
    green = Saturated(double(green) + double(other.green));
    blue = Saturated(double(blue) + double(other.blue));
    return *this;
}

Rgb16& Rgb16::operator-=(const Rgb16& other)
{
    red = Saturated(double(red) - double(other.red));
    green = Saturated(double(green) - double(other.green));
    blue = Saturated(double(blue) - double(other.blue));
    return *this;
}

// The float sum is exact, as three channels reach at most 196605, well below 2^24.
float Rgb16::Intensity() const
{
    return ((float(green) + float(red)) + float(blue)) / 3.0f;
}

unsigned short Rgb16::maxComponent() const
{
    return std::max({red, green, blue});
}

Storage::Settings& Rgb16::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(Rgb16ClassName);
    node.SetVersion(1);
    node.Set(RedKey, red);
    node.Set(GreenKey, green);
    node.Set(BlueKey, blue);
    return node;
}

void Rgb16::DeserializeFrom(const Storage::Settings& node)
{
    if (!node.IsClass(Rgb16ClassName)) {
        node.Report(QStringLiteral("Mismatching class - Expected class: \"%1\", Actual class: \"%2\"")
                        .arg(Rgb16ClassName, node.GetClass()));
        return;
    }
    if (!Storage::IsSupportedVersion(node))
        return;
    red = node.Get(RedKey, static_cast<unsigned short>(0));
    green = node.Get(GreenKey, static_cast<unsigned short>(0));
    blue = node.Get(BlueKey, static_cast<unsigned short>(0));
}

Rgb16 operator+(const Rgb16& left, const Rgb16& right)
{
    Rgb16 result = left;
    return result += right;
}

Rgb16 operator-(const Rgb16& left, const Rgb16& right)
{
    Rgb16 result = left;
    return result -= right;
}

} // namespace DataObjects
