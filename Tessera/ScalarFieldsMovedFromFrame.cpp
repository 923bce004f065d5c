/*
 * Turns the typed scalars of one frame plane into scalar fields that own the plane's memory. The
 * names are collected first and then walked twice: one pass asks for every refusal, the next takes
 * the memory plane by plane. GetScalarFields puts a new container of the frame's size through the
 * same path as a container the caller supplies. The field class takes its values and its scale in
 * its constructor and needs nothing from the frame later.
 */
#include "Tessera/ScalarFieldsMovedFromFrame.h"

#include "Tessera/ImageDataFromBuffer.h"
#include "Tessera/PixelTypeDispatch.h"

#include "Keel/Exception.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"
#include "Trellis/LinearScale.h"

#include <utility>
#include <vector>

namespace DataObjects {

namespace {

const QString unsupportedType = QStringLiteral("Scalar field has unsupported data type");

// The names behind "TS:" of the frame's typed scalars, in component order.
std::vector<std::string> TypedScalarNames(const BufferApi::I_Frame& frame)
{
    std::vector<std::string> names;
    const unsigned int components = frame.GetNumberOfComponents();
    for (unsigned int i = 0; i < components; ++i) {
        const std::string name = frame.GetComponentName(int(i));
        // The prefix "TS:" is three characters long, so "TS:mask" yields "mask".
        if (BufferApi::Private::IsTypedScalarName(name))
            names.push_back(name.substr(3));
    }
    return names;
}

void VerifyElementType(BufferApi::E_DataType type)
{
    // The visitor does nothing: the dispatch is run only for its refusals, with the two messages
    // given.
    Private::DispatchElementType(type, QStringLiteral("RGB scalar field is not supported."), unsupportedType,
                                 [](auto) {});
}

} // namespace

void MoveScalarFieldFromFrame(ScalarFields& fields, BufferApi::I_Frame&& frame, unsigned int z)
{
    // Sizes are checked against the container, not the frame. This call also refuses null
    // components and planes, which is why the loops below dereference them without a test.
    Private::VerifyScalarFieldsMovable(frame, z, fields.GetSizeOfScalarFields());
    // The container's own refusals too (a view never retypes a present field), so that no
    // plane gives its memory up to a field that the container then turns away.
    const std::vector<std::string> names = TypedScalarNames(frame);
    for (const std::string& name : names) {
        const BufferApi::I_PlaneBase* plane = frame.GetComponentByName(Private::GetTypedScalarName(name))->GetPlane(z);
        fields.VerifyAdd(QString::fromLatin1(name), plane->GetDataType(),
                         Math::Size2T<unsigned int>(plane->GetWidth(), plane->GetHeight()));
    }
    // std::move(frame) is only a cast, so the same frame serves every turn; each constructed field
    // takes one plane's memory and leaves the other components for the turns that follow.
    for (const std::string& name : names) {
        const BufferApi::I_Component* component = frame.GetComponentByName(Private::GetTypedScalarName(name));
        std::unique_ptr<ScalarFieldVariant> field = Private::DispatchPixelType(
            component->GetDataType(), unsupportedType, [&](auto tag) -> std::unique_ptr<ScalarFieldVariant> {
                using T = typename decltype(tag)::type;
                return std::make_unique<Private::ScalarFieldMovedFromFrame<T>>(std::move(frame), name, z);
            });
        fields.Add(QString::fromLatin1(name), std::move(field));
    }
}

std::unique_ptr<ScalarFields> GetScalarFields(BufferApi::I_Frame&& frame, unsigned int z)
{
    auto fields = std::make_unique<ScalarFields>(frame.GetSizeX(), frame.GetSizeY());
    MoveScalarFieldFromFrame(*fields, std::move(frame), z);
    return fields;
}

namespace Private {

void VerifyScalarFieldsMovable(const BufferApi::I_Frame& frame, unsigned int z,
                               const Math::Size2T<unsigned int>& size)
{
    for (const std::string& name : TypedScalarNames(frame)) {
        const BufferApi::I_Component* component = frame.GetComponentByName(GetTypedScalarName(name));
        RTE_VERIFY(component, QStringLiteral("No scalar field of name '") + QString::fromLatin1(name) +
                                  QStringLiteral("' found."));
        BufferApi::I_PlaneBase* plane = component->GetPlane(z);
        // A null plane is reported as a bad index, since z reaches GetPlane without a range test
        // of its own.
        RTE_VERIFY(plane, QStringLiteral("Invalid plane index ") + QString::number(z));
        VerifyElementType(plane->GetDataType());
        RTE_VERIFY(plane->GetWidth() == size.width && plane->GetHeight() == size.height,
                   QStringLiteral("Source scalar field has wrong size."));
        // A plane whose memory was handed over earlier ends up here, so moving the same z twice is
        // refused.
        RTE_VERIFY(plane->GetData(), QStringLiteral("data-pointer is null"));
    }
}

template <class T>
ScalarFieldMovedFromFrame<T>::ScalarFieldMovedFromFrame(BufferApi::I_Frame&& frame, const std::string& name,
                                                        unsigned int z)
{
    const BufferApi::I_Component* component = frame.GetComponentByName(GetTypedScalarName(name));
    RTE_VERIFY(component, QStringLiteral("No scalar field of name '") + QString::fromLatin1(name) +
                              QStringLiteral("' found."));
    // The scale is built before the plane's memory is taken, so an exception while building it
    // leaves the plane with its data. The const_cast is there because the lookup returns a const
    // component.
    auto scale = std::make_shared<Mv::LinearScale>(const_cast<BufferApi::I_Component*>(component)->GetScale());
    this->m_data = std::make_shared<ImageData<T>>(GetImageDataFromTypedScalarT<T>(std::move(frame), name, z));
    this->m_scale = std::move(scale);
}

template <class T>
ScalarFieldMovedFromFrame<T>::~ScalarFieldMovedFromFrame() = default;

// These instantiations pair with the extern template declarations in the header; a further pixel
// type needs a line in both places.
template class ScalarFieldMovedFromFrame<unsigned char>;
template class ScalarFieldMovedFromFrame<unsigned short>;
template class ScalarFieldMovedFromFrame<int>;
template class ScalarFieldMovedFromFrame<unsigned int>;
template class ScalarFieldMovedFromFrame<float>;
template class ScalarFieldMovedFromFrame<double>;

} // namespace Private

} // namespace DataObjects
