#pragma once

#include "Stratum/C_FrameVector.h"
#include "Stratum/I_FrameVector2C.h"

namespace BufferApi {

class C_FrameVector2C : public C_FrameVector, public I_FrameVector2C
{
public:
    C_FrameVector2C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type, unsigned choices);

    I_Frame* Clone(bool withData) const override;
    bool IsEqual(const I_Frame* other) const override;
    bool IsDifferent(const I_Frame* other) const override { return !IsEqual(other); }
    std::string GetFrameType() const override;

    // One choice directly, whatever ACTIVE_CHOICE and ENABLED say; zeros outside the frame.
    void GetVector(unsigned x, unsigned y, unsigned z, double& u, double& v, unsigned choice) const override;
    void SetVector(unsigned x, unsigned y, unsigned z, double u, double v, unsigned choice) override;

    // The frame-factory creator of "FT_VECTOR_2C".
    static I_Frame* Create(const C_FrameBaseParam* param);

private:
    C_FrameVector2C(const C_FrameVector2C& other);
};

} // namespace BufferApi
