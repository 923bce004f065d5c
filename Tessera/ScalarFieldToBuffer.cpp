/*
 * Copies a scalar field into one plane of a frame's typed scalar, creating or replacing the
 * component when needed. The untyped entry point resolves the pixel type and forwards to the typed
 * one. That one first predicts the plane count and plane size the component will have and checks
 * the field against them, then touches the frame, and finally writes values and scale through
 * freshly fetched pointers.
 */
#include "Tessera/ScalarFieldToBuffer.h"

#include "Tessera/ImageDataFromBuffer.h"
#include "Tessera/LinearScaleFromBufferScale.h"
#include "Tessera/PixelTypeDispatch.h"

#include "Keel/Exception.h"
#include "Stratum/C_TypedScalarFrame.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"

#include <algorithm>

namespace DataObjects {

void CopyScalarFieldToFrameTypedScalar(const ScalarFieldVariant& field, BufferApi::I_Frame& frame,
                                       const std::string& name, unsigned int z)
{
    Private::DispatchPixelType(field.GetDataType(), QStringLiteral("Unsupported scalar field type"), [&](auto tag) {
        using T = typename decltype(tag)::type;
        CopyScalarFieldToFrameTypedScalarT<T>(CastScalarFieldTo<T>(field), frame, name, z);
    });
}

template <class T>
void CopyScalarFieldToFrameTypedScalarT(const ScalarField<T>& field, BufferApi::I_Frame& frame,
                                        const std::string& name, unsigned int z)
{
    constexpr BufferApi::E_DataType type = BufferApi::GetDataType<T>();
    const std::string componentName = Private::GetTypedScalarName(name);
    // What the component will be once it exists with the type, checked before it is
    // made or replaced: replacing removes every plane, which only a one-plane frame allows.
    const BufferApi::I_Component* existing = BufferApi::Private::FindComponentExactly(&frame, componentName);
    // A component is kept only when its element type equals T. A float scalar receiving an
    // unsigned short field is therefore replaced, which passes with one plane and is refused with
    // three.
    const bool kept = existing && existing->GetDataType() == type;
    if (existing && !kept)
        RTE_VERIFY(frame.GetSizeZ() == 1,
                   QStringLiteral("Removing scalar fields of multi-plane-frames is not supported."));
    // A kept component counts its own planes, a new one gets the frame's. Without a component in a
    // frame of two planes, z = 1 passes and z = 2 is refused.
    const unsigned int planes = kept ? existing->GetNumberOfPlanes() : frame.GetSizeZ();
    RTE_VERIFY(z < planes, QStringLiteral("Invalid plane index ") + QString::number(z));
    BufferApi::I_PlaneBase* keptPlane = kept ? existing->GetPlane(z) : nullptr;
    const unsigned int width = keptPlane ? keptPlane->GetWidth() : frame.GetSizeX();
    const unsigned int height = keptPlane ? keptPlane->GetHeight() : frame.GetSizeY();
    // The copy below writes as many values as the field holds, so this equality is what keeps it
    // inside the plane.
    RTE_VERIFY(field.GetWidth() == width && field.GetHeight() == height,
               QStringLiteral("Size of TS and plane must be equal."));
    RTE_VERIFY(!keptPlane || keptPlane->GetData(),
               QStringLiteral("data-pointer is null"));

    BufferApi::CreateTypedScalarInFrame(&frame, name, type);
    // Component and plane are looked up again, because the pointers taken for the checks do not
    // belong to the component when it was just made or replaced.
    BufferApi::I_Component* component = BufferApi::C_TypedScalarFrame(&frame, name).GetComponent(0);
    BufferApi::I_PlaneBase* plane = component->GetPlane(z);
    std::copy(field.begin(), field.end(), static_cast<T*>(plane->GetData()));
    *Private::GetScaleOnComponent(component) = field.GetScaleI();
}

// The template body lives in this source file, so each pixel type other files use must be
// instantiated here.
#define BRINDLE_SCALAR_FIELD_TO_FRAME(T)                                                                        \
    template void CopyScalarFieldToFrameTypedScalarT<T>(const ScalarField<T>&, BufferApi::I_Frame&,             \
                                                        const std::string&, unsigned int);

BRINDLE_SCALAR_FIELD_TO_FRAME(unsigned char)
BRINDLE_SCALAR_FIELD_TO_FRAME(unsigned short)
BRINDLE_SCALAR_FIELD_TO_FRAME(int)
BRINDLE_SCALAR_FIELD_TO_FRAME(unsigned int)
BRINDLE_SCALAR_FIELD_TO_FRAME(float)
BRINDLE_SCALAR_FIELD_TO_FRAME(double)

#undef BRINDLE_SCALAR_FIELD_TO_FRAME

} // namespace DataObjects
