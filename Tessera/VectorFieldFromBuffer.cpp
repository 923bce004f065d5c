/*
 * Builds a VectorField view on one z plane of a vector frame, so that writing vectors, flags or
 * codes through the field changes the frame itself. The overloads for buffers, pointers and const
 * input check or look up their frame and then end in the first GetVectorField, which gathers the
 * parts and passes them to the view constructor. The frame must outlive the returned field.
 */
#include "Tessera/VectorFieldFromBuffer.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/BufferLibDataAccess.h"
#include "Tessera/LinearScaleFromBufferScale.h"
#include "Tessera/Mask.h"
#include "Tessera/MaskFromBuffer.h"
#include "Tessera/ScalarFieldsOnFrame.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameVector.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

namespace DataObjects {

namespace {

// Wraps the frame's scale in the shared pointer type that the view constructor takes.
std::shared_ptr<Mv::LinearScale> ScaleOnFrame(BufferApi::I_Frame& frame, Private::E_ScaleType type)
{
    return std::shared_ptr<Mv::LinearScale>(Private::GetScaleOnFrame(&frame, type));
}

// An index past the end and a frame of another type both end as a null pointer and are refused
// with the same message. With 3 frames, index 3 never reaches GetFrame.
BufferApi::I_FrameVector& VectorFrameOf(const BufferApi::I_Buffer& buffer, unsigned int frameIndex)
{
    auto* frame = frameIndex < buffer.GetNumberOfFrames()
                      ? dynamic_cast<BufferApi::I_FrameVector*>(buffer.GetFrame(frameIndex))
                      : nullptr;
    RTE_VERIFY(frame != nullptr, QStringLiteral("Frame type is not VECTOR"));
    return *frame;
}

} // namespace

VectorField GetVectorField(BufferApi::I_FrameVector& frame, unsigned int z, bool requireMask)
{
    const Math::Size2T<unsigned int> size(frame.GetSizeX(), frame.GetSizeY());
    std::vector<std::shared_ptr<VectorFieldData>> choices;
    // One borrowed data object per choice. The field reads its size and grid from the first, so
    // the frame needs at least one choice.
    for (unsigned int i = 0; i < frame.GetNumberOfChoices(); ++i) {
        const int choice = static_cast<int>(i);
        float* u = GetComponentPlaneData<float>(frame.GetVectorComponent(BufferApi::I_FrameVector::COMPONENT_U, choice), z);
        float* v = GetComponentPlaneData<float>(frame.GetVectorComponent(BufferApi::I_FrameVector::COMPONENT_V, choice), z);
        // A null w plane makes the choice two-component, while a null u or v is refused by the
        // VectorFieldData constructor.
        float* w = GetComponentPlaneData<float>(frame.GetVectorComponent(BufferApi::I_FrameVector::COMPONENT_W, choice), z);
        choices.push_back(std::make_shared<VectorFieldData>(size, frame.GetGridX(), frame.GetGridY(), u, v, w));
    }
    // Scalar fields, mask, codes and enabled flags are taken for plane z like the vectors;
    // attributes and scales belong to the whole frame.
    auto scalarFields = std::make_shared<Private::ScalarFieldsOnFrame>(frame, z);
    auto attributes = std::make_shared<BufferAttributes>(static_cast<BufferApi::I_Frame&>(frame));
    auto scaleI = ScaleOnFrame(frame, Private::ScaleI);
    auto scaleZ = ScaleOnFrame(frame, Private::ScaleZ);
    auto scaleY = ScaleOnFrame(frame, Private::ScaleY);
    auto scaleX = ScaleOnFrame(frame, Private::ScaleX);
    auto mask = std::make_shared<Mask>(Private::GetOrCreateMask(frame, z, requireMask));
    int* activeChoice =
        GetComponentPlaneData<int>(frame.GetComponentByName(BufferApi::I_FrameVector::COMPONENT_ACTIVE_CHOICE), z);
    unsigned char* enabled =
        GetComponentPlaneData<unsigned char>(frame.GetComponentByName(BufferApi::I_FrameVector::COMPONENT_ENABLED), z);
    // The cast only fits the constructor's parameter type, as the field keeps the flags as
    // unsigned char. Copying the returned view gives an owning field whose changes no longer reach
    // the frame.
    return VectorField(choices, reinterpret_cast<bool*>(enabled), activeChoice, std::move(mask), std::move(scaleX),
                       std::move(scaleY), std::move(scaleZ), std::move(scaleI), std::move(attributes),
                       std::move(scalarFields));
}

VectorField GetVectorField(BufferApi::I_FrameVector* frame, unsigned int z, bool requireMask)
{
    RTE_VERIFY(frame != nullptr, QStringLiteral("Frame is NULL"));
    return GetVectorField(*frame, z, requireMask);
}

VectorField GetVectorField(BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z, bool requireMask)
{
    return GetVectorField(VectorFrameOf(buffer, frameIndex), z, requireMask);
}

VectorField GetVectorField(BufferApi::I_Buffer* buffer, unsigned int frameIndex, unsigned int z, bool requireMask)
{
    RTE_VERIFY(buffer != nullptr, QStringLiteral("Buffer is NULL"));
    return GetVectorField(*buffer, frameIndex, z, requireMask);
}

const VectorField GetVectorField(const BufferApi::I_FrameVector& frame, unsigned int z)
{
    // The view constructor takes mutable planes, so const is dropped here and put back on the
    // returned field. A mask is not required for const input.
    return GetVectorField(const_cast<BufferApi::I_FrameVector&>(frame), z, false);
}

const VectorField GetVectorField(const BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z)
{
    // VectorFrameOf yields a non-const frame even from a const buffer, so this calls the first
    // overload directly.
    return GetVectorField(VectorFrameOf(buffer, frameIndex), z, false);
}

} // namespace DataObjects
