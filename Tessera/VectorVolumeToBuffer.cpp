/*
 * Copies a VectorVolume into a vector frame and, building on that, creates a new frame or a
 * one-frame buffer from a volume. CopyVectorVolumeToFrame does the transfer through a view from
 * GetVectorVolume; the creating functions first allocate a target of matching shape, so its checks
 * hold.
 */
#include "Tessera/VectorVolumeToBuffer.h"

#include "Tessera/VectorVolume.h"
#include "Tessera/VectorVolumeFromBuffer.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"

#include "Keel/Exception.h"

namespace DataObjects {

void CopyVectorVolumeToFrame(const VectorVolume& volume, BufferApi::I_FrameVector& frame)
{
    RTE_VERIFY(frame.GetSizeX() == volume.GetWidth(),
               QStringLiteral("Vector-field and vector-frame have different width."));
    RTE_VERIFY(frame.GetSizeY() == volume.GetHeight(),
               QStringLiteral("Vector-field and vector-frame have different height."));
    RTE_VERIFY(frame.GetSizeZ() == volume.GetDepth(), QStringLiteral("Depth is different"));
    RTE_VERIFY(frame.GetNumberOfChoices() == volume.GetChoicesCount(), QStringLiteral("Different number of choices"));
    // A null W component for choice 0 counts as no Vz. Both sides must agree, so neither a missing
    // nor a surplus Vz gets through.
    const bool frameHasVz = frame.GetVectorComponent(BufferApi::I_FrameVector::COMPONENT_W, 0) != nullptr;
    RTE_VERIFY(frameHasVz == volume.HasVz(), QStringLiteral("Frame or vector field has no Vz!"));
    // The view is taken, and so the frame's parts checked, before the grid is written.
    VectorVolume view = GetVectorVolume(frame);
    // Grids set on the view would stay there, so they go to the frame directly.
    frame.SetGridX(volume.GetGridX());
    frame.SetGridY(volume.GetGridY());
    frame.SetGridZ(volume.GetGridZ());
    // The view's planes refer to the frame, so this assignment is what fills it.
    view = volume;
}

BufferApi::I_FrameVector* CreateFrameFromVectorVolume(const VectorVolume& volume, bool withMask)
{
    // Held here so that the frame is freed if a later step throws.
    std::unique_ptr<BufferApi::I_FrameVector> frame;
    if (volume.HasVz())
        frame.reset(BufferApi::CreateVectorFrame3C(volume.GetWidth(), volume.GetHeight(), volume.GetDepth(),
                                                   volume.GetChoicesCount()));
    else
        frame.reset(BufferApi::CreateVectorFrame2C(volume.GetWidth(), volume.GetHeight(), volume.GetDepth(),
                                                   volume.GetChoicesCount()));
    // Has to come before the copy, which fills masks only in a frame that already has the
    // component.
    if (withMask)
        frame->AddMaskComponent();
    CopyVectorVolumeToFrame(volume, *frame);
    return frame.release();
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromVectorVolume(const VectorVolume& volume, bool withMask)
{
    std::unique_ptr<BufferApi::I_FrameVector> frame(CreateFrameFromVectorVolume(volume, withMask));
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->AddFrame(frame.release());
    return buffer;
}

} // namespace DataObjects
