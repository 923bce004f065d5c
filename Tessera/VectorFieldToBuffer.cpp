/*
 * Writes a vector field into one z plane of a buffer frame, and builds new one-plane frames and
 * buffers around such a copy. The other functions all end in the reference overload of
 * CopyVectorFieldToFrame, which compares the shapes, makes a VectorField view of the target plane
 * and deep-copies the field through it. Its own checks come before its first write, so a mismatch
 * they find leaves the frame as it was.
 */
#include "Tessera/VectorFieldToBuffer.h"

#include "Tessera/VectorField.h"
#include "Tessera/VectorFieldFromBuffer.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"

#include "Keel/Exception.h"

namespace DataObjects {

namespace {

// The memory of plane z of the frame's choice-0 x component, or null.
const void* FirstPlaneMemory(const BufferApi::I_FrameVector& frame, unsigned int z)
{
    const BufferApi::I_Component* u = frame.GetVectorComponent(BufferApi::I_FrameVector::COMPONENT_U, 0);
    BufferApi::I_PlaneBase* plane = u != nullptr ? u->GetPlane(z) : nullptr;
    return plane != nullptr ? plane->GetData() : nullptr;
}

} // namespace

void CopyVectorFieldToFrame(const VectorField& field, BufferApi::I_FrameVector& frame, unsigned int z)
{
    RTE_VERIFY(frame.GetSizeX() == field.GetWidth(), QStringLiteral("Vector field and vector frame have different width"));
    RTE_VERIFY(frame.GetSizeY() == field.GetHeight(),
               QStringLiteral("Vector field and vector frame have different height"));
    RTE_VERIFY(z < frame.GetSizeZ(), QStringLiteral("Invalid plane index."));
    // Equal x memory means the field already views this plane, so there is nothing to copy. The
    // return also skips the grid setters below, so a grid changed in the view alone does not reach
    // the frame.
    if (FirstPlaneMemory(frame, z) == field.GetRawPointer(VX, 0u))
        return;
    RTE_VERIFY(frame.GetNumberOfChoices() == field.GetChoicesCount(), QStringLiteral("Different number of choices"));
    const bool frameHasVz = frame.GetVectorComponent(BufferApi::I_FrameVector::COMPONENT_W, 0) != nullptr;
    RTE_VERIFY(frameHasVz == field.HasVz(), QStringLiteral("Frame or vector field has no Vz!"));
    // A view keeps its grid to itself, so the copy through it would not carry the grid into the
    // frame.
    frame.SetGridX(field.GetGridX());
    frame.SetGridY(field.GetGridY());
    frame.SetGridZ(field.GetGridX());
    // No mask is demanded: without a mask component the field's mask lands in the view's separate
    // one and is dropped with it.
    VectorField view = GetVectorField(frame, z, false);
    view.DeepCopyFrom(field);
}

void CopyVectorFieldToFrame(const VectorField& field, BufferApi::I_FrameVector* frame, unsigned int z)
{
    RTE_VERIFY(frame != nullptr, QStringLiteral("Destination frame must not be empty."));
    CopyVectorFieldToFrame(field, *frame, z);
}

BufferApi::I_FrameVector* CreateFrameFromVectorField(const VectorField& field, bool withMask)
{
    const unsigned int choices = field.GetChoicesCount();
    RTE_VERIFY(choices == 1 || choices == 4, QStringLiteral("Choices-count not 1 or 4."));
    std::unique_ptr<BufferApi::I_FrameVector> frame;
    if (field.HasVz())
        frame.reset(BufferApi::CreateVectorFrame3C(field.GetWidth(), field.GetHeight(), 1, choices));
    else
        frame.reset(BufferApi::CreateVectorFrame2C(field.GetWidth(), field.GetHeight(), 1, choices));
    // The mask component must exist before the copy, whose view binds to it; added later, it would
    // miss the field's mask.
    if (withMask)
        frame->AddMaskComponent();
    CopyVectorFieldToFrame(field, frame.get(), 0);
    return frame.release();
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromVectorField(const VectorField& field, bool withMask)
{
    std::unique_ptr<BufferApi::I_FrameVector> frame(CreateFrameFromVectorField(field, withMask));
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->AddFrame(frame.release());
    return buffer;
}

} // namespace DataObjects
