/*
 * Adds three-component access to the choice vectors: u, v and w are read or written together for
 * one position and one choice.
 */
#pragma once

#include "Stratum/I_FrameVector.h"

namespace BufferApi {

class I_FrameVector3C : public virtual I_FrameVector
{
public:
    static const std::string FT_VECTOR_3C;

    virtual void GetVector(unsigned x, unsigned y, unsigned z, double& u, double& v, double& w,
                           unsigned choice) const = 0;
    virtual void SetVector(unsigned x, unsigned y, unsigned z, double u, double v, double w, unsigned choice) = 0;
};

} // namespace BufferApi
