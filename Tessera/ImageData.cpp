/*
 * Implements typed pixel arrays: their storage, conversion between the six pixel types, and
 * arithmetic. m_ownership, m_data and m_block together tell the storage mode: the flag is set for
 * an own array, and clear for a view or for memory of a held block. Destructor, move and release
 * decide by them what to free, so they must change together. Untyped sources go through
 * DispatchPixelType to CopyFrom; the operators go through Arithmetic or Quotient, which work in
 * place on m_data.
 */
#include "Tessera/ImageData.h"

#include "Tessera/ConvertValues.h"
#include "Tessera/ElementMemory.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/PixelValueRule.h"

#include "Keel/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

namespace DataObjects {

namespace {

const QString unsupportedType = QStringLiteral("Unsupported image data type");

// Used as a template argument, so the operation is chosen at compile time and the pixel loops
// carry no branch for it.
enum class Operation
{
    Multiply,
    Add,
    Subtract,
    Divide
};

// Division by zero divides nothing: every nonzero pixel (NaN included) becomes the
// largest finite value of T, zeros of either sign stay.
template <class T>
void DivideByZero(T* pixels, std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count; ++i) {
        // The sign of the pixel is lost: int pixels -5, 0, 7 become 2147483647, 0, 2147483647.
        if (!(pixels[i] == T(0)))
            pixels[i] = std::numeric_limits<T>::max();
    }
}

// p op x in the precision of V.
template <Operation operation, class V>
V Apply(V p, V x)
{
    // V is double or float in every call, so integer pixels are widened before the operation and
    // cannot wrap around.
    if constexpr (operation == Operation::Multiply)
        return p * x;
    else if constexpr (operation == Operation::Add)
        return p + x;
    else if constexpr (operation == Operation::Subtract)
        return p - x;
    else
        return p / x;
}

// Each pixel type has its own rounding. Dividing 7 by 2 stores 3.5 for float and double, 4 for
// unsigned short and 3 for the other integers, which truncate.
template <class T, Operation operation>
void Arithmetic(T* pixels, std::uint64_t count, double x)
{
    using Private::ConvertValue;
    if constexpr (operation == Operation::Divide) {
        // Also true for -0.0. It stands before the type branches because 0 / 0 in them would yield
        // NaN where a zero has to stay.
        if (x == 0) {
            DivideByZero(pixels, count);
            return;
        }
    }
    if constexpr (std::is_same_v<T, double>) {
        // No saturation for double: a result beyond its range becomes an infinity.
        for (std::uint64_t i = 0; i < count; ++i)
            pixels[i] = Apply<operation, double>(pixels[i], x);
    } else if constexpr (std::is_same_v<T, float>) {
        if constexpr (operation == Operation::Multiply || operation == Operation::Divide) {
            // In double and rounded once: an operand beyond the float range must not turn a zero
            // or an infinity into NaN, nor a finite product into an infinity. When no result can
            // grow past the pixel, the plain cast is that rounding and the loop vectorises.
            const bool shrinks = operation == Operation::Multiply ? std::fabs(x) <= 1 : std::fabs(x) >= 1;
            // Multiplying by 0.5 or dividing by 4 comes here, multiplying by 2 does not. A NaN
            // operand fails both comparisons and takes the other loop.
            if (shrinks) {
                for (std::uint64_t i = 0; i < count; ++i)
                    pixels[i] = static_cast<float>(Apply<operation, double>(pixels[i], x));
            } else {
                for (std::uint64_t i = 0; i < count; ++i)
                    pixels[i] = Private::NearestFloat(Apply<operation, double>(pixels[i], x));
            }
        } else {
            // Rounded once, then added in single precision: 16777216 + 1 stays 16777216, as
            // neighbouring floats are 2 apart there.
            const float operand = Private::NearestFloat(x);
            for (std::uint64_t i = 0; i < count; ++i)
                pixels[i] = Apply<operation, float>(pixels[i], operand);
        }
    } else if constexpr (std::is_same_v<T, unsigned short>) {
        if constexpr (operation == Operation::Multiply || operation == Operation::Divide) {
            // Products and quotients to the nearest integer, halves up; NaN gives 0.
            for (std::uint64_t i = 0; i < count; ++i) {
                // 7 / 2 = 3.5 becomes 4.0 and is stored as 4; 5 / 4 = 1.25 becomes 1.75 and is cut
                // to 1. A negative result fails r > 0 and gives 0, as NaN does.
                const double r = Apply<operation, double>(pixels[i], x);
                pixels[i] = ConvertValue<double, T>(r > 0 ? r + 0.5 : 0.0);
            }
        } else {
            // The operand to the nearest integer first, halves away from zero.
            const double operand = std::round(x);
            // Adding 2.5 to 10 gives 10 + 3 = 13. Subtracting 2.5 from 1 gives 1 - 3 = -2, which
            // saturates to 0.
            for (std::uint64_t i = 0; i < count; ++i)
                pixels[i] = ConvertValue<double, T>(Apply<operation, double>(pixels[i], operand));
        }
    } else {
        // Saturated and truncated by the value rule; a NaN result gives the lowest value.
        for (std::uint64_t i = 0; i < count; ++i)
            pixels[i] = ConvertValue<double, T>(Apply<operation, double>(pixels[i], x));
    }
}

// Unlike Arithmetic, this has no rounding step for unsigned short: 7 / 2 is truncated to 3.
template <class T>
void Quotient(T* pixels, const T* divisors, std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count; ++i) {
        // Both values are read before the write, so an image may be divided by itself: nonzero
        // integers become 1 and zeros stay.
        const T a = pixels[i];
        const T d = divisors[i];
        if constexpr (std::is_floating_point_v<T>) {
            // Returning a itself keeps the sign of a zero. A NaN pixel is not equal to zero and
            // becomes the largest value.
            if (d == T(0))
                pixels[i] = a == T(0) ? a : std::numeric_limits<T>::max();
            else
                pixels[i] = a / d;
        } else {
            // The division below runs in double, which also covers int -2147483648 / -1: the
            // quotient 2147483648 does not fit an int and saturates to 2147483647.
            if (d == 0)
                pixels[i] = a == 0 ? T(0) : std::numeric_limits<T>::max();
            else
                pixels[i] = Private::ConvertValue<double, T>(double(a) / double(d));
        }
    }
}

} // namespace

template <class T>
ImageData<T>::ImageData(const Math::Size2T<unsigned int>& size)
    : m_size(size)
    , m_data(Private::AllocateElements<T>(size.width, size.height))
{
}

template <class T>
ImageData<T>::ImageData(const Math::Size2T<unsigned int>& size, T value) : ImageData(size)
{
    Fill(value);
}

template <class T>
ImageData<T>::ImageData(unsigned int width, unsigned int height)
    : ImageData(Math::Size2T<unsigned int>(width, height))
{
}

template <class T>
ImageData<T>::ImageData(unsigned int width, unsigned int height, T value)
    : ImageData(Math::Size2T<unsigned int>(width, height), value)
{
}

template <class T>
ImageData<T>::ImageData(T* data, const Math::Size2T<unsigned int>& size, bool takeOwnership)
    : m_ownership(takeOwnership)
    , m_size(size)
{
    // Null is refused for every size, 0 x 0 included. With takeOwnership the memory later goes to
    // FreeElements, so it must have been allocated to match.
    RTE_VERIFY(data, QStringLiteral("data-pointer is null"));
    m_data = data;
}

template <class T>
ImageData<T>::ImageData(T* data, unsigned int width, unsigned int height, bool takeOwnership)
    : ImageData(data, Math::Size2T<unsigned int>(width, height), takeOwnership)
{
}

// m_ownership is false because the memory belongs to the block: it is given up through
// ReleaseBlock and must not reach FreeElements.
template <class T>
ImageData<T>::ImageData(std::unique_ptr<RTE::MemoryBlock> block, unsigned int width, unsigned int height)
    : m_ownership(false)
    , m_size(width, height)
{
    // A missing block and a block without memory end in the same refusal. The size check then
    // divides the bytes instead of multiplying the pixels, which could overflow: 10 bytes hold 2
    // floats, so 2 x 1 passes and 3 x 1 does not.
    void* memory = block ? block->get() : nullptr;
    RTE_VERIFY(memory, QStringLiteral("data-pointer is null"));
    // The block comes from elsewhere than the size: a short one is refused, not overrun.
    RTE_VERIFY(block->size() / sizeof(T) >= GetRawSize(),
               QStringLiteral("memory block is smaller than the image data"));
    m_data = static_cast<T*>(memory);
    m_block = std::move(block);
}

template <class T>
ImageData<T>::ImageData(std::unique_ptr<RTE::MemoryBlock> block, unsigned int width, unsigned int height,
                        T value)
    : ImageData(std::move(block), width, height)
{
    Fill(value);
}

namespace {

// other's size, once its pixel type is known to be one of the six.
const Math::Size2T<unsigned int>& CheckedSize(const ImageDataVariant& other)
{
    // The empty lambda does no work; the call is made for its refusal of other types. It runs
    // before the array is allocated, and also when no values are to be copied.
    Private::DispatchPixelType(other.GetDataType(), unsupportedType, [](auto) {});
    return other.GetSize();
}

} // namespace

template <class T>
ImageData<T>::ImageData(const ImageDataVariant& other, bool copyData) : ImageData(CheckedSize(other))
{
    // The delegated constructor has finished, so if Assign throws, the destructor runs and frees
    // the new array.
    if (copyData)
        Assign(other);
}

template <class T>
ImageData<T>::ImageData(const ImageData& other) : ImageData(other.m_size)
{
    CopyFrom(other);
}

// The source ends as an empty owning object, so its destructor no longer reaches the memory that
// moved here.
template <class T>
ImageData<T>::ImageData(ImageData&& other) noexcept
    : m_ownership(std::exchange(other.m_ownership, true))
    , m_size(std::exchange(other.m_size, Math::Size2T<unsigned int>()))
    , m_data(std::exchange(other.m_data, nullptr))
    , m_block(std::move(other.m_block))
{
}

template <class T>
ImageData<T>::~ImageData()
{
    // A view frees nothing. The block is released whatever the flag says, because an object that
    // detached in MoveFrom owns an array and still holds its block.
    if (m_ownership)
        Private::FreeElements(m_data);
    ReleaseBlock();
}

template <class T>
void ImageData<T>::ReleaseBlock() noexcept
{
    if (!m_block)
        return;
    // This runs in the destructor, and an exception leaving a noexcept function would end the
    // program.
    try {
        m_block->release();
    } catch (...) {
        // A block released before has nothing left to give up.
    }
    m_block.reset();
}

template <class T>
ImageData<T>& ImageData<T>::operator=(const ImageData& other)
{
    // Writes into the existing memory, so assigning to a view changes the pixels of whoever owns
    // them. A different size is refused by CopyFrom.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

template <class T>
ImageData<T>& ImageData<T>::operator=(ImageData&& other)
{
    MoveFrom(std::move(other));
    return *this;
}

template <class T>
void ImageData<T>::MoveFrom(ImageData&& other)
{
    // Without this an owning object would free the array it is about to take over.
    if (this == &other)
        return;
    if (m_ownership) {
        // The old array goes before m_data is overwritten, as nothing else points to it.
        Private::FreeElements(m_data);
        ReleaseBlock();
        // The mode comes along with the pointer: moving from a view makes this object a view of
        // the same memory, which must then outlive it.
        m_ownership = std::exchange(other.m_ownership, true);
        m_size = std::exchange(other.m_size, Math::Size2T<unsigned int>());
        m_data = std::exchange(other.m_data, nullptr);
        m_block = std::move(other.m_block);
        return;
    }
    // A view or block keeps showing its memory when the sizes agree; otherwise it
    // detaches into an array of its own and the viewed memory stays as it was.
    if (other.m_size.width != m_size.width || other.m_size.height != m_size.height) {
        // Allocated before size and flag change, so a failed allocation leaves the view as it was.
        // A held block stays in m_block until the destructor or a later move into this object
        // releases it.
        m_data = Private::AllocateElements<T>(other.m_size.width, other.m_size.height);
        m_size = other.m_size;
        m_ownership = true;
    }
    // Here the values are copied and other keeps its memory. If other has no pixels, none are
    // written.
    if (other.m_data)
        Private::convertValues(other.m_data, m_data, GetRawSize());
}

template <class T>
ImageData<T>& ImageData<T>::operator=(T value)
{
    Fill(value);
    return *this;
}

template <class T>
void ImageData<T>::Fill(T value)
{
    std::fill_n(m_data, std::size_t(GetRawSize()), value);
}

template <class T>
template <class S>
void ImageData<T>::CopyFrom(const ImageData<S>& source)
{
    // Width and height are compared, not the pixel count: 2 x 6 into 3 x 4 is refused although
    // both have 12 pixels.
    RTE_VERIFY(source.GetWidth() == m_size.width && source.GetHeight() == m_size.height,
               QStringLiteral("Source and destination have different sizes."));
    Private::convertValues(source.GetRawPointer(), m_data, GetRawSize());
}

template <class T>
void ImageData<T>::Assign(const ImageDataVariant& other)
{
    Private::DispatchPixelType(other.GetDataType(), unsupportedType, [&](auto source) {
        using S = typename decltype(source)::type;
        // S is the source's run-time pixel type, so the cast fits and CopyFrom converts from S to
        // T.
        CopyFrom(ImageDataCast<S>(other));
    });
}

template <class T>
std::unique_ptr<ImageDataVariant> ImageData<T>::CreateCopy() const
{
    return std::make_unique<ImageData<T>>(*this);
}

template <class T>
E_DataType ImageData<T>::GetDataType() const
{
    return PixelTypeOf<T>();
}

template <class T>
T* ImageData<T>::ReleaseRawPointer()
{
    // Memory of a view or block is not this object's to give away. After a release the size still
    // stands while m_data is null, so the pixels must not be accessed until a move assignment
    // brings new ones.
    if (!m_ownership)
        return nullptr;
    return std::exchange(m_data, nullptr);
}

// The scalar operators change m_data in place, for a view the viewed memory. Each call rounds and
// saturates by itself: unsigned char 200 times 2 stores 255, and dividing that by 2 gives 127, not
// 200.
template <class T>
ImageData<T>& ImageData<T>::operator*=(double x)
{
    Arithmetic<T, Operation::Multiply>(m_data, GetRawSize(), x);
    return *this;
}

template <class T>
ImageData<T>& ImageData<T>::operator+=(double x)
{
    Arithmetic<T, Operation::Add>(m_data, GetRawSize(), x);
    return *this;
}

template <class T>
ImageData<T>& ImageData<T>::operator-=(double x)
{
    Arithmetic<T, Operation::Subtract>(m_data, GetRawSize(), x);
    return *this;
}

template <class T>
ImageData<T>& ImageData<T>::operator/=(double x)
{
    Arithmetic<T, Operation::Divide>(m_data, GetRawSize(), x);
    return *this;
}

template <class T>
ImageData<T> ImageData<T>::operator*(double x) const
{
    // The copy has its own array even when this object is a view, so the operand's pixels stay
    // unchanged.
    ImageData result(*this);
    result *= x;
    return result;
}

template <class T>
ImageData<T> ImageData<T>::operator+(double x) const
{
    ImageData result(*this);
    result += x;
    return result;
}

template <class T>
ImageData<T> ImageData<T>::operator-(double x) const
{
    ImageData result(*this);
    result -= x;
    return result;
}

template <class T>
ImageData<T> ImageData<T>::operator/(double x) const
{
    ImageData result(*this);
    result /= x;
    return result;
}

template <class T>
ImageData<T>& ImageData<T>::operator/=(const ImageData& divisor)
{
    // Quotient takes its pixel count from this object alone and would read past the end of a
    // smaller divisor.
    RTE_VERIFY(divisor.m_size.width == m_size.width && divisor.m_size.height == m_size.height,
               QStringLiteral("Mismatching image sizes"));
    Quotient(m_data, divisor.m_data, GetRawSize());
    return *this;
}

template <class T>
ImageData<T>& ImageDataCast(ImageDataVariant& data)
{
    // The type code is compared first, so dynamic_cast runs only when it agrees. Both must hold;
    // otherwise the pointer is null and the cast is refused.
    auto* typed = data.GetDataType() == PixelTypeOf<T>() ? dynamic_cast<ImageData<T>*>(&data) : nullptr;
    RTE_VERIFY(typed, QStringLiteral("bad image data cast"));
    return *typed;
}

template <class T>
const ImageData<T>& ImageDataCast(const ImageDataVariant& data)
{
    // Constness is removed only to share the check; nothing is written, and the result is const
    // again.
    return ImageDataCast<T>(const_cast<ImageDataVariant&>(data));
}

// Instantiating the class does not instantiate its member templates, so CopyFrom is listed for
// every pair of T and S, 6 x 6 = 36 in all.
#define BRINDLE_IMAGE_DATA_COPY_FROM(T, S) template void ImageData<T>::CopyFrom<S>(const ImageData<S>&);

#define BRINDLE_IMAGE_DATA(T)                                                       \
    template class ImageData<T>;                                                    \
    template ImageData<T>& ImageDataCast<T>(ImageDataVariant&);                     \
    template const ImageData<T>& ImageDataCast<T>(const ImageDataVariant&);         \
    BRINDLE_IMAGE_DATA_COPY_FROM(T, unsigned char)                                  \
    BRINDLE_IMAGE_DATA_COPY_FROM(T, unsigned short)                                 \
    BRINDLE_IMAGE_DATA_COPY_FROM(T, int)                                            \
    BRINDLE_IMAGE_DATA_COPY_FROM(T, unsigned int)                                   \
    BRINDLE_IMAGE_DATA_COPY_FROM(T, float)                                          \
    BRINDLE_IMAGE_DATA_COPY_FROM(T, double)

BRINDLE_IMAGE_DATA(unsigned char)
BRINDLE_IMAGE_DATA(unsigned short)
BRINDLE_IMAGE_DATA(int)
BRINDLE_IMAGE_DATA(unsigned int)
BRINDLE_IMAGE_DATA(float)
BRINDLE_IMAGE_DATA(double)

#undef BRINDLE_IMAGE_DATA
#undef BRINDLE_IMAGE_DATA_COPY_FROM

} // namespace DataObjects
