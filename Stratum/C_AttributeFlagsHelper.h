#pragma once

#include "Stratum/C_FrameHelperBase.h"

#include <cstdint>

namespace BufferApi {

// The processing flags ("FrameProcessing") and the rotation flag ("FrameRotation": bit 0
// mirrored, the value divided by 2 the quarter turns) of a frame, kept as decimal text
// attributes. Without a frame every operation does nothing and reads 0.
class C_AttributeFlagsHelper : public C_FrameHelperBase
{
public:
    static constexpr int RotationProcessed = 2;

    C_AttributeFlagsHelper(const I_Buffer* buffer, std::uint32_t index);
    explicit C_AttributeFlagsHelper(I_Frame* frame);
    C_AttributeFlagsHelper(const C_AttributeFlagsHelper&) = default;
    C_AttributeFlagsHelper& operator=(const C_AttributeFlagsHelper&) = default;
    ~C_AttributeFlagsHelper() override = default;

    int Processed_GetFlag() const;
    void Processed_AddFlag(int flags);
    void Processed_RemoveFlag(int flags);
    int Rotation_GetFlag() const;
    // Stores the value and marks the frame's rotation as processed.
    void Rotation_SetFlag(int value);
    // Adds quarter turns and a mirroring to the stored rotation.
    void Rotation_ProcessFlag(int quarterTurns, bool mirror);
};

} // namespace BufferApi
