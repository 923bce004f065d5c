#pragma once

#include "Keel/Exception.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

namespace DataObjects::Private {

// The element array of plane z of the image frame's "PIXEL" component, which must hold T.
template <class T>
T* GetPixelDataT(BufferApi::I_FrameImage& frame, unsigned int z)
{
    const BufferApi::I_Component* pixels = frame.GetComponentByName(BufferApi::I_FrameImage::COMPONENT_PIXEL);
    BufferApi::I_PlaneBase* plane = pixels ? pixels->GetPlane(z) : nullptr;
    RTE_VERIFY(plane, QStringLiteral("Z-Plane for given frame not valid"));
    RTE_VERIFY(BufferApi::IsOfType<T>(*plane), QStringLiteral("Pixel-plane of given frame has not the required type"));
    return static_cast<T*>(plane->GetData());
}

} // namespace DataObjects::Private

namespace DataObjects {

// The elements of plane z of the component as T; null for a null component. A missing
// plane and one of another element type are refused.
template <class T>
T* GetComponentPlaneData(const BufferApi::I_Component* component, unsigned int z)
{
    if (component == nullptr)
        return nullptr;
    BufferApi::I_PlaneBase* plane = component->GetPlane(z);
    RTE_VERIFY(plane != nullptr, QStringLiteral("Plane for given frame not valid"));
    RTE_VERIFY(BufferApi::IsOfType<T>(*plane), QStringLiteral("Plane for given frame has not the required type"));
    return static_cast<T*>(plane->GetData());
}

} // namespace DataObjects
