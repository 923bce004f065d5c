#pragma once

#include "Tessera/AttributesContainer.h"
#include "Tessera/Mask.h"
#include "Tessera/Rgb16.h"
#include "Tessera/ScalarFields.h"

#include "Keel/Point2T.h"
#include "Keel/Size2T.h"
#include "Trellis/LinearScale.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace DataObjects {

template <class T>
class Image;

// A colour image of 16-bit channels: pixels, a mask, X, Y and I scales, attributes and
// scalar fields, all held by value, so a copy shares nothing. The bit depth (8 to 16) is
// a cache filled on first use from "CameraMaxIntensity" or the largest channel; it is not
// refreshed when pixels change. Pixel and mask access checks no position.
class RGBImage
{
public:
    using Pixels = std::vector<Rgb16>;

    // Every pixel fill, every mask flag maskValid, preset scales, no attributes.
    RGBImage(const Math::Size2T<unsigned int>& size, const Rgb16& fill, bool maskValid);
    RGBImage(unsigned int width, unsigned int height, const Rgb16& fill, bool maskValid);
    // The pixels given, which must be width x height of them; all valid.
    RGBImage(const Pixels& pixels, const Math::Size2T<unsigned int>& size);
    RGBImage(const Pixels& pixels, unsigned int width, unsigned int height);
    // width x height quads; a null pointer gives a black image.
    RGBImage(const RgbQuad* quads, const Math::Size2T<unsigned int>& size);
    RGBImage(const RgbQuad* quads, unsigned int width, unsigned int height);
    // The channels of three images of one size and equal X, Y and I scales; the mask is
    // valid where all three are, the rest comes from the red image.
    RGBImage(const Image<unsigned short>& red, const Image<unsigned short>& green,
             const Image<unsigned short>& blue);
    RGBImage(const RGBImage& other);
    // The other keeps its size and bit depth but has no pixels afterwards.
    RGBImage(RGBImage&& other);
    ~RGBImage();

    RGBImage& operator=(const RGBImage& other);
    RGBImage& operator=(RGBImage&& other);
    // Every pixel set to the value.
    RGBImage& operator=(const Rgb16& value);

    Rgb16& operator()(unsigned int x, unsigned int y) { return m_pixels[Offset(x, y)]; }
    const Rgb16& operator()(unsigned int x, unsigned int y) const { return m_pixels[Offset(x, y)]; }
    Rgb16& GetPixel(unsigned int x, unsigned int y) { return m_pixels[Offset(x, y)]; }
    const Rgb16& GetPixel(unsigned int x, unsigned int y) const { return m_pixels[Offset(x, y)]; }
    Rgb16& operator[](const Math::Point2T<unsigned int>& p) { return m_pixels[Offset(p.x, p.y)]; }
    const Rgb16& operator[](const Math::Point2T<unsigned int>& p) const { return m_pixels[Offset(p.x, p.y)]; }
    Rgb16& GetPixel(const Math::Point2T<unsigned int>& p) { return m_pixels[Offset(p.x, p.y)]; }
    const Rgb16& GetPixel(const Math::Point2T<unsigned int>& p) const { return m_pixels[Offset(p.x, p.y)]; }
    Rgb16& operator[](std::uint64_t index) { return m_pixels[index]; }
    const Rgb16& operator[](std::uint64_t index) const { return m_pixels[index]; }
    void SetPixel(unsigned int x, unsigned int y, const Rgb16& value) { m_pixels[Offset(x, y)] = value; }
    void SetPixel(const Math::Point2T<unsigned int>& p, const Rgb16& value) { SetPixel(p.x, p.y, value); }
    bool IsValidPosition(unsigned int x, unsigned int y) const { return x < m_size.width && y < m_size.height; }
    bool IsMaskValid(unsigned int x, unsigned int y) const { return m_mask.IsValid(x, y); }
    bool IsMaskValid(const Math::Point2T<unsigned int>& p) const { return m_mask.IsValid(p); }
    void SetMaskValid(unsigned int x, unsigned int y, bool valid) { m_mask.SetValid(x, y, valid); }
    void SetMaskValid(const Math::Point2T<unsigned int>& p, bool valid) { m_mask.SetValid(p, valid); }

    // Channel-wise saturating sums and differences; images must hold as many pixels.
    RGBImage& operator+=(const Rgb16& value);
    RGBImage& operator-=(const Rgb16& value);
    RGBImage& operator+=(const RGBImage& other);
    RGBImage& operator-=(const RGBImage& other);
    RGBImage& apply(const std::function<Rgb16(const Rgb16&)>& function);
    // Pixel i becomes function(own i, other i); the pixel counts must agree.
    RGBImage& apply(const RGBImage& other, const std::function<Rgb16(const Rgb16&, const Rgb16&)>& function);
    // Stretches [low, high] onto [0, 2^depth - 1]; nothing for an empty range.
    void ApplyColorRange(double low, double high);

    unsigned short GetBitDepth() const;
    void InitBitDepth() const;
    void SetBitDepth(unsigned short bitDepth);

    Image<unsigned short> RedImage() const;
    Image<unsigned short> GreenImage() const;
    Image<unsigned short> BlueImage() const;
    Image<float> IntensityImage() const;
    // The low byte of each channel packed, the fourth byte 0.
    RgbQuad GetPixelAsRGBQUAD(unsigned int x, unsigned int y) const;

    std::unique_ptr<RGBImage> CreateCopy() const;
    // Everything but the bit depth from a source of the same size, into this image.
    RGBImage& DeepCopyFrom(const RGBImage& source);

    const Math::Size2T<unsigned int>& GetSize() const { return m_size; }
    unsigned int GetWidth() const { return m_size.width; }
    unsigned int GetHeight() const { return m_size.height; }
    unsigned int GetDepth() const { return 1; }
    RGBImage& getPlane(unsigned int) { return *this; }
    const RGBImage& getPlane(unsigned int) const { return *this; }
    std::uint64_t GetRawSize() const { return size() * 3; }
    std::uint64_t size() const { return std::uint64_t(m_size.width) * m_size.height; }
    bool empty() const { return size() == 0; }
    Pixels::iterator begin() { return m_pixels.begin(); }
    Pixels::iterator end() { return m_pixels.end(); }
    Pixels::const_iterator begin() const { return m_pixels.begin(); }
    Pixels::const_iterator end() const { return m_pixels.end(); }

    const Mask& GetMask() const { return m_mask; }
    Mask& GetMask() { return m_mask; }
    const Mv::LinearScale& GetScaleX() const { return m_scaleX; }
    Mv::LinearScale& GetScaleX() { return m_scaleX; }
    const Mv::LinearScale& GetScaleY() const { return m_scaleY; }
    Mv::LinearScale& GetScaleY() { return m_scaleY; }
    const Mv::LinearScale& GetScaleI() const { return m_scaleI; }
    Mv::LinearScale& GetScaleI() { return m_scaleI; }
    void SetScaleX(const Mv::LinearScale& scale) { m_scaleX = scale; }
    void SetScaleY(const Mv::LinearScale& scale) { m_scaleY = scale; }
    void SetScaleI(const Mv::LinearScale& scale) { m_scaleI = scale; }
    const AttributesContainer& GetAttributes() const { return m_attributes; }
    AttributesContainer& GetAttributes() { return m_attributes; }
    // Removes every attribute, then takes the given ones.
    void SetAttributes(const Attributes& attributes);
    const ScalarFields& GetScalarFields() const { return m_scalarFields; }
    ScalarFields& GetScalarFields() { return m_scalarFields; }

private:
    std::uint64_t Offset(unsigned int x, unsigned int y) const { return std::uint64_t(y) * m_size.width + x; }
    template <class T, class Channel>
    Image<T> ChannelImage(Channel channel) const;

    mutable unsigned short m_bitDepth = 0;
    Math::Size2T<unsigned int> m_size;
    Pixels m_pixels;
    Mask m_mask;
    Mv::LinearScale m_scaleX;
    Mv::LinearScale m_scaleY;
    Mv::LinearScale m_scaleI;
    AttributesContainer m_attributes;
    ScalarFields m_scalarFields;
};

RGBImage operator+(const RGBImage& left, const RGBImage& right);
RGBImage operator-(const RGBImage& left, const RGBImage& right);
RGBImage operator+(const RGBImage& left, const Rgb16& right);
RGBImage operator-(const RGBImage& left, const Rgb16& right);

} // namespace DataObjects
