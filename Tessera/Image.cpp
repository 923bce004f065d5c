/*
 * Builds images from pixel data, a mask strategy, scales, attributes and scalar fields, and
 * copies, moves and calculates with them. Constructors that are given no scales, attributes or
 * scalar fields end in one private constructor that creates them. Copying writes into the parts an
 * image already holds, so other holders of those parts see the new values; move assignment takes
 * parts over if the pixels are owned and copies values if they are a view. Assign finds the
 * source's pixel type at run time, then uses the same copy path. The explicit instantiations at
 * the end fix the usable pixel types.
 */
#include "Tessera/Image.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/InstantMask.h"
#include "Tessera/LazyMask.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarFields.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

#include <utility>

namespace DataObjects {

namespace {

// Makes a new scale object on each call, so separately built images do not share their preset
// scales.
std::shared_ptr<Mv::LinearScale> PresetScale(Mv::ScalePreset preset)
{
    return std::make_shared<Mv::LinearScale>(preset);
}

// The content of source into target, which stays the same object. A set shared by both
// images is left alone: emptying it first would lose what is to be copied.
void ReplaceAttributes(Attributes& target, const Attributes& source)
{
    if (&target == &source)
        return;
    target.clear();
    target.merge(source, true);
}

// Moves the content into a new shared object; the caller's object stays behind in its moved-from
// state.
template <class T>
std::shared_ptr<ImageData<T>> TakeData(ImageDataVariant&& data)
{
    return std::make_shared<ImageData<T>>(std::move(ImageDataCast<T>(data)));
}

// The data object itself as image data of T.
template <class T>
std::shared_ptr<ImageData<T>> ShareData(std::shared_ptr<ImageDataVariant> data)
{
    RTE_VERIFY(data, QStringLiteral("data-pointer is null"));
    // The typed reference is taken before data is moved from. The pointer returned below shares
    // ownership with the original one but points to the typed object, so no pixels are copied and
    // the data lives as long as either holder.
    ImageData<T>& typed = ImageDataCast<T>(*data);
    return std::shared_ptr<ImageData<T>>(std::move(data), &typed);
}

// A strategy holding the mask given, which must be of the size.
std::unique_ptr<MaskStrategy> SharedMask(std::shared_ptr<Mask> mask, const Math::Size2T<unsigned int>& size)
{
    // The null check has to come first, since the size check reads through the pointer.
    RTE_VERIFY(mask, QStringLiteral("Mask is not valid."));
    RTE_VERIFY(mask->GetWidth() == size.width && mask->GetHeight() == size.height,
               QStringLiteral("Mask has invalid size."));
    return std::make_unique<InstantMask>(std::move(mask));
}

// A mask strategy holding a copy of the mask of the strategy given, or an all-valid mask
// when that one was never made (without making it).
std::unique_ptr<MaskStrategy> CopyOfMask(const MaskStrategy& strategy, unsigned int width, unsigned int height)
{
    // Asks before touching the mask, so copying an image whose mask was never used does not create
    // one in the source.
    if (strategy.IsMaskSpawned())
        return std::make_unique<InstantMask>(Mask(strategy.ref()));
    return std::make_unique<InstantMask>(width, height, true);
}

} // namespace

// The constructor the others delegate to. The data must not be null, because the scalar fields
// take their size from it; this works in the initializer list only because m_data is declared
// before m_scalarFields. The mask strategy is stored unchecked and may be empty for a moment, as
// in the constructor from data alone.
template <class T>
Image<T>::Image(std::shared_ptr<ImageData<T>> data, std::unique_ptr<MaskStrategy> mask)
    : m_data(std::move(data))
    , m_mask(std::move(mask))
    , m_scaleX(PresetScale(Mv::ScalePreset::X))
    , m_scaleY(PresetScale(Mv::ScalePreset::Y))
    , m_scaleZ(PresetScale(Mv::ScalePreset::Z))
    , m_scaleI(PresetScale(Mv::ScalePreset::I))
    , m_attributes(std::make_shared<AttributesContainer>())
    , m_scalarFields(std::make_shared<ScalarFields>(m_data->GetSize()))
{
}

template <class T>
Image<T>::Image(const Math::Size2T<unsigned int>& size, T value, bool maskValid)
    : Image(std::make_shared<ImageData<T>>(size, value),
            std::make_unique<InstantMask>(size.width, size.height, maskValid))
{
}

template <class T>
Image<T>::Image(const Math::Size2T<unsigned int>& size, bool maskValid)
    : Image(std::make_shared<ImageData<T>>(size), std::make_unique<InstantMask>(size.width, size.height, maskValid))
{
}

template <class T>
Image<T>::Image(unsigned int width, unsigned int height, T value, bool maskValid)
    : Image(Math::Size2T<unsigned int>(width, height), value, maskValid)
{
}

template <class T>
Image<T>::Image(unsigned int width, unsigned int height, bool maskValid)
    : Image(Math::Size2T<unsigned int>(width, height), maskValid)
{
}

template <class T>
Image<T>::Image(T* data, const Math::Size2T<unsigned int>& size, bool takeOwnership, bool maskValid)
    : Image(std::make_shared<ImageData<T>>(data, size, takeOwnership),
            std::make_unique<InstantMask>(size.width, size.height, maskValid))
{
}

template <class T>
Image<T>::Image(T* data, unsigned int width, unsigned int height, bool takeOwnership, bool maskValid)
    : Image(data, Math::Size2T<unsigned int>(width, height), takeOwnership, maskValid)
{
}

// The two false arguments make both parts views, so the caller's arrays must outlive the image and
// whatever shares its data or mask.
template <class T>
Image<T>::Image(T* data, bool* mask, unsigned int width, unsigned int height)
    : Image(std::make_shared<ImageData<T>>(data, width, height, false),
            std::make_unique<InstantMask>(Mask(mask, width, height, false)))
{
}

// Checks the mask and wraps it in a strategy, then leaves the remaining checks to the constructor
// below. The mask object stays shared with the caller.
template <class T>
Image<T>::Image(T* data, const Math::Size2T<unsigned int>& size, std::shared_ptr<Mask> mask, ScalePtr scaleX,
                ScalePtr scaleY, ScalePtr scaleZ, ScalePtr scaleI, std::shared_ptr<Attributes> attributes,
                std::shared_ptr<ScalarFields> scalarFields)
    : Image(data, size, SharedMask(std::move(mask), size), std::move(scaleX), std::move(scaleY), std::move(scaleZ),
            std::move(scaleI), std::move(attributes), std::move(scalarFields))
{
}

// Does not delegate to the private constructor, as the scales, attributes and scalar fields are
// the caller's and no presets are wanted. The members are filled first and checked in the body.
// The size of the strategy's mask is not checked here, so that is up to the caller.
template <class T>
Image<T>::Image(T* data, const Math::Size2T<unsigned int>& size, std::unique_ptr<MaskStrategy> mask, ScalePtr scaleX,
                ScalePtr scaleY, ScalePtr scaleZ, ScalePtr scaleI, std::shared_ptr<Attributes> attributes,
                std::shared_ptr<ScalarFields> scalarFields)
    : m_data(std::make_shared<ImageData<T>>(data, size, false))
    , m_mask(std::move(mask))
    , m_scaleX(std::move(scaleX))
    , m_scaleY(std::move(scaleY))
    , m_scaleZ(std::move(scaleZ))
    , m_scaleI(std::move(scaleI))
    , m_attributes(std::move(attributes))
    , m_scalarFields(std::move(scalarFields))
{
    RTE_VERIFY(m_mask, QStringLiteral("Mask is not valid."));
    RTE_VERIFY(m_scaleX, QStringLiteral("ScaleX is not valid."));
    RTE_VERIFY(m_scaleY, QStringLiteral("ScaleY is not valid."));
    RTE_VERIFY(m_scaleZ, QStringLiteral("ScaleZ is not valid."));
    RTE_VERIFY(m_scaleI, QStringLiteral("ScaleI is not valid."));
    RTE_VERIFY(m_attributes, QStringLiteral("Attributes are not valid."));
    RTE_VERIFY(m_scalarFields, QStringLiteral("Scalar fields are not valid."));
    // Read only after the null check above. Width and height are compared separately, so 3 x 4
    // fields are refused for a 4 x 3 image although both have 12 elements.
    const Math::Size2T<unsigned int> fieldSize = m_scalarFields->GetSizeOfScalarFields();
    RTE_VERIFY(fieldSize.width == size.width && fieldSize.height == size.height,
               QStringLiteral("Sizes of scalar fields is different to image size."));
}

template <class T>
Image<T>::Image(ImageData<T>&& data, Mask&& mask)
    : Image(std::make_shared<ImageData<T>>(std::move(data)), std::make_unique<InstantMask>(std::move(mask)))
{
}

template <class T>
Image<T>::Image(ImageDataVariant&& data, Mask&& mask) : Image(std::move(ImageDataCast<T>(data)), std::move(mask))
{
}

// Starts without a mask because the size is read from the data once it has been taken over.
// Reading it from the argument in the same call would depend on the order in which the arguments
// are evaluated.
template <class T>
Image<T>::Image(ImageDataVariant&& data) : Image(TakeData<T>(std::move(data)), std::unique_ptr<MaskStrategy>())
{
    m_mask = std::make_unique<InstantMask>(GetWidth(), GetHeight(), true);
}

template <class T>
Image<T>::Image(ImageDataVariant&& data, std::unique_ptr<MaskStrategy> mask)
    : Image(TakeData<T>(std::move(data)), std::move(mask))
{
}

template <class T>
Image<T>::Image(const ImageDataVariant& data, const Mask& mask)
    : Image(std::make_shared<ImageData<T>>(data, true), std::make_unique<InstantMask>(Mask(mask)))
{
}

template <class T>
Image<T>::Image(std::shared_ptr<ImageDataVariant> data, std::shared_ptr<Mask> mask)
    : Image(ShareData<T>(std::move(data)), std::make_unique<InstantMask>(std::move(mask)))
{
}

template <class T>
Image<T>::Image(std::unique_ptr<RTE::MemoryBlock> block, std::unique_ptr<MaskStrategy> mask, unsigned int width,
                unsigned int height)
    : Image(std::make_shared<ImageData<T>>(std::move(block), width, height), std::move(mask))
{
}

// Allocates parts of the same size and lets CopyFrom fill them. With a lazy mask to start from, a
// source whose mask was never made leads to a copy whose mask is not made either.
template <class T>
Image<T>::Image(const Image& other)
    : Image(std::make_shared<ImageData<T>>(other.GetSize()),
            std::make_unique<LazyMask>(other.GetWidth(), other.GetHeight(), true))
{
    CopyFrom(other);
}

// Only pointers change hands, so parts shared with other holders remain the same objects.
// Afterwards the accessors of other would dereference null.
template <class T>
Image<T>::Image(Image&& other) noexcept
    : ImageVariant(other)
    , m_data(std::move(other.m_data))
    , m_mask(std::move(other.m_mask))
    , m_scaleX(std::move(other.m_scaleX))
    , m_scaleY(std::move(other.m_scaleY))
    , m_scaleZ(std::move(other.m_scaleZ))
    , m_scaleI(std::move(other.m_scaleI))
    , m_attributes(std::move(other.m_attributes))
    , m_scalarFields(std::move(other.m_scalarFields))
{
}

// The mask starts all valid if the source's is not wanted; otherwise CopyMaskFrom overwrites it
// completely, with all valid if the source never made one. Scales, attributes and scalar fields
// are copied whatever the two flags say.
template <class T>
template <class S>
Image<T>::Image(const Image<S>& source, bool copyData, bool copyMask)
    : Image(std::make_shared<ImageData<T>>(source.GetSize()),
            std::make_unique<InstantMask>(source.GetWidth(), source.GetHeight(), !copyMask))
{
    if (copyData)
        m_data->CopyFrom(*source.m_data);
    if (copyMask)
        CopyMaskFrom(source);
    CopyScalesFrom(source);
    m_attributes->merge(*source.m_attributes, true);
    m_scalarFields->DeepCopyFrom(*source.m_scalarFields);
}

template <class T>
Image<T>::~Image() = default;

// Keeps the parts this image holds and writes into them, so the sizes must agree. Self-assignment
// is caught in CopyFrom.
template <class T>
Image<T>& Image<T>::operator=(const Image& other)
{
    CopyFrom(other);
    return *this;
}

template <class T>
Image<T>& Image<T>::operator=(Image&& other)
{
    MoveFrom(std::move(other));
    return *this;
}

template <class T>
Image<T>& Image<T>::operator=(T value)
{
    m_data->Fill(value);
    return *this;
}

template <class T>
template <class S>
void Image<T>::CopyFrom(const Image<S>& source)
{
    // Image<S> and Image<T> are unrelated types when S differs from T, so the addresses are
    // compared through the common base.
    if (static_cast<const ImageVariant*>(&source) == this)
        return;
    // The pixels first: a size mismatch fails here, before anything changed.
    m_data->CopyFrom(*source.m_data);
    CopyMaskFrom(source);
    CopyScalesFrom(source);
    ReplaceAttributes(*m_attributes, *source.m_attributes);
    m_scalarFields->DeepCopyFrom(*source.m_scalarFields);
}

// Turns the run-time pixel type into the compile-time type S that CopyFrom needs. The cast is
// still checked, since the reported type alone does not prove that other is an Image<S>.
template <class T>
void Image<T>::Assign(const ImageVariant& other)
{
    Private::DispatchPixelType(other.GetDataType(), QStringLiteral("Unsupported image type"), [&](auto type) {
        using S = typename decltype(type)::type;
        const auto* source = dynamic_cast<const Image<S>*>(&other);
        RTE_VERIFY(source, QStringLiteral("bad image cast"));
        CopyFrom(*source);
    });
}

// Three cases: a mask that exists is copied; if neither side has made one and this strategy is
// lazy, it stays unmade; otherwise the existing mask is filled with valid, because a mask never
// made means all valid.
template <class T>
void Image<T>::CopyMaskFrom(const ImageVariant& source)
{
    if (source.IsMaskSpawned()) {
        m_mask->ref() = source.GetMask();
    } else if (auto* lazy = dynamic_cast<LazyMask*>(m_mask.get()); lazy && !lazy->IsMaskSpawned()) {
        lazy->initializeLater();
    } else {
        m_mask->ref().Fill(true);
    }
}

// Sets the values of the scale objects already held, so anyone sharing them sees the change.
template <class T>
void Image<T>::CopyScalesFrom(const ImageVariant& source)
{
    m_scaleX->set(source.GetScaleX());
    m_scaleY->set(source.GetScaleY());
    m_scaleZ->set(source.GetScaleZ());
    m_scaleI->set(source.GetScaleI());
}

template <class T>
void Image<T>::MoveFrom(Image&& other)
{
    if (this == &other)
        return;
    // Remembered before m_data is replaced, because the data taken over may itself be a view and
    // the mask step below needs the answer for the old pixels.
    const bool ownsPixels = m_data->HasOwnerShip();
    if (ownsPixels) {
        m_data = std::move(other.m_data);
        m_scaleX = std::move(other.m_scaleX);
        m_scaleY = other.m_scaleY;
        m_scaleZ = other.m_scaleZ;
        m_scaleI = std::move(other.m_scaleI);
        m_attributes = std::move(other.m_attributes);
        m_scalarFields = std::move(other.m_scalarFields);
    } else {
        // Copies into the memory shown, so the sizes must agree. It comes first so that a mismatch
        // fails before scales or attributes change. Here other keeps its pixels.
        m_data->CopyFrom(*other.m_data);
        CopyScalesFrom(other);
        ReplaceAttributes(*m_attributes, *other.m_attributes);
        *m_scalarFields = *other.m_scalarFields;
    }
    Mask& mask = m_mask->ref();
    if (mask.HasOwnerShip()) {
        // The old mask strategy goes to other. If a 4 x 3 image takes over 8 x 8 pixels, it also
        // gets the 8 x 8 mask, and other is left with the 4 x 3 one.
        std::swap(m_mask, other.m_mask);
    } else if (!ownsPixels || (mask.GetWidth() == GetWidth() && mask.GetHeight() == GetHeight())) {
        // The viewed mask keeps showing its memory and receives the other's values.
        CopyMaskFrom(other);
    } else {
        // A viewed mask of another size than the pixels taken over is left as it is, never
        // written past its end: the image gets a mask of its own.
        m_mask = CopyOfMask(*other.m_mask, GetWidth(), GetHeight());
    }
}

template <class T>
std::unique_ptr<ImageVariant> Image<T>::CreateCopy() const
{
    // Uses new because std::make_unique cannot reach the private constructor. The copy gets an
    // instant mask even if this image's strategy is lazy.
    std::unique_ptr<Image> copy(
        new Image(std::make_shared<ImageData<T>>(*m_data), CopyOfMask(*m_mask, GetWidth(), GetHeight())));
    copy->CopyScalesFrom(*this);
    // Replaces the empty set and the empty scalar fields the constructor has just made; nothing
    // else holds them yet.
    copy->m_attributes = std::make_shared<AttributesContainer>(*m_attributes);
    copy->m_scalarFields = std::make_shared<ScalarFields>(*m_scalarFields);
    return copy;
}

template <class T>
const Mask& Image<T>::GetMask() const
{
    // A unique_ptr does not pass constness on to what it points to, so as_const is needed to
    // select the const ref().
    return std::as_const(*m_mask).ref();
}

template <class T>
Mask& Image<T>::GetMask()
{
    return m_mask->ref();
}

template <class T>
std::shared_ptr<const Mask> Image<T>::GetMaskSPtr() const
{
    return m_mask->sptr();
}

template <class T>
std::shared_ptr<Mask> Image<T>::GetMaskSPtr()
{
    return m_mask->sptr();
}

template <class T>
bool Image<T>::IsMaskSpawned() const
{
    return m_mask->IsMaskSpawned();
}

// The strategy is stored without a check. It must not be empty, since the mask accessors
// dereference it, and its mask must fit the image size.
template <class T>
void Image<T>::ReplaceMaskStrategy(std::unique_ptr<MaskStrategy> strategy)
{
    m_mask = std::move(strategy);
}

template <class T>
bool Image<T>::IsMaskValid(unsigned int x, unsigned int y) const
{
    return GetMask().IsValid(x, y);
}

template <class T>
void Image<T>::SetMaskValid(unsigned int x, unsigned int y, bool valid)
{
    GetMask().SetValid(x, y, valid);
}

// Assign relies on this value to choose the type it casts to.
template <class T>
E_DataType Image<T>::GetDataType() const
{
    return PixelTypeOf<T>();
}

// Changes the scale object in place, visible to its other holders. To hold a different object, use
// SetSharedScales.
template <class T>
void Image<T>::SetScaleX(const Mv::LinearScale& scale)
{
    m_scaleX->set(scale);
}

template <class T>
void Image<T>::SetScaleY(const Mv::LinearScale& scale)
{
    m_scaleY->set(scale);
}

template <class T>
void Image<T>::SetScaleZ(const Mv::LinearScale& scale)
{
    m_scaleZ->set(scale);
}

template <class T>
void Image<T>::SetScaleI(const Mv::LinearScale& scale)
{
    m_scaleI->set(scale);
}

// Swaps the objects, not their values: earlier holders keep the old scales unchanged. None may be
// null, because the scale getters dereference them.
template <class T>
void Image<T>::SetSharedScales(ScalePtr scaleX, ScalePtr scaleY, ScalePtr scaleZ, ScalePtr scaleI)
{
    m_scaleX = std::move(scaleX);
    m_scaleY = std::move(scaleY);
    m_scaleZ = std::move(scaleZ);
    m_scaleI = std::move(scaleI);
}

// Replaces the content but keeps the set object, so holders of the shared pointer see the new
// attributes. Passing the image's own set changes nothing.
template <class T>
void Image<T>::SetAttributes(const Attributes& attributes)
{
    ReplaceAttributes(*m_attributes, attributes);
}

// Exchanges only the pointers, so references obtained earlier from GetAttributes still refer to
// the old set, now the caller's. The pointer passed in must not be null.
template <class T>
void Image<T>::SwapAttributes(std::shared_ptr<Attributes>& attributes)
{
    m_attributes.swap(attributes);
}

// Works on the pixel data in place, so images sharing that data change too. The same holds for the
// three operators that follow.
template <class T>
Image<T>& Image<T>::operator*=(double x)
{
    *m_data *= x;
    return *this;
}

template <class T>
Image<T>& Image<T>::operator+=(double x)
{
    *m_data += x;
    return *this;
}

template <class T>
Image<T>& Image<T>::operator-=(double x)
{
    *m_data -= x;
    return *this;
}

template <class T>
Image<T>& Image<T>::operator/=(double x)
{
    *m_data /= x;
    return *this;
}

// Calculates on a deep copy, which leaves this image untouched and carries mask, scales,
// attributes and scalar fields into the result. The pixel type stays T. The next three operators
// work the same way.
template <class T>
Image<T> Image<T>::operator*(double x) const
{
    Image result(*this);
    result *= x;
    return result;
}

template <class T>
Image<T> Image<T>::operator+(double x) const
{
    Image result(*this);
    result += x;
    return result;
}

template <class T>
Image<T> Image<T>::operator-(double x) const
{
    Image result(*this);
    result -= x;
    return result;
}

template <class T>
Image<T> Image<T>::operator/(double x) const
{
    Image result(*this);
    result /= x;
    return result;
}

template <class T>
Image<T> Image<T>::operator/(const Image& divisor) const
{
    Image result(*this);
    *result.m_data /= *divisor.m_data;
    // The division above ignores the masks, so a quotient exists at invalid positions too; it is
    // marked invalid here. The mask changed belongs to the copy, so neither operand is affected.
    result.GetMask() &= divisor.GetMask();
    return result;
}

// Instantiating the class does not instantiate its member templates, so CopyFrom and the
// converting constructor are named for each pair of target T and source S.
#define BRINDLE_IMAGE_COPY_FROM(T, S)                                               \
    template void Image<T>::CopyFrom<S>(const Image<S>&);                           \
    template Image<T>::Image(const Image<S>&, bool, bool);

// Six source types for each of six targets make 36 pairs. A new pixel type needs a line here and
// in the list below, plus its extern declaration in the header; a pair left out would fail at link
// time when used from another source file.
#define BRINDLE_IMAGE(T)                                                            \
    template class Image<T>;                                                        \
    BRINDLE_IMAGE_COPY_FROM(T, unsigned char)                                       \
    BRINDLE_IMAGE_COPY_FROM(T, unsigned short)                                      \
    BRINDLE_IMAGE_COPY_FROM(T, int)                                                 \
    BRINDLE_IMAGE_COPY_FROM(T, unsigned int)                                        \
    BRINDLE_IMAGE_COPY_FROM(T, float)                                               \
    BRINDLE_IMAGE_COPY_FROM(T, double)

BRINDLE_IMAGE(unsigned char)
BRINDLE_IMAGE(unsigned short)
BRINDLE_IMAGE(int)
BRINDLE_IMAGE(unsigned int)
BRINDLE_IMAGE(float)
BRINDLE_IMAGE(double)

#undef BRINDLE_IMAGE
#undef BRINDLE_IMAGE_COPY_FROM

} // namespace DataObjects
