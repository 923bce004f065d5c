#pragma once

#include "Stratum/VectorPlaneArrays.h"

namespace BufferApi {

class I_Buffer;
class I_FrameVector;

// Raw access to the vectors of one z plane of a float vector frame, choice by choice, for
// moving whole planes. Nothing is checked per call: x < width, y < height and
// 0 <= choice < number of choices are the caller's. Rebuild after the frame's components
// or planes change.
class C_VectorPlaneAccess
{
public:
    C_VectorPlaneAccess(const I_Buffer* buffer, unsigned frame, unsigned z);
    C_VectorPlaneAccess(const I_FrameVector* frame, unsigned z);
    C_VectorPlaneAccess(const C_VectorPlaneAccess&) = default;
    C_VectorPlaneAccess& operator=(const C_VectorPlaneAccess&) = default;
    virtual ~C_VectorPlaneAccess() = default;

    // Without W components w is left as it is.
    virtual void GetVector(unsigned x, unsigned y, float& u, float& v, float& w, int choice) const;
    virtual void SetVector(unsigned x, unsigned y, float u, float v, float w, int choice);
    virtual double GetPeakRatio(unsigned x, unsigned y) const;
    virtual void SetPeakRatio(unsigned x, unsigned y, float value);
    // The raw ACTIVE_CHOICE value.
    virtual int GetVectorActive(unsigned x, unsigned y) const;
    virtual void SetVectorActive(unsigned x, unsigned y, int value);
    virtual bool IsEnabled(unsigned x, unsigned y) const;
    virtual void SetEnabled(unsigned x, unsigned y, bool enabled);

private:
    Private::VectorPlaneArrays m_arrays;
};

} // namespace BufferApi
