/*
 * Builds scalar fields that work directly on a frame's typed scalar memory. A caller can test for
 * the name first; the lookup then checks the component and the plane, picks the pixel type from
 * the component's element type and constructs the matching view, whose constructor fetches data
 * and scale from the frame by name. Test, lookup and view translate the name with the same helper,
 * so they address the same component.
 */
#include "Tessera/ScalarFieldFromFrame.h"

#include "Tessera/ImageDataFromBuffer.h"
#include "Tessera/LinearScaleFromBufferScale.h"
#include "Tessera/PixelTypeDispatch.h"

#include "Keel/Exception.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_Frame.h"

namespace DataObjects {

bool ContainsScalarField(const BufferApi::I_Frame& frame, const std::string& name)
{
    // The frame answers -1 when it has no component of the translated name.
    return frame.GetComponentIndex(Private::GetTypedScalarName(name)) != -1;
}

std::unique_ptr<ScalarFieldVariant> GetScalarField(BufferApi::I_Frame& frame, const std::string& name,
                                                   unsigned int z)
{
    const QString quoted = QStringLiteral("No scalar field of name '") + QString::fromLatin1(name) + QLatin1Char('\'');
    const BufferApi::I_Component* component = frame.GetComponentByName(Private::GetTypedScalarName(name));
    // Component and plane are checked separately, so the error tells a missing name from a missing
    // plane.
    RTE_VERIFY(component, quoted + QStringLiteral(" found."));
    const BufferApi::I_PlaneBase* plane = component->GetPlane(z);
    RTE_VERIFY(plane, quoted + QStringLiteral(" found for given plane."));
    // The element type is known only at run time; the dispatch turns it into T, and an RGB or
    // otherwise unsupported type ends in one of the two messages.
    return Private::DispatchElementType(component->GetDataType(), QStringLiteral("RGB scalar field is not supported."),
                                        QStringLiteral("Scalar field has unsupported data type"),
                                        [&](auto tag) -> std::unique_ptr<ScalarFieldVariant> {
                                            using T = typename decltype(tag)::type;
                                            return std::make_unique<Private::ScalarFieldOnFrame<T>>(frame, name, z);
                                        });
}

namespace Private {

template <class T>
ScalarFieldOnFrame<T>::ScalarFieldOnFrame(BufferApi::I_Frame& frame, const std::string& name, unsigned int z)
{
    // T must be the component's element type, which the lookup above ensures by dispatching on it.
    this->m_data = std::make_shared<ImageData<T>>(GetImageDataFromTypedScalarT<T>(frame, name, z));
    this->m_scale = GetScaleOnComponent(frame.GetComponentByName(GetTypedScalarName(name)));
}

template <class T>
ScalarFieldOnFrame<T>::~ScalarFieldOnFrame() = default;

template class ScalarFieldOnFrame<unsigned char>;
template class ScalarFieldOnFrame<unsigned short>;
template class ScalarFieldOnFrame<int>;
template class ScalarFieldOnFrame<unsigned int>;
template class ScalarFieldOnFrame<float>;
template class ScalarFieldOnFrame<double>;

} // namespace Private

} // namespace DataObjects
