#pragma once

#include "Stratum/C_FrameHelperBase.h"
#include "Stratum/DataType.h"

namespace BufferApi {

class I_FrameImage;
class I_FrameRGB32;

// Reads plane z of an image or RGB frame at fractional positions by bilinear interpolation.
// Positions are clamped to the frame; the frame's kind and size are taken when the helper
// is made. Without a fitting frame (missing, of another kind, smaller than 1 x 1 or without
// plane z) the operations read nothing and answer 0, not valid.
class C_InterpolatedPixelHelper : public C_FrameHelperBase
{
public:
    C_InterpolatedPixelHelper(const I_Buffer* buffer, unsigned frameIndex, unsigned z);
    C_InterpolatedPixelHelper(I_Frame* frame, unsigned z);
    C_InterpolatedPixelHelper(const C_InterpolatedPixelHelper&) = default;
    C_InterpolatedPixelHelper& operator=(const C_InterpolatedPixelHelper&) = default;
    ~C_InterpolatedPixelHelper() override = default;

    // mask: width x height flags in row-major order (true = valid), or null; without it,
    // useFrameMask takes the corners' validity from the frame's mask. valid, when given,
    // receives whether the result may be used.
    float GetInterpolatedPixel(float x, float y, const bool* mask, bool useFrameMask, bool* valid) const;
    // The colour at the position; the fourth byte is 0 except at the last pixel.
    RgbQuad GetInterpolatedRGB(float x, float y) const;

    unsigned GetWidth() const { return m_width; }
    unsigned GetHeight() const { return m_height; }

private:
    struct Cell
    {
        unsigned ix;
        unsigned iy;
        float fx;
        float fy;
    };

    void Init();
    Cell Clamp(float x, float y) const;
    // Whether plane z exists and covers the size taken at construction.
    bool HasPlane() const;

    I_FrameImage* m_image = nullptr;
    I_FrameRGB32* m_rgb = nullptr;
    unsigned m_z;
    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_lastColumn = 0;
    unsigned m_lastRow = 0;
};

} // namespace BufferApi
