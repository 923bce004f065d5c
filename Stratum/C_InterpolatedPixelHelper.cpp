/*
 * Computes pixel values and colours between the pixel centres of one frame plane. The constructors
 * let the base helper find the frame, then Init stores its typed views and size. Each read first
 * asks HasPlane whether the plane still fits, then Clamp turns the position into a cell with
 * fractional offsets, and the corners of that cell are mixed by weight. Grey values can leave out
 * masked corners, while colours use every corner inside the frame.
 */
#include "Stratum/C_InterpolatedPixelHelper.h"

#include "Keel/Interpolation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_PlaneBase.h"

#include <algorithm>
#include <cstddef>

namespace BufferApi {

C_InterpolatedPixelHelper::C_InterpolatedPixelHelper(const I_Buffer* buffer, unsigned frameIndex, unsigned z)
    : C_FrameHelperBase(buffer, frameIndex), m_z(z)
{
    Init();
}

C_InterpolatedPixelHelper::C_InterpolatedPixelHelper(I_Frame* frame, unsigned z) : C_FrameHelperBase(frame), m_z(z)
{
    Init();
}

void C_InterpolatedPixelHelper::Init()
{
    // A null frame makes both casts null and the size 0, which HasPlane later rejects.
    I_Frame* frame = GetFrame();
    m_image = dynamic_cast<I_FrameImage*>(frame);
    m_rgb = dynamic_cast<I_FrameRGB32*>(frame);
    m_width = frame ? frame->GetSizeX() : 0;
    m_height = frame ? frame->GetSizeY() : 0;
    // Guarded because 0 - 1 would wrap to the largest unsigned value.
    m_lastColumn = m_width > 0 ? m_width - 1 : 0;
    m_lastRow = m_height > 0 ? m_height - 1 : 0;
}

bool C_InterpolatedPixelHelper::HasPlane() const
{
    // The size is tested before the plane is fetched. The plane is looked up again at each call,
    // so one that has become smaller than the stored size, for example by cropping, is refused.
    if (m_width == 0 || m_height == 0 || !m_image)
        return false;
    const I_PlaneBase* plane = m_image->GetImagePlane(m_z);
    return plane && plane->GetWidth() >= m_width && plane->GetHeight() >= m_height;
}

C_InterpolatedPixelHelper::Cell C_InterpolatedPixelHelper::Clamp(float x, float y) const
{
    // Positions at or below 0, and NaN, go to the first pixel; double keeps the largest
    // column exact.
    const double cx = x > 0.0f ? std::min(double(x), double(m_lastColumn)) : 0.0;
    const double cy = y > 0.0f ? std::min(double(y), double(m_lastRow)) : 0.0;
    Cell cell;
    // The cast truncates, which is floor here as cx is never negative. In a frame 10 wide, x =
    // 2.25 gives column 2 with fx 0.25, and x = 12 gives column 9 with fx 0. On the last column fx
    // is always 0, so a right neighbour has no weight.
    cell.ix = unsigned(cx);
    cell.iy = unsigned(cy);
    cell.fx = float(cx - cell.ix);
    cell.fy = float(cy - cell.iy);
    return cell;
}

float C_InterpolatedPixelHelper::GetInterpolatedPixel(float x, float y, const bool* mask, bool useFrameMask,
                                                      bool* valid) const
{
    // Set before the first return, so every early exit reports an unusable result.
    if (valid)
        *valid = false;
    if (!HasPlane())
        return 0.0f;
    const Cell c = Clamp(x, y);
    const bool hasRight = c.ix < m_lastColumn;
    const bool hasBelow = c.iy < m_lastRow;
    const unsigned x1 = c.ix + 1;
    const unsigned y1 = c.iy + 1;

    // With neither a mask nor the frame mask, all four corners take part.
    bool ok00 = true;
    bool ok10 = true;
    bool ok01 = true;
    bool ok11 = true;
    // A caller's mask takes precedence over the frame mask. The hasRight and hasBelow tests come
    // first in each condition, so the array is never read past its last column or row. The row
    // offset is formed in size_t to avoid overflow in 32 bits.
    if (mask) {
        const std::size_t row = std::size_t(c.iy) * m_width;
        const std::size_t nextRow = row + m_width;
        ok00 = mask[row + c.ix];
        ok10 = hasRight && mask[row + x1];
        ok01 = hasBelow && mask[nextRow + c.ix];
        ok11 = hasRight && hasBelow && mask[nextRow + x1];
    } else if (useFrameMask) {
        ok00 = m_image->IsValid(c.ix, c.iy, m_z);
        ok10 = m_image->IsValid(x1, c.iy, m_z);
        ok01 = m_image->IsValid(c.ix, y1, m_z);
        ok11 = m_image->IsValid(x1, y1, m_z);
    }
    if (!ok00 && !ok10 && !ok01 && !ok11)
        return 0.0f;

    double result = 0.0;
    // Whether the valid corners suffice is decided here, and that answer goes to valid.
    const bool usable = Interpolation::BilinearInterpolationGetMaskedValue(
        c.fx, c.fy, m_image->GetPixel(c.ix, c.iy, m_z), m_image->GetPixel(x1, c.iy, m_z),
        m_image->GetPixel(c.ix, y1, m_z), m_image->GetPixel(x1, y1, m_z), ok00, ok10, ok01, ok11, result);
    if (valid)
        *valid = usable;
    return float(result);
}

RgbQuad C_InterpolatedPixelHelper::GetInterpolatedRGB(float x, float y) const
{
    if (!m_rgb || !HasPlane())
        return RgbQuad{};
    const Cell c = Clamp(x, y);
    const bool hasRight = c.ix < m_lastColumn;
    const bool hasBelow = c.iy < m_lastRow;
    const RgbQuad q00 = m_rgb->GetRgb(c.ix, c.iy, m_z);
    // At the last pixel nothing is left to mix, and the quad is returned whole, fourth byte
    // included.
    if (!hasRight && !hasBelow)
        return q00;
    const RgbQuad q10 = hasRight ? m_rgb->GetRgb(c.ix + 1, c.iy, m_z) : RgbQuad{};
    const RgbQuad q01 = hasBelow ? m_rgb->GetRgb(c.ix, c.iy + 1, m_z) : RgbQuad{};
    const RgbQuad q11 = hasRight && hasBelow ? m_rgb->GetRgb(c.ix + 1, c.iy + 1, m_z) : RgbQuad{};
    const float fx = c.fx;
    const float fy = c.fy;
    // Taking a pointer to member lets one formula serve all three channels. With fx 0.25 and no
    // row below, 100 and 200 give 0.75 * 100 + 0.25 * 200 = 125. On the last column or row only
    // the existing neighbour enters, as the other offset is 0. The cast drops any fraction, so
    // 127.5 becomes 127.
    auto mix = [&](unsigned char RgbQuad::*channel) {
        float value;
        if (hasRight && hasBelow)
            value = (1 - fx) * (1 - fy) * float(q00.*channel) + fx * (1 - fy) * float(q10.*channel) +
                    (1 - fx) * fy * float(q01.*channel) + fx * fy * float(q11.*channel);
        else if (hasRight)
            value = (1 - fx) * float(q00.*channel) + fx * float(q10.*channel);
        else
            value = (1 - fy) * float(q00.*channel) + fy * float(q01.*channel);
        // The weights sum to 1, so the value stays within 0 to 255.
        return static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f));
    };
    RgbQuad result{};
    result.rgbBlue = mix(&RgbQuad::rgbBlue);
    result.rgbGreen = mix(&RgbQuad::rgbGreen);
    result.rgbRed = mix(&RgbQuad::rgbRed);
    return result;
}

} // namespace BufferApi
