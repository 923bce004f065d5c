/*
 * Declares byte-wise access to the blue, green and red channels of an image frame, either one
 * channel at a time or as a whole quad, addressed by x, y and plane z. Both bases are virtual, so
 * a class joining several interfaces that share them virtually holds one subobject of each.
 */
#pragma once

#include "Stratum/I_FrameImage.h"

namespace BufferApi {

// An image frame of colour quads; pixel numbers are blue + 256 * green + 65536 * red.
class I_FrameRGB32 : public virtual I_FrameImage, public virtual I_Frame
{
public:
    static const std::string FT_RGB;

    virtual unsigned char GetBlue(unsigned x, unsigned y, unsigned z) const = 0;
    virtual unsigned char GetGreen(unsigned x, unsigned y, unsigned z) const = 0;
    virtual unsigned char GetRed(unsigned x, unsigned y, unsigned z) const = 0;
    virtual RgbQuad GetRgb(unsigned x, unsigned y, unsigned z) const = 0;
    virtual void SetBlue(unsigned x, unsigned y, unsigned z, unsigned char value) = 0;
    virtual void SetGreen(unsigned x, unsigned y, unsigned z, unsigned char value) = 0;
    virtual void SetRed(unsigned x, unsigned y, unsigned z, unsigned char value) = 0;
    virtual void SetRgb(unsigned x, unsigned y, unsigned z, RgbQuad value) = 0;
    virtual void FillRgb(RgbQuad value) = 0;
};

} // namespace BufferApi
