/*
 * Holds typed pixel data with an intensity scale and moves values between fields whose pixel type
 * is known only at run time. Code that has a ScalarFieldVariant compares its data type with T,
 * then either casts to the typed field or converts the values into a new one. Data and scale sit
 * behind shared pointers, so it matters whether an operation writes into the existing objects or
 * replaces the pointers: the first is seen by everyone who shares them, the second is not. A field
 * that has been moved from holds null pointers and must be given data again before it is read.
 */
#include "Tessera/ScalarField.h"

#include "Tessera/ConvertValues.h"
#include "Tessera/PixelTypeDispatch.h"

#include "Keel/Exception.h"

#include <ostream>
#include <type_traits>
#include <utility>

namespace DataObjects {

namespace {

const QString unsupportedType = QStringLiteral("Unsupported scalar field type");

} // namespace

template <class T>
ScalarField<T>::ScalarField() = default;

// Both pointers are taken over, so no pixel is copied and earlier sharers of the data keep seeing
// the same object. The base part is default constructed, unlike in the copy constructor.
template <class T>
ScalarField<T>::ScalarField(ScalarField&& other) noexcept
    : m_data(std::move(other.m_data))
    , m_scale(std::move(other.m_scale))
{
}

template <class T>
ScalarField<T>::ScalarField(ImageData<T>&& data, const Mv::LinearScale& scale)
    : m_data(std::make_shared<ImageData<T>>(std::move(data)))
    , m_scale(std::make_shared<Mv::LinearScale>(scale))
{
}

// The shared pointer adopts the object itself, so the pixels stay where they are; the scale is
// copied all the same.
template <class T>
ScalarField<T>::ScalarField(std::unique_ptr<ImageData<T>>&& data, const Mv::LinearScale& scale)
    : m_data(std::move(data))
    , m_scale(std::make_shared<Mv::LinearScale>(scale))
{
}

// Both objects of the source are dereferenced, so it must still have its data and scale; a
// moved-from field cannot be copied.
template <class T>
ScalarField<T>::ScalarField(const ScalarField& other)
    : ScalarFieldVariant(other)
    , m_data(std::make_shared<ImageData<T>>(*other.m_data))
    , m_scale(std::make_shared<Mv::LinearScale>(*other.m_scale))
{
}

template <class T>
ScalarField<T>::ScalarField(const ImageData<T>& data, const Mv::LinearScale& scale)
    : m_data(std::make_shared<ImageData<T>>(data))
    , m_scale(std::make_shared<Mv::LinearScale>(scale))
{
}

template <class T>
ScalarField<T>::ScalarField(const Math::Size2T<unsigned int>& size, const Mv::LinearScale& scale)
    : m_data(std::make_shared<ImageData<T>>(size))
    , m_scale(std::make_shared<Mv::LinearScale>(scale))
{
}

template <class T>
ScalarField<T>::ScalarField(unsigned int width, unsigned int height, const Mv::LinearScale& scale)
    : ScalarField(Math::Size2T<unsigned int>(width, height), scale)
{
}

template <class T>
ScalarField<T>::ScalarField(unsigned int width, unsigned int height, T* data, bool takeOwnership,
                            const Mv::LinearScale& scale)
    : m_data(std::make_shared<ImageData<T>>(data, width, height, takeOwnership))
    , m_scale(std::make_shared<Mv::LinearScale>(scale))
{
}

template <class T>
ScalarField<T>::~ScalarField() = default;

template <class T>
ScalarField<T>& ScalarField<T>::operator=(const ScalarField& other)
{
    if (this == &other)
        return *this;
    // The values first: their size check leaves the scale alone when it fails.
    *m_data = *other.m_data;
    // Writes into the existing scale object instead of replacing the pointer, so whoever shares
    // this scale sees the new values.
    m_scale->set(*other.m_scale);
    return *this;
}

template <class T>
ScalarField<T>& ScalarField<T>::operator=(ScalarField&& other) noexcept
{
    if (this == &other)
        return *this;
    // With an owning target, m_data keeps pointing to the same object and only its content
    // changes, so earlier results of ShareData follow along. A view must not have its foreign
    // memory overwritten, so it switches pointers instead. The test of m_data also lets a
    // moved-from field be filled again.
    if (m_data && m_data->HasOwnerShip() && other.m_data)
        *m_data = std::move(*other.m_data); // an owning target never allocates here
    else
        m_data = other.m_data;
    m_scale = other.m_scale;
    return *this;
}

template <class T>
void ScalarField<T>::SetScaleI(const Mv::LinearScale& scale)
{
    m_scale->set(scale);
}

template <class T>
std::unique_ptr<ScalarFieldVariant> ScalarField<T>::CreateCopy() const
{
    return std::make_unique<ScalarField<T>>(*this);
}

template <class T>
std::unique_ptr<ScalarFieldVariant> ScalarField<T>::MoveFrom()
{
    // Only the field object is new; the pixels and the scale pass to it, and this field is left
    // with null pointers.
    return std::make_unique<ScalarField<T>>(std::move(*this));
}

template <class T>
void ScalarField<T>::DeepCopyFrom(const ScalarFieldVariant& source)
{
    *this = CastScalarFieldTo<T>(source);
}

template <class T>
void ScalarField<T>::InitializeWithZeros()
{
    m_data->Fill(T(0));
}

template <class T>
E_DataType ScalarField<T>::GetDataType() const
{
    return PixelTypeOf<T>();
}

template <class T>
bool ScalarField<T>::HasSameType(const ScalarFieldVariant& other) const
{
    return other.GetDataType() == GetDataType();
}

template <class T>
void ScalarField<T>::Assign(const ScalarFieldVariant& source)
{
    // The qualified name is needed because the member hides the free function of the same name.
    // That function comes back through DeepCopyFrom, which must therefore not call Assign.
    DataObjects::Assign(source, *this);
}

template <class T>
void ScalarField<T>::SetData(const ImageData<T>& data)
{
    // Width and height are compared one by one: 4 x 3 data is refused by a 3 x 4 field although
    // both have 12 pixels.
    RTE_VERIFY(data.GetWidth() == m_data->GetWidth() && data.GetHeight() == m_data->GetHeight(),
               QStringLiteral("Image data has different size than scalar field."));
    // Copies into the existing data object, so the pointers given out by ShareData stay current.
    m_data->CopyFrom(data);
}

template <class T>
bool IsScalarFieldOfType(const ScalarFieldVariant& field)
{
    return field.GetDataType() == PixelTypeOf<T>();
}

template <class T>
ScalarField<T>& CastScalarFieldTo(ScalarFieldVariant& field)
{
    // The data type is compared first, and the dynamic cast then confirms the class. A failure of
    // either gives a null pointer, which the next check reports.
    auto* typed = IsScalarFieldOfType<T>(field) ? dynamic_cast<ScalarField<T>*>(&field) : nullptr;
    RTE_VERIFY(typed, QStringLiteral("bad scalar field cast"));
    return *typed;
}

template <class T>
const ScalarField<T>& CastScalarFieldTo(const ScalarFieldVariant& field)
{
    // The cast away from const only lets both overloads share one check; nothing is written, and
    // the result is const again.
    return CastScalarFieldTo<T>(const_cast<ScalarFieldVariant&>(field));
}

template <class T>
ScalarField<T>&& CastScalarFieldTo(ScalarFieldVariant&& field)
{
    // Inside the function the named parameter is an lvalue, so this picks the overload for plain
    // references and does not call itself. Nothing is moved yet; that happens when the caller
    // constructs or assigns from the result.
    return std::move(CastScalarFieldTo<T>(field));
}

template <class T>
std::shared_ptr<ScalarField<T>> CastScalarFieldTo(const std::shared_ptr<ScalarFieldVariant>& field)
{
    // Unlike the reference overloads, a null pointer or another pixel type is an ordinary answer
    // here and gives an empty pointer.
    if (!field || !IsScalarFieldOfType<T>(*field))
        return nullptr;
    return std::dynamic_pointer_cast<ScalarField<T>>(field);
}

template <class T>
std::shared_ptr<const ScalarField<T>> CastScalarFieldTo(const std::shared_ptr<const ScalarFieldVariant>& field)
{
    if (!field || !IsScalarFieldOfType<T>(*field))
        return nullptr;
    return std::dynamic_pointer_cast<const ScalarField<T>>(field);
}

template <class T>
ScalarField<T> CreateScalarFieldCopyOfType(const ScalarFieldVariant& source)
{
    // The source type S is found at run time, while T is fixed by the caller. The return type is
    // spelled out so that the lambda yields a ScalarField<T> for whichever S is chosen.
    return Private::DispatchPixelType(source.GetDataType(), unsupportedType, [&](auto type) -> ScalarField<T> {
        using S = typename decltype(type)::type;
        const ScalarField<S>& typed = CastScalarFieldTo<S>(source);
        if constexpr (std::is_same_v<S, T>) {
            return ScalarField<T>(typed);
        } else {
            // The new field starts with unset values, and the conversion then fills size() of
            // them, which is the whole field because both have the same size.
            ScalarField<T> copy(typed.GetSize(), typed.GetScaleI());
            Private::convertValues(typed.GetDataT().GetRawPointer(), copy.GetDataT().GetRawPointer(), typed.size());
            return copy;
        }
    });
}

template <class T>
ScalarField<T> CastOrCreateScalarFieldCopyOfType(ScalarFieldVariant&& source)
{
    if (IsScalarFieldOfType<T>(source))
        return ScalarField<T>(CastScalarFieldTo<T>(std::move(source)));
    // The named parameter is an lvalue here, so the source is read as const and keeps its data.
    return CreateScalarFieldCopyOfType<T>(source);
}

template <class T>
std::shared_ptr<const ScalarField<T>> CastOrCreateScalarFieldCopyOfType(
    const std::shared_ptr<const ScalarFieldVariant>& source)
{
    RTE_VERIFY(source, QStringLiteral("Scalar field is null"));
    if (auto same = CastScalarFieldTo<T>(source))
        return same;
    // The result owns new memory and does not follow later changes of the source, whereas the
    // shared result above does.
    return std::make_shared<ScalarField<T>>(CreateScalarFieldCopyOfType<T>(*source));
}

void Assign(const ScalarFieldVariant& source, ScalarFieldVariant& destination)
{
    // The callbacks do nothing: the dispatches serve to check both pixel types before destination
    // is written. That the two types agree is checked later, by the cast in DeepCopyFrom.
    Private::DispatchPixelType(source.GetDataType(), unsupportedType, [](auto) {});
    Private::DispatchPixelType(destination.GetDataType(), unsupportedType, [](auto) {});
    destination.DeepCopyFrom(source);
}

std::ostream& operator<<(std::ostream& stream, E_DataType type)
{
    switch (type) {
    case DT_BYTE:
        return stream << "DT_BYTE";
    case DT_DOUBLE:
        return stream << "DT_DOUBLE";
    case DT_FLOAT:
        return stream << "DT_FLOAT";
    case DT_INT32:
        return stream << "DT_INT32";
    case DT_UINT32:
        return stream << "DT_UINT32";
    case DT_WORD:
        return stream << "DT_WORD";
    }
    return stream;
}

// The templates are defined in this source file, so other translation units can link only against
// the types instantiated below. A further pixel type needs a line here and an extern declaration
// in the header.
#define BRINDLE_SCALAR_FIELD(T)                                                                              \
    template class ScalarField<T>;                                                                          \
    template bool IsScalarFieldOfType<T>(const ScalarFieldVariant&);                                        \
    template ScalarField<T>& CastScalarFieldTo<T>(ScalarFieldVariant&);                                     \
    template const ScalarField<T>& CastScalarFieldTo<T>(const ScalarFieldVariant&);                         \
    template ScalarField<T>&& CastScalarFieldTo<T>(ScalarFieldVariant&&);                                   \
    template std::shared_ptr<ScalarField<T>> CastScalarFieldTo<T>(const std::shared_ptr<ScalarFieldVariant>&); \
    template std::shared_ptr<const ScalarField<T>> CastScalarFieldTo<T>(                                    \
        const std::shared_ptr<const ScalarFieldVariant>&);                                                  \
    template ScalarField<T> CreateScalarFieldCopyOfType<T>(const ScalarFieldVariant&);                      \
    template ScalarField<T> CastOrCreateScalarFieldCopyOfType<T>(ScalarFieldVariant&&);                     \
    template std::shared_ptr<const ScalarField<T>> CastOrCreateScalarFieldCopyOfType<T>(                    \
        const std::shared_ptr<const ScalarFieldVariant>&);

BRINDLE_SCALAR_FIELD(unsigned char)
BRINDLE_SCALAR_FIELD(unsigned short)
BRINDLE_SCALAR_FIELD(int)
BRINDLE_SCALAR_FIELD(unsigned int)
BRINDLE_SCALAR_FIELD(float)
BRINDLE_SCALAR_FIELD(double)

#undef BRINDLE_SCALAR_FIELD

} // namespace DataObjects
