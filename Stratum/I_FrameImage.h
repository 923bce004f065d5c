#pragma once

#include "Stratum/I_Frame.h"

namespace BufferApi {

// A stack of 2-D images in the component "PIXEL".
class I_FrameImage : public virtual I_Frame
{
public:
    static const std::string COMPONENT_PIXEL;
    static const std::string FT_IMAGE;

    // The caller owns the new frame.
    virtual I_FrameImage* CloneWithDataType(E_DataType type) const = 0;
    virtual double GetPixel(unsigned x, unsigned y, unsigned z) const = 0;
    virtual int GetPixelAsInt(unsigned x, unsigned y, unsigned z) const = 0;
    virtual I_PlaneBase* GetImagePlane(unsigned z) const = 0;
    virtual void* GetImagePlaneData(unsigned z) const = 0;
    virtual void SetPixel(unsigned x, unsigned y, unsigned z, double value) = 0;
    virtual void SetPixelFromInt(unsigned x, unsigned y, unsigned z, int value) = 0;
};

} // namespace BufferApi
