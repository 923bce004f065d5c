/*
 * Builds one-choice copies of vector data that may hold several candidate vectors per position.
 * Fields and volume planes with several choices go through the same per-position reduction, the
 * volume overload works plane by plane, and the buffer overload calls the volume overload for each
 * frame. Only vectors and enabled states pass through that reduction, so the callers copy scales,
 * attributes, masks and scalar fields themselves. The rvalue overloads either move the whole
 * argument or fall back to the copying overload.
 */
#include "Tessera/SingleChoiceVectorData.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarFields.h"

#include "Keel/Exception.h"

#include <memory>
#include <utility>

namespace DataObjects {

namespace {

// Writes the selected vector of each enabled source position into the one-choice target
// of the same size, and disables (zeroes) the others.
void ReduceInto(const VectorField& source, VectorField& target)
{
    for (unsigned int y = 0; y < source.GetHeight(); ++y)
        for (unsigned int x = 0; x < source.GetWidth(); ++x) {
            if (source.IsEnabled(x, y))
                target.SetVector(x, y, source.GetVector(x, y));
            else
                target.SetEnabled(x, y, false);
        }
}

bool HasOneChoice(const VectorVolume& volume)
{
    return volume.GetChoicesCount() == 1;
}

} // namespace

VectorFieldData createSingleChoiceDataFromMultiChoice(const VectorField& field)
{
    // With fewer than two choices the data of choice 0 is taken whole, without looking at enabled
    // states.
    if (field.GetChoicesCount() < 2)
        return VectorFieldData(field.GetVectorFieldData(0u));
    // The loop skips positions that are not enabled, so these keep what the constructor put there;
    // the promised zero vector depends on it.
    VectorFieldData data(field.GetSize(), field.GetGridX(), field.GetGridY(), field.HasVz(), true);
    for (unsigned int y = 0; y < field.GetHeight(); ++y)
        for (unsigned int x = 0; x < field.GetWidth(); ++x)
            if (field.IsEnabled(x, y))
                data.SetVector(x, y, field.GetVector(x, y));
    return data;
}

VectorField createSingleChoiceFromMultiChoice(const VectorField& field)
{
    VectorField result(field.GetSize(), field.GetGridX(), field.GetGridY(), field.HasVz(), 1);
    if (field.GetChoicesCount() < 2) {
        // A deep copy, so that the result shares no vector data with the argument.
        result.DeepCopyFrom(field);
        return result;
    }
    ReduceInto(field, result);
    // A property added to the field later needs its own line here and in the volume overload, or
    // it is lost in the reduction.
    result.SetScaleX(field.GetScaleX());
    result.SetScaleY(field.GetScaleY());
    result.SetScaleZ(field.GetScaleZ());
    result.SetScaleI(field.GetScaleI());
    result.SetAttributes(field.GetAttributes());
    result.GetMask() = field.GetMask();
    result.GetScalarFields() = field.GetScalarFields();
    return result;
}

VectorVolume createSingleChoiceFromMultiChoice(const VectorVolume& volume)
{
    if (HasOneChoice(volume))
        return VectorVolume(volume);
    VectorVolume result(volume.GetSize(), volume.GetGridX(), volume.GetGridY(), volume.GetGridZ(), volume.HasVz(), 1);
    for (unsigned int z = 0; z < volume.GetDepth(); ++z)
        ReduceInto(volume.getPlane(z), result.getPlane(z));
    result.SetScaleX(volume.GetScaleX());
    result.SetScaleY(volume.GetScaleY());
    result.SetScaleZ(volume.GetScaleZ());
    result.SetScaleI(volume.GetScaleI());
    result.SetAttributes(volume.GetAttributes());
    // Scalar fields and masks belong to the single planes, unlike the scales and attributes set
    // once on the volume above.
    for (unsigned int z = 0; z < volume.GetDepth(); ++z) {
        result.getPlane(z).GetScalarFields() = volume.getPlane(z).GetScalarFields();
        result.getPlane(z).GetMask() = volume.getPlane(z).GetMask();
    }
    return result;
}

VectorVolume createSingleChoiceFromMultiChoice(VectorVolume&& volume)
{
    if (HasOneChoice(volume))
        return VectorVolume(std::move(volume));
    // The const view selects the copying overload; passing the argument on with std::move would
    // call this function again without end.
    return createSingleChoiceFromMultiChoice(std::as_const(volume));
}

VectorBuffer createSingleChoiceFromMultiChoice(const VectorBuffer& buffer)
{
    // Only a buffer that has been moved from has no frames, and it has no attribute set either.
    RTE_VERIFY(buffer.getFrameCount() != 0, QStringLiteral("Size of VectorBuffer must be > 0"));
    VectorBuffer::Frames frames;
    frames.reserve(buffer.getFrameCount());
    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i)
        frames.push_back(std::make_shared<VectorVolume>(createSingleChoiceFromMultiChoice(buffer.getFrame(i))));
    return VectorBuffer(frames, AttributesContainer(buffer.GetGlobalAttributes()));
}

VectorBuffer createSingleChoiceFromMultiChoice(VectorBuffer&& buffer)
{
    // Stays true when there are no frames, so an empty buffer is moved and does not reach the
    // frame check of the copying overload. One frame with several choices is enough to reduce the
    // buffer: with 1, 1 and 3 choices, the first two frames are copied and the third is reduced.
    bool allOneChoice = true;
    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i)
        allOneChoice = allOneChoice && HasOneChoice(buffer.getFrame(i));
    if (allOneChoice)
        return VectorBuffer(std::move(buffer));
    return createSingleChoiceFromMultiChoice(std::as_const(buffer));
}

} // namespace DataObjects
