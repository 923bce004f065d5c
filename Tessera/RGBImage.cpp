/*
 * Keeps a colour image as one flat vector of 16-bit pixels with a mask, three scales, attributes
 * and scalar fields beside it. Three Image planes of equal size and scales can be joined into it,
 * and ChannelImage splits it again into single-channel images. Arithmetic goes through the two
 * apply functions, which change the image in place, and the free operators work on a copy of the
 * left operand. The bit depth is worked out when first asked for and then kept; ApplyColorRange
 * takes its upper limit from it.
 */
#include "Tessera/RGBImage.h"

#include "Tessera/Image.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace DataObjects {

namespace {

Rgb16 Sum(const Rgb16& a, const Rgb16& b)
{
    return a + b;
}

Rgb16 Difference(const Rgb16& a, const Rgb16& b)
{
    return a - b;
}

// ceil(log2(m + 1)) held between 8 and 16; a negative or undefined maximum counts as 0.
unsigned short BitDepthFor(double maximum)
{
    // Written as a negation so that a NaN, for which the comparison is false, also ends here.
    if (!(maximum > 0.0))
        return 8;
    // 4095 gives log2(4096) = 12, 4096 needs 13, and 100 would need 7 but is raised to 8.
    return static_cast<unsigned short>(std::clamp(std::ceil(std::log2(maximum + 1.0)), 8.0, 16.0));
}

} // namespace

RGBImage::RGBImage(const Math::Size2T<unsigned int>& size, const Rgb16& fill, bool maskValid)
    : m_size(size)
    , m_pixels(std::size_t(size.width) * size.height, fill)
    , m_mask(size, maskValid)
    , m_scaleX(Mv::ScalePreset::X)
    , m_scaleY(Mv::ScalePreset::Y)
    , m_scaleI(Mv::ScalePreset::I)
    , m_scalarFields(size)
{
}

RGBImage::RGBImage(unsigned int width, unsigned int height, const Rgb16& fill, bool maskValid)
    : RGBImage(Math::Size2T<unsigned int>(width, height), fill, maskValid)
{
}

RGBImage::RGBImage(const Pixels& pixels, const Math::Size2T<unsigned int>& size)
    : RGBImage(size, Rgb16(), true)
{
    // The delegated constructor has already sized m_pixels to width * height, so this compares the
    // caller's count with the size it claims.
    RTE_VERIFY(pixels.size() == m_pixels.size(), QStringLiteral("Invalid sizes"));
    m_pixels = pixels;
}

RGBImage::RGBImage(const Pixels& pixels, unsigned int width, unsigned int height)
    : RGBImage(pixels, Math::Size2T<unsigned int>(width, height))
{
}

RGBImage::RGBImage(const RgbQuad* quads, const Math::Size2T<unsigned int>& size)
    : RGBImage(size, Rgb16(), true)
{
    // A null pointer leaves the default pixels in place; otherwise quads must point to at least
    // width * height elements.
    if (quads != nullptr)
        std::transform(quads, quads + m_pixels.size(), m_pixels.begin(), [](const RgbQuad& q) { return Rgb16(q); });
}

RGBImage::RGBImage(const RgbQuad* quads, unsigned int width, unsigned int height)
    : RGBImage(quads, Math::Size2T<unsigned int>(width, height))
{
}

// Mask, scales, attributes and scalar fields start from the red image; green and blue add only
// their masks and pixels. m_pixels is sized from m_size, so m_size must stay declared ahead of it
// in the class.
RGBImage::RGBImage(const Image<unsigned short>& red, const Image<unsigned short>& green,
                   const Image<unsigned short>& blue)
    : m_size(red.GetSize())
    , m_pixels(std::size_t(m_size.width) * m_size.height)
    , m_mask(red.GetMask())
    , m_scaleX(red.GetScaleX())
    , m_scaleY(red.GetScaleY())
    , m_scaleI(red.GetScaleI())
    , m_attributes(red.GetAttributes())
    , m_scalarFields(red.GetScalarFields())
{
    m_mask &= green.GetMask();
    m_mask &= blue.GetMask();
    RTE_VERIFY(green.GetSize() == m_size && blue.GetSize() == m_size,
               QStringLiteral("Size of the R/G/B frames aren't equal"));
    RTE_VERIFY(green.GetScaleX() == m_scaleX && blue.GetScaleX() == m_scaleX,
               QStringLiteral("X scale of the R/G/B frames aren't equal"));
    RTE_VERIFY(green.GetScaleY() == m_scaleY && blue.GetScaleY() == m_scaleY,
               QStringLiteral("Y scale of the R/G/B frames aren't equal"));
    RTE_VERIFY(green.GetScaleI() == m_scaleI && blue.GetScaleI() == m_scaleI,
               QStringLiteral("I scale of the R/G/B frames aren't equal"));
    const unsigned short* r = red.GetRawPointer();
    const unsigned short* g = green.GetRawPointer();
    const unsigned short* b = blue.GetRawPointer();
    for (std::size_t i = 0; i < m_pixels.size(); ++i)
        m_pixels[i] = Rgb16(r[i], g[i], b[i]);
}

RGBImage::RGBImage(const RGBImage& other) = default;

// The source keeps its size but has no pixels afterwards, so assign another image to it before
// using it again.
RGBImage::RGBImage(RGBImage&& other)
    : m_bitDepth(other.m_bitDepth)
    , m_size(other.m_size)
    , m_pixels(std::move(other.m_pixels))
    , m_mask(std::move(other.m_mask))
    , m_scaleX(other.m_scaleX)
    , m_scaleY(other.m_scaleY)
    , m_scaleI(other.m_scaleI)
    , m_attributes(std::move(other.m_attributes))
    , m_scalarFields(std::move(other.m_scalarFields))
{
    other.m_pixels.clear();
}

RGBImage::~RGBImage() = default;

RGBImage& RGBImage::operator=(const RGBImage& other)
{
    if (this == &other)
        return *this;
    m_bitDepth = other.m_bitDepth;
    m_size = other.m_size;
    m_pixels = other.m_pixels;
    m_mask = Mask(other.m_mask);
    m_scaleX = other.m_scaleX;
    m_scaleY = other.m_scaleY;
    m_scaleI = other.m_scaleI;
    m_attributes = other.m_attributes;
    m_scalarFields = other.m_scalarFields;
    return *this;
}

RGBImage& RGBImage::operator=(RGBImage&& other)
{
    // Without this test a self-move would reach the clear() below and lose the image's own pixels.
    if (this == &other)
        return *this;
    m_bitDepth = other.m_bitDepth;
    m_size = other.m_size;
    m_pixels = std::move(other.m_pixels);
    other.m_pixels.clear();
    m_mask = std::move(other.m_mask);
    m_scaleX = other.m_scaleX;
    m_scaleY = other.m_scaleY;
    m_scaleI = other.m_scaleI;
    m_attributes = std::move(other.m_attributes);
    m_scalarFields = std::move(other.m_scalarFields);
    return *this;
}

RGBImage& RGBImage::operator=(const Rgb16& value)
{
    std::fill(m_pixels.begin(), m_pixels.end(), value);
    return *this;
}

RGBImage& RGBImage::operator+=(const Rgb16& value)
{
    return apply([&value](const Rgb16& p) { return p + value; });
}

RGBImage& RGBImage::operator-=(const Rgb16& value)
{
    return apply([&value](const Rgb16& p) { return p - value; });
}

RGBImage& RGBImage::operator+=(const RGBImage& other)
{
    return apply(other, Sum);
}

RGBImage& RGBImage::operator-=(const RGBImage& other)
{
    return apply(other, Difference);
}

RGBImage& RGBImage::apply(const std::function<Rgb16(const Rgb16&)>& function)
{
    // Pixels outside the mask are changed as well, since the mask is not consulted.
    for (Rgb16& pixel : m_pixels)
        pixel = function(pixel);
    return *this;
}

RGBImage& RGBImage::apply(const RGBImage& other, const std::function<Rgb16(const Rgb16&, const Rgb16&)>& function)
{
    RTE_VERIFY(size() == other.size(), QStringLiteral("Invalid sizes"));
    // Passing the image itself as other works, because both operands at i are read before the
    // result is stored there.
    for (std::size_t i = 0; i < m_pixels.size(); ++i)
        m_pixels[i] = function(m_pixels[i], other.m_pixels[i]);
    return *this;
}

// Maps low to 0 and high to the largest value of the bit depth, clamping what lies outside. At 8
// bits with low 100 and high 200, 150 gives t = 0.5 and 255 * 0.5 = 127.5, cut to 127; 90 gives 0
// and 220 gives 255.
void RGBImage::ApplyColorRange(double low, double high)
{
    const double range = high - low;
    // An empty, reversed or NaN range changes nothing, which also keeps the division in stretch
    // away from zero.
    if (!(range > 0.0))
        return;
    // Read before the loop, so a depth not yet known is derived from the original pixels and one
    // limit holds for them all.
    const double top = std::pow(2.0, GetBitDepth()) - 1.0;
    const auto stretch = [low, range, top](unsigned short v) {
        double t = (double(v) - low) / range;
        t = t <= 0.0 ? 0.0 : std::min(t, 1.0);
        return static_cast<unsigned short>(top * t);
    };
    for (Rgb16& pixel : m_pixels)
        pixel = Rgb16(stretch(pixel.red), stretch(pixel.green), stretch(pixel.blue));
}

unsigned short RGBImage::GetBitDepth() const
{
    InitBitDepth();
    return m_bitDepth;
}

void RGBImage::InitBitDepth() const
{
    // Zero marks a depth not yet worked out. The camera attribute, when present, takes the place
    // of the pixel scan; an image without pixels or attribute ends at 8 bits.
    if (m_bitDepth != 0)
        return;
    double maximum = 0.0;
    if (m_attributes.contains(Attr::cameraMaxIntensity)) {
        maximum = m_attributes.attributeValue(Attr::cameraMaxIntensity).value<double>();
    } else {
        unsigned short largest = 0;
        for (const Rgb16& pixel : m_pixels)
            largest = std::max(largest, pixel.maxComponent());
        maximum = largest;
    }
    m_bitDepth = BitDepthFor(maximum);
}

void RGBImage::SetBitDepth(unsigned short bitDepth)
{
    // This range also keeps 0 out, which InitBitDepth would take as not yet worked out.
    RTE_VERIFY(bitDepth >= 8 && bitDepth <= 16, QStringLiteral("Bit depth must be between 8 and 16"));
    m_bitDepth = bitDepth;
}

// channel maps one Rgb16 to a T. The template's body is in this source file, so code elsewhere
// cannot instantiate it and goes through the four functions below.
template <class T, class Channel>
Image<T> RGBImage::ChannelImage(Channel channel) const
{
    Image<T> image(m_size, true);
    T* out = image.GetRawPointer();
    for (std::size_t i = 0; i < m_pixels.size(); ++i)
        out[i] = channel(m_pixels[i]);
    image.SetAttributes(m_attributes);
    image.GetMask() = m_mask;
    image.GetScaleX() = m_scaleX;
    image.GetScaleY() = m_scaleY;
    image.GetScaleI() = m_scaleI;
    image.GetScalarFields() = m_scalarFields;
    return image;
}

Image<unsigned short> RGBImage::RedImage() const
{
    return ChannelImage<unsigned short>([](const Rgb16& p) { return p.red; });
}

Image<unsigned short> RGBImage::GreenImage() const
{
    return ChannelImage<unsigned short>([](const Rgb16& p) { return p.green; });
}

Image<unsigned short> RGBImage::BlueImage() const
{
    return ChannelImage<unsigned short>([](const Rgb16& p) { return p.blue; });
}

Image<float> RGBImage::IntensityImage() const
{
    return ChannelImage<float>([](const Rgb16& p) { return p.Intensity(); });
}

RgbQuad RGBImage::GetPixelAsRGBQUAD(unsigned int x, unsigned int y) const
{
    // Only the low byte of each component survives: 300 becomes 44, and 255 or less stays as it
    // is.
    const Rgb16& p = GetPixel(x, y);
    return RgbQuad{static_cast<unsigned char>(p.blue & 0xFF), static_cast<unsigned char>(p.green & 0xFF),
                   static_cast<unsigned char>(p.red & 0xFF), 0};
}

std::unique_ptr<RGBImage> RGBImage::CreateCopy() const
{
    return std::make_unique<RGBImage>(*this);
}

RGBImage& RGBImage::DeepCopyFrom(const RGBImage& source)
{
    // m_size is not assigned below, so both images must already agree on it.
    RTE_VERIFY(source.m_size == m_size, QStringLiteral("Source RGB image has different size"));
    if (&source == this)
        return *this;
    m_pixels = source.m_pixels;
    m_mask = source.m_mask;
    m_scaleX = source.m_scaleX;
    m_scaleY = source.m_scaleY;
    m_scaleI = source.m_scaleI;
    m_scalarFields = source.m_scalarFields;
    SetAttributes(source.m_attributes);
    return *this;
}

void RGBImage::SetAttributes(const Attributes& attributes)
{
    // Clearing first would empty the argument too if it were this image's own container.
    if (&attributes == &m_attributes)
        return;
    m_attributes.clear();
    m_attributes.merge(attributes, true);
}

// The result takes mask, scales and attributes from left; right contributes only its pixels, and
// apply checks that the sizes match.
RGBImage operator+(const RGBImage& left, const RGBImage& right)
{
    RGBImage result(left);
    result += right;
    return result;
}

RGBImage operator-(const RGBImage& left, const RGBImage& right)
{
    RGBImage result(left);
    result -= right;
    return result;
}

RGBImage operator+(const RGBImage& left, const Rgb16& right)
{
    RGBImage result(left);
    result += right;
    return result;
}

RGBImage operator-(const RGBImage& left, const Rgb16& right)
{
    RGBImage result(left);
    result -= right;
    return result;
}

} // namespace DataObjects
