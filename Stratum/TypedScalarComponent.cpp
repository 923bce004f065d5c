/*
 * Keeps named scalar fields in a frame as ordinary components whose names start with a common
 * prefix. Callers pass the bare name; the functions here add the prefix before a lookup or change
 * and strip it when listing. Creation and the presence tests go through one exact name search. The
 * functions that change something raise on a null frame or buffer and on an empty name, while the
 * queries treat null as holding nothing.
 */
#include "Stratum/TypedScalarComponent.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

namespace BufferApi {

const std::string TYPED_SCALAR_PREFIX = "TS:";

namespace Private {

I_Component* FindComponentExactly(const I_Frame* frame, const std::string& name)
{
    if (!frame)
        return nullptr;
    const unsigned count = frame->GetNumberOfComponents();
    for (unsigned i = 0; i < count; ++i)
        if (frame->GetComponentName(int(i)) == name)
            return frame->GetComponent(int(i));
    return nullptr;
}

bool IsTypedScalarName(const std::string& name)
{
    // A name shorter than the prefix is compared as far as it goes, so "T" is unequal and does not
    // throw.
    return name.compare(0, TYPED_SCALAR_PREFIX.size(), TYPED_SCALAR_PREFIX) == 0;
}

const I_Component* PixelsOfSize(const I_Frame* frame, unsigned sizeX, unsigned sizeY, unsigned sizeZ)
{
    // The cast of a null frame is null too, so this one test covers both no frame and a frame of
    // another kind.
    if (!dynamic_cast<const I_FrameImage*>(frame))
        return nullptr;
    const I_Component* pixels = FindComponentExactly(frame, I_FrameImage::COMPONENT_PIXEL);
    // Surplus planes are accepted; only the first sizeZ are checked below.
    if (!pixels || pixels->GetNumberOfPlanes() < sizeZ)
        return nullptr;
    for (unsigned z = 0; z < sizeZ; ++z) {
        const I_PlaneBase* plane = pixels->GetPlane(z);
        if (!plane || plane->GetWidth() != sizeX || plane->GetHeight() != sizeY)
            return nullptr;
    }
    return pixels;
}

} // namespace Private

void CreateTypedScalarInFrame(I_Frame* frame, const std::string& name, E_DataType type)
{
    if (!frame)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Frame must not be empty."));
    if (name.empty())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Name of typed scalar must not be empty."));
    const std::string fullName = TYPED_SCALAR_PREFIX + name;
    if (const I_Component* existing = Private::FindComponentExactly(frame, fullName)) {
        if (existing->GetDataType() == type)
            return;
        // The old component goes first, so that the frame does not hold two of the same name; its
        // values are lost.
        frame->RemoveComponentByName(fullName);
    }
    frame->AddComponent(fullName, type);
}

void ChangeDataTypeOfTypedScalar(I_Buffer* buffer, const std::string& name, E_DataType type)
{
    if (!buffer)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Buffer must not be empty."));
    if (name.empty())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Name of typed scalar must not be empty."));
    const unsigned frames = buffer->GetNumberOfFrames();
    for (unsigned i = 0; i < frames; ++i)
        buffer->GetFrame(i)->ChangeComponentDataType(TYPED_SCALAR_PREFIX + name, type, true);
}

std::vector<std::string> GetNamesOfFrameBoundTypedScalars(const I_Frame* frame)
{
    std::vector<std::string> names;
    if (!frame)
        return names;
    const unsigned count = frame->GetNumberOfComponents();
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = frame->GetComponentName(int(i));
        // The prefix is cut off: "TS:Peak ratio" is listed as "Peak ratio".
        if (Private::IsTypedScalarName(name))
            names.push_back(name.substr(TYPED_SCALAR_PREFIX.size()));
    }
    return names;
}

std::uint64_t GetNumberOfFrameBoundTypedScalars(const I_Frame* frame)
{
    return GetNamesOfFrameBoundTypedScalars(frame).size();
}

bool HasTypedScalarFrameBound(const I_Buffer* buffer, const std::string& name)
{
    // The tests run left to right, so frame 0 is fetched only from a buffer that has one.
    return buffer && buffer->GetNumberOfFrames() > 0 && HasTypedScalarFrameBound(buffer->GetFrame(0), name);
}

bool HasTypedScalarFrameBound(const I_Frame* frame, const std::string& name)
{
    return Private::FindComponentExactly(frame, TYPED_SCALAR_PREFIX + name) != nullptr;
}

} // namespace BufferApi
