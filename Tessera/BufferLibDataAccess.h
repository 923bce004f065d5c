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
