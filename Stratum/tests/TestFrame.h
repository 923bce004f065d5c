/*
 * Provides a frame without any data of its own, for testing what C_Frame does for its derived
 * classes. Once Register has run, the frame factory can make it under the name FT_TEST.
 */
#pragma once

#include "Stratum/C_Frame.h"
#include "Stratum/C_FrameFactory.h"

// The smallest frame kind: only what every frame shares.
class TestFrame : public BufferApi::C_Frame
{
public:
    static inline const std::string FT_TEST = "FT_TEST";

    TestFrame(unsigned x, unsigned y, unsigned z) : C_Frame(x, y, z) {}
    // I_Frame is a virtual base, so the most derived class has to pass other on to it; the call
    // inside C_Frame is skipped.
    TestFrame(const TestFrame& other) : I_Frame(other), C_Frame(other) {}

    I_Frame* Clone(bool withData) const override
    {
        return withData ? new TestFrame(*this) : new TestFrame(m_sizeX, m_sizeY, m_sizeZ);
    }
    BufferApi::E_DataType GetDataType() const override { return BufferApi::DT_UNKNOWN; }
    void ClearData() override {}
    void FillData(double) override {}
    std::string GetFrameType() const override { return FT_TEST; }

    static I_Frame* Create(const BufferApi::C_FrameBaseParam* param)
    {
        return new TestFrame(param->sizeX, param->sizeY, param->sizeZ);
    }

    // Registers the kind once per process.
    static void Register()
    {
        // A static local is initialised once, so repeated calls do not register again.
        static const bool done = BufferApi::C_FrameFactory::GetInstance()->Register(FT_TEST, &Create);
        (void)done;
    }
};
