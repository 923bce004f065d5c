/*
 * Adds two-component access to the choice vectors: a read fills u and v by reference, a write
 * takes both together.
 */
#pragma once

#include "Stratum/I_FrameVector.h"

namespace BufferApi {

class I_FrameVector2C : public virtual I_FrameVector
{
public:
    static const std::string FT_VECTOR_2C;

    virtual void GetVector(unsigned x, unsigned y, unsigned z, double& u, double& v, unsigned choice) const = 0;
    virtual void SetVector(unsigned x, unsigned y, unsigned z, double u, double v, unsigned choice) = 0;
};

} // namespace BufferApi
