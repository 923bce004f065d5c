/*
 * Builds a VectorVolume over a vector frame by wrapping each z plane with GetVectorField. The
 * overloads taking a buffer pick out the frame and pass it on, and the const ones reuse the
 * non-const path.
 */
#include "Tessera/VectorVolumeFromBuffer.h"

#include "Tessera/VectorFieldFromBuffer.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameVector.h"

#include "Keel/Exception.h"

namespace DataObjects {

VectorVolume GetVectorVolume(BufferApi::I_Buffer& buffer, unsigned int frameIndex)
{
    if (frameIndex >= buffer.GetNumberOfFrames())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("frameIndex"));
    auto* frame = dynamic_cast<BufferApi::I_FrameVector*>(buffer.GetFrame(frameIndex));
    // The cast gives null for a frame of another kind, which is refused here before the
    // dereference below.
    RTE_VERIFY(frame != nullptr, QStringLiteral("Buffer contains no vector-frame(s)"));
    return GetVectorVolume(*frame);
}

const VectorVolume GetVectorVolume(const BufferApi::I_Buffer& buffer, unsigned int frameIndex)
{
    // The const result type takes the place of the constness cast away here.
    return GetVectorVolume(const_cast<BufferApi::I_Buffer&>(buffer), frameIndex);
}

VectorVolume GetVectorVolume(BufferApi::I_FrameVector& frame)
{
    std::vector<std::shared_ptr<VectorField>> planes;
    planes.reserve(frame.GetSizeZ());
    for (unsigned int z = 0; z < frame.GetSizeZ(); ++z)
        planes.push_back(std::make_shared<VectorField>(GetVectorField(frame, z, false)));
    return VectorVolume(planes, frame.GetGridZ());
}

const VectorVolume GetVectorVolume(const BufferApi::I_FrameVector& frame)
{
    return GetVectorVolume(const_cast<BufferApi::I_FrameVector&>(frame));
}

} // namespace DataObjects
