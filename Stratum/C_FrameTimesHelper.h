#pragma once

#include "Stratum/C_FrameHelperBase.h"

#include <cstdint>

namespace BufferApi {

// Frame times and camera read afresh from the frame's text attributes "AcqTime",
// "AcqTimeSeries", "FrameDt" and "CameraName", in the unit the texts hold them.
// Results: 0 success, 2 attribute missing or empty, 3 neither acquisition time nor
// series present, 4 no frame, 16 no ":" in the acquisition time.
class C_FrameTimesHelper : public C_FrameHelperBase
{
public:
    enum Result : int
    {
        Success = 0,
        AttributeMissing = 2,
        NoTime = 3,
        NoFrame = 4,
        NoSecondExposure = 16
    };

    C_FrameTimesHelper(const I_Buffer* buffer, std::uint32_t index);
    explicit C_FrameTimesHelper(I_Frame* frame);
    C_FrameTimesHelper(const C_FrameTimesHelper&) = default;
    C_FrameTimesHelper& operator=(const C_FrameTimesHelper&) = default;
    ~C_FrameTimesHelper() override = default;

    int GetAbsFrameTime(double& time, double& seriesTime) const;
    // Time between the two exposures of the frame; a vector frame's time step.
    int GetIntraFrameTime(double& dt) const;
    int GetVectorIntraFrameTime(double& dt) const;
    // Time from this frame to the other; to itself the intra-frame time, to null the own
    // absolute time.
    int GetInterFrameTime(I_Frame* other, double& dt) const;
    // Camera number counting from 1, or -1.
    int GetCameraOfFrame() const;
    // Camera number counting from 0, or -1.
    int GetCameraOfFrame0Based() const;
};

} // namespace BufferApi
