#pragma once

#include "Stratum/VectorActive.h"
#include "Stratum/VectorPlaneArrays.h"

namespace BufferApi {

class I_Buffer;
class I_FrameVector;

// Vectors and mask of one z plane of a float vector frame, with the E_VectorActive choice
// rules. Vector positions are not checked (x < width, y < height); mask positions are.
class C_CompatibleVectorPlaneAccess
{
public:
    C_CompatibleVectorPlaneAccess(const I_Buffer* buffer, unsigned frame, unsigned z);
    C_CompatibleVectorPlaneAccess(const I_FrameVector* frame, unsigned z);
    C_CompatibleVectorPlaneAccess(const C_CompatibleVectorPlaneAccess&) = default;
    C_CompatibleVectorPlaneAccess& operator=(const C_CompatibleVectorPlaneAccess&) = default;
    virtual ~C_CompatibleVectorPlaneAccess() = default;

    virtual E_VectorActive GetVector3D(unsigned x, unsigned y, float& u, float& v, float& w,
                                       E_VectorActive which) const;
    virtual void SetVector3D(unsigned x, unsigned y, float u, float v, float w, E_VectorActive which);
    // True without mask, false outside the plane.
    virtual bool Mask_GetPixel(int x, int y) const;
    virtual void Mask_SetPixel(int x, int y, bool valid);

private:
    Private::VectorPlaneArrays m_arrays;
};

} // namespace BufferApi
