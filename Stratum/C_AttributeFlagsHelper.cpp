/*
 * Reads and changes two integer attributes of a frame, each stored as decimal text. Every public
 * operation goes through Read and Write, which look the attribute up by name and cope with a
 * missing frame. Changes are a read followed by a write of the whole number, and a rotation change
 * also sets a bit in the processing flags.
 */
#include "Stratum/C_AttributeFlagsHelper.h"

#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/CNumberText.h"

#include <string>

namespace BufferApi {

namespace {

const std::string frameProcessing = "FrameProcessing";
const std::string frameRotation = "FrameRotation";

int Read(I_Frame* frame, const std::string& name)
{
    return frame ? Private::ReadInteger(C_FrameAttributes(frame).GetString(name).toLatin1()) : 0;
}

void Write(I_Frame* frame, const std::string& name, int value)
{
    if (frame)
        C_FrameAttributes(frame).SetString(name, QString::number(value));
}

} // namespace

C_AttributeFlagsHelper::C_AttributeFlagsHelper(const I_Buffer* buffer, std::uint32_t index)
    : C_FrameHelperBase(buffer, index)
{
}

C_AttributeFlagsHelper::C_AttributeFlagsHelper(I_Frame* frame) : C_FrameHelperBase(frame)
{
}

int C_AttributeFlagsHelper::Processed_GetFlag() const
{
    return Read(GetFrame(), frameProcessing);
}

// Bits already set stay set: 1 with flag 2 added is stored as 3.
void C_AttributeFlagsHelper::Processed_AddFlag(int flags)
{
    Write(GetFrame(), frameProcessing, Processed_GetFlag() | flags);
}

void C_AttributeFlagsHelper::Processed_RemoveFlag(int flags)
{
    Write(GetFrame(), frameProcessing, Processed_GetFlag() & ~flags);
}

int C_AttributeFlagsHelper::Rotation_GetFlag() const
{
    return Read(GetFrame(), frameRotation);
}

void C_AttributeFlagsHelper::Rotation_SetFlag(int value)
{
    if (!GetFrame())
        return;
    Write(GetFrame(), frameRotation, value);
    Processed_AddFlag(RotationProcessed);
}

// Example: a stored 5 means mirrored with 2 quarter turns; one more turn without mirroring gives 1
// + 2 * 3 = 7. Mirroring twice cancels out, and four turns count as none.
void C_AttributeFlagsHelper::Rotation_ProcessFlag(int quarterTurns, bool mirror)
{
    if (!GetFrame())
        return;
    const long long old = Rotation_GetFlag();
    // C's truncating division and remainder; 64 bits keep the sum of the turns in range.
    const long long mirrored = (old % 2 + (mirror ? 1 : 0)) % 2;
    const long long turns = (old / 2 + quarterTurns) % 4;
    Rotation_SetFlag(int(mirrored + 2 * turns));
}

} // namespace BufferApi
