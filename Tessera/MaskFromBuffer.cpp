#include "Tessera/MaskFromBuffer.h"

#include "Keel/Exception.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_PlaneBase.h"

#include <utility>

namespace DataObjects {

namespace {

void VerifyMaskPlane(const BufferApi::I_PlaneBase& plane)
{
    RTE_VERIFY(BufferApi::IsOfType<unsigned char>(plane),
               QStringLiteral("plane type cannot be mapped onto a bool array"));
}

void VerifyPlaneIndex(const BufferApi::I_Frame& frame, unsigned int z)
{
    RTE_VERIFY(z < frame.GetSizeZ(), QStringLiteral("Z is out of range"));
}

// Plane z of the mask component; z must be below the frame's number of planes.
BufferApi::I_PlaneBase& MaskPlane(const BufferApi::I_Frame& frame, unsigned int z)
{
    const int component = frame.GetComponentIndex(BufferApi::I_Frame::COMPONENT_MASK);
    RTE_VERIFY(component != -1, QStringLiteral("Frame has no mask"));
    return *frame.GetPlane(component, z);
}

// The frame's mask plane z, after the checks of a frame that has a mask.
BufferApi::I_PlaneBase* ExistingMaskPlane(const BufferApi::I_Frame& frame, unsigned int z, bool requireMask)
{
    if (!frame.HasMask()) {
        RTE_VERIFY(!requireMask, QStringLiteral("Frame requires a mask, but has no mask."));
        return nullptr;
    }
    VerifyPlaneIndex(frame, z);
    return &MaskPlane(frame, z);
}

Mask AllValid(const BufferApi::I_Frame& frame)
{
    return Mask(frame.GetSizeX(), frame.GetSizeY(), true);
}

} // namespace

Mask GetMask(BufferApi::I_PlaneBase& plane)
{
    VerifyMaskPlane(plane);
    return Mask(static_cast<bool*>(plane.GetData()), plane.GetWidth(), plane.GetHeight(), false);
}

Mask GetMask(BufferApi::I_PlaneBase&& plane)
{
    VerifyMaskPlane(plane);
    // Byte planes allocate their elements as the mask frees its own (see ElementMemory).
    return Mask(static_cast<bool*>(plane.ReleaseData()), plane.GetWidth(), plane.GetHeight(), true);
}

Mask GetMask(const BufferApi::I_Frame& frame, unsigned int z)
{
    VerifyPlaneIndex(frame, z);
    return GetMask(MaskPlane(frame, z));
}

namespace Private {

Mask GetOrCreateMask(const BufferApi::I_Frame& frame, unsigned int z, bool requireMask)
{
    BufferApi::I_PlaneBase* plane = ExistingMaskPlane(frame, z, requireMask);
    return plane ? GetMask(*plane) : AllValid(frame);
}

Mask MoveOrCreateMask(BufferApi::I_Frame&& frame, unsigned int z, bool requireMask)
{
    BufferApi::I_PlaneBase* plane = ExistingMaskPlane(frame, z, requireMask);
    return plane ? GetMask(std::move(*plane)) : AllValid(frame);
}

} // namespace Private

} // namespace DataObjects
