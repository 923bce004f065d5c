/*
 * Stores the elements of a plane in one row-major array and converts between the element type and
 * double or int. A plane either owns its array, which came from new[], or borrows it, in which
 * case m_keeper is set; FreeData, ReleaseData and Crop all depend on that distinction.
 * C_ConsecutivePlaneMemory supplies a single zeroed block from which several planes can be cut.
 * CreatePlaneOfType picks the owning or the borrowing constructor from the parameters. The
 * templates are instantiated here for a fixed set of element types.
 */
#include "Stratum/C_Plane.h"

#include "Keel/Exception.h"
#include "Stratum/C_PlaneFactory.h"
#include "Stratum/LargeBlockAdvice.h"
#include "Stratum/PlaneMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace BufferApi {

namespace {

[[noreturn]] void ThrowOutOfMemory()
{
    RTE_THROW(RTE::Exception, QStringLiteral("Not enough free memory available."));
}

// Stores a double into an element: clamp at inclusive bounds, then truncate (integers)
// or round (float); NaN gives the lower bound for int and 0 for the unsigned types.
template <class T>
T ConvertTo(double v)
{
    if constexpr (std::is_same_v<T, double>) {
        return v;
    } else if constexpr (std::is_same_v<T, float>) {
        constexpr double largest = std::numeric_limits<float>::max();
        // Casting a double outside the float range is undefined, so it is clamped first;
        // infinities become the largest finite float. NaN fails both comparisons and passes
        // through as NaN.
        if (v <= -largest)
            return -std::numeric_limits<float>::max();
        if (v >= largest)
            return std::numeric_limits<float>::max();
        return static_cast<float>(v);
    } else {
        // These bounds are exact in double for types up to 32 bits. Only values strictly between
        // them reach the cast, where it is defined: for unsigned char 254.9 gives 254, while 255
        // and 300 both give 255.
        constexpr double lowest = double(std::numeric_limits<T>::lowest());
        constexpr double highest = double(std::numeric_limits<T>::max());
        if (std::isnan(v))
            return std::numeric_limits<T>::lowest();
        if (v <= lowest)
            return std::numeric_limits<T>::lowest();
        if (v >= highest)
            return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    }
}

template <class T>
int ToInt(T value)
{
    if constexpr (std::is_floating_point_v<T>) {
        return TruncateToInt(double(value));
    } else {
        // unsigned int keeps its 32 bits: 2147483648 and more come out negative
        return static_cast<int>(value);
    }
}

// Compares bytes, not values: -0.0 equals 0.0 but has its sign bit set, so writing zero bytes
// would change it.
template <class T>
bool HasZeroBytes(const T& value)
{
    const T zero{};
    return std::memcmp(&value, &zero, sizeof(T)) == 0;
}

} // namespace

namespace Private {

template <class T>
T* AllocatePlaneMemory(unsigned width, unsigned height)
{
    T* memory = AllocateUnfilledPlaneMemory<T>(width, height);
    std::memset(static_cast<void*>(memory), 0, std::size_t(width) * height * sizeof(T));
    return memory;
}

// The deleter does nothing, so the memory is never freed through this pointer. Its use is to make
// m_keeper non-null, which marks the plane's memory as borrowed.
std::shared_ptr<const void> KeepNothing(const void* memory)
{
    return std::shared_ptr<const void>(memory, [](const void*) {});
}

// The template body is in this source file, so other sources can link only to the types listed
// here.
template unsigned char* AllocatePlaneMemory<unsigned char>(unsigned, unsigned);
template unsigned short* AllocatePlaneMemory<unsigned short>(unsigned, unsigned);
template int* AllocatePlaneMemory<int>(unsigned, unsigned);
template unsigned int* AllocatePlaneMemory<unsigned int>(unsigned, unsigned);
template float* AllocatePlaneMemory<float>(unsigned, unsigned);
template double* AllocatePlaneMemory<double>(unsigned, unsigned);
template RgbQuad* AllocatePlaneMemory<RgbQuad>(unsigned, unsigned);

} // namespace Private

C_ConsecutivePlaneMemory::C_ConsecutivePlaneMemory(unsigned width, unsigned height, E_DataType type,
                                                   unsigned count)
    : m_planeSize(std::uint64_t(GetDataTypeSize(type)) * width * height)
    , m_block(nullptr)
{
    const std::uint64_t planes = count;
    // Dividing instead of multiplying keeps the test itself from overflowing. A plane size of 0 is
    // excluded first, as it would divide by zero.
    if (m_planeSize != 0 && planes > std::numeric_limits<std::size_t>::max() / m_planeSize)
        ThrowOutOfMemory();
    // One byte at least, so that an empty block is still a valid allocation.
    const std::size_t bytes = std::max<std::size_t>(std::size_t(planes * m_planeSize), 1);
    // A null result and an exception from the allocation both end in the same out-of-memory error.
    try {
        m_block = new (std::nothrow) unsigned char[bytes];
    } catch (...) {
        m_block = nullptr;
    }
    if (!m_block)
        ThrowOutOfMemory();
    Private::AdviseLargeBlock(m_block, bytes);
    std::memset(m_block, 0, bytes);
}

C_ConsecutivePlaneMemory::~C_ConsecutivePlaneMemory()
{
    delete[] m_block;
}

void* C_ConsecutivePlaneMemory::GetPlaneMemory(unsigned index) const
{
    // Planes lie back to back. With 640 x 480 elements of 2 bytes a plane takes 614400 bytes, so
    // plane 2 starts at byte 1228800. The caller keeps index below the count given at
    // construction.
    return m_block + std::size_t(index) * m_planeSize;
}

bool C_PlaneBase::IsSameSize(const I_PlaneBase* other) const
{
    // A null other gives false. The element type is not compared, only width and height.
    const auto* plane = dynamic_cast<const C_PlaneBase*>(other);
    return plane && plane->m_width == m_width && plane->m_height == m_height;
}

template <class T>
C_Plane<T>::C_Plane(unsigned width, unsigned height)
    : C_PlaneBase(width, height)
    , m_data(Private::AllocatePlaneMemory<T>(width, height))
{
}

// Takes ownership of memory, which must come from new T[] and hold width * height elements, since
// FreeData uses delete[]. Its contents are kept. Null makes the plane allocate a zeroed array of
// its own.
template <class T>
C_Plane<T>::C_Plane(unsigned width, unsigned height, T* memory)
    : C_PlaneBase(width, height)
    , m_data(memory ? memory : Private::AllocatePlaneMemory<T>(width, height))
{
}

// Borrows memory that the keeper holds alive. Without a keeper the caller must make sure that the
// memory outlives the plane.
template <class T>
C_Plane<T>::C_Plane(unsigned width, unsigned height, T* memory, std::shared_ptr<const void> keeper)
    : C_PlaneBase(width, height)
    , m_data(memory)
    , m_keeper(keeper ? std::move(keeper) : Private::KeepNothing(memory))
{
}

template <class T>
C_Plane<T>::~C_Plane()
{
    FreeData();
}

template <class T>
void C_Plane<T>::FreeData()
{
    // Borrowed memory is only let go; the last holder of the keeper decides when it is freed.
    if (m_keeper)
        m_keeper.reset();
    else
        delete[] m_data;
    m_data = nullptr;
}

template <class T>
I_PlaneBase* C_Plane<T>::Clone(bool copyData) const
{
    if (!copyData)
        return CreateSame();
    // The clone always owns its array, even if this plane borrows one.
    auto* plane = new C_Plane<T>(m_width, m_height);
    std::copy_n(m_data, std::size_t(m_width) * m_height, plane->m_data);
    plane->m_fillValue = m_fillValue;
    return plane;
}

template <class T>
I_PlaneBase* C_Plane<T>::CreateSame() const
{
    auto* plane = new C_Plane<T>(m_width, m_height);
    plane->m_fillValue = m_fillValue;
    // The new array is already zeroed, so only another fill value needs writing.
    if (!(m_fillValue == T{}))
        std::fill_n(plane->m_data, std::size_t(m_width) * m_height, m_fillValue);
    return plane;
}

template <class T>
E_DataType C_Plane<T>::GetDataType() const
{
    return BufferApi::GetDataType<T>();
}

template <class T>
void* C_Plane<T>::ReleaseData()
{
    T* result = m_data;
    // The caller receives an array to free with delete[], so borrowed elements are copied into a
    // new one first. Afterwards m_data is null while the size stays, so no element may be accessed
    // any more.
    if (m_keeper) {
        result = Private::AllocatePlaneMemory<T>(m_width, m_height);
        std::copy_n(m_data, std::size_t(m_width) * m_height, result);
        m_keeper.reset();
    }
    m_data = nullptr;
    return result;
}

template <class T>
double C_Plane<T>::GetValue(unsigned x, unsigned y) const
{
    // Positions outside the plane read as 0; GetValueUnchecked leaves that test to the caller.
    return Inside(x, y) ? double(Get(x, y)) : 0.0;
}

template <class T>
double C_Plane<T>::GetValueUnchecked(unsigned x, unsigned y) const
{
    return double(Get(x, y));
}

template <class T>
int C_Plane<T>::GetValueAsInt(unsigned x, unsigned y) const
{
    return Inside(x, y) ? ToInt(Get(x, y)) : 0;
}

template <class T>
void C_Plane<T>::SetValue(unsigned x, unsigned y, double value)
{
    if (Inside(x, y))
        Set(x, y, ConvertTo<T>(value));
}

template <class T>
void C_Plane<T>::SetValueUnchecked(unsigned x, unsigned y, double value)
{
    Set(x, y, ConvertTo<T>(value));
}

template <class T>
void C_Plane<T>::SetValueFromInt(unsigned x, unsigned y, int value)
{
    // Every int is exact in double, so this shares the clamping of SetValue: 70000 becomes 65535
    // in an unsigned short plane.
    SetValue(x, y, double(value));
}

// Cuts or extends the plane to the window from x0 to x1 and y0 to y1, both ends included. On a 4 x
// 4 plane, Crop(-1, 2, 1, 5) gives 4 x 5 elements: old columns 0 to 2 of rows 1 to 3 land at
// columns 1 to 3 of rows 0 to 2, and the rest holds the fill value.
template <class T>
void C_Plane<T>::Crop(int x0, int x1, int y0, int y1)
{
    if (x1 < x0 || y1 < y0)
        RTE_THROW(RTE::Exception,
                  QStringLiteral("One of the lower end of the boundaries is larger than the upper end."));
    // Computed in 64 bits because the span of two ints can reach 2^32, which fits neither int nor
    // unsigned.
    const std::int64_t newWidth = std::int64_t(x1) - x0 + 1;
    const std::int64_t newHeight = std::int64_t(y1) - y0 + 1;
    if (newWidth > std::numeric_limits<unsigned>::max() || newHeight > std::numeric_limits<unsigned>::max())
        ThrowOutOfMemory();
    // Allocated before the old array is touched, so the plane is unchanged if this throws.
    T* fresh = Private::AllocatePlaneMemory<T>(unsigned(newWidth), unsigned(newHeight));
    const std::size_t freshCount = std::size_t(newWidth) * std::size_t(newHeight);
    // Every element outside the old plane gets the fill value, wherever the window lies.
    if (!HasZeroBytes(m_fillValue))
        std::fill_n(fresh, freshCount, m_fillValue);
    const std::int64_t left = std::max<std::int64_t>(x0, 0);
    const std::int64_t right = std::min<std::int64_t>(x1, std::int64_t(m_width) - 1);
    const std::int64_t top = std::max<std::int64_t>(y0, 0);
    const std::int64_t bottom = std::min<std::int64_t>(y1, std::int64_t(m_height) - 1);
    // A window entirely outside the old plane has no overlap and keeps only the fill value.
    if (left <= right && top <= bottom) {
        for (std::int64_t j = top; j <= bottom; ++j) {
            const T* source = m_data + std::size_t(j) * m_width + std::size_t(left);
            T* target = fresh + std::size_t(j - y0) * std::size_t(newWidth) + std::size_t(left - x0);
            std::copy_n(source, std::size_t(right - left + 1), target);
        }
    }
    // Freed only after the copy has read from it. This also drops the keeper, so a plane that
    // borrowed its memory owns the new array.
    FreeData();
    m_data = fresh;
    m_width = unsigned(newWidth);
    m_height = unsigned(newHeight);
}

template <class T>
void C_Plane<T>::Clear()
{
    std::memset(static_cast<void*>(m_data), 0, std::size_t(m_width) * m_height * sizeof(T));
}

template <class T>
void C_Plane<T>::Fill(double value)
{
    // Converted once, so the zero test sees the stored value: 0.4 in an integer plane becomes 0
    // and is cleared.
    const T element = ConvertTo<T>(value);
    if (HasZeroBytes(element))
        Clear();
    else
        std::fill_n(m_data, std::size_t(m_width) * m_height, element);
}

template <class T>
void C_Plane<T>::SetFillValue(double value)
{
    // Existing elements keep their values; the fill value matters in later calls of Crop, Clone
    // and CreateSame.
    m_fillValue = ConvertTo<T>(value);
}

template class C_Plane<unsigned char>;
template class C_Plane<unsigned short>;
template class C_Plane<int>;
template class C_Plane<unsigned int>;
template class C_Plane<float>;
template class C_Plane<double>;

template <class T>
I_PlaneBase* CreatePlaneOfType(const C_PlaneBaseParam& param)
{
    // sharedPlane wins over planeMemory and stays borrowed, with sharedBlock as its keeper.
    // planeMemory passes to the new plane, or may be null for a fresh array. Either must hold
    // elements of type T, as the cast cannot check it.
    if (param.sharedPlane)
        return new C_Plane<T>(param.sizeX, param.sizeY, static_cast<T*>(param.sharedPlane), param.sharedBlock);
    return new C_Plane<T>(param.sizeX, param.sizeY, static_cast<T*>(param.planeMemory));
}

template I_PlaneBase* CreatePlaneOfType<unsigned char>(const C_PlaneBaseParam&);
template I_PlaneBase* CreatePlaneOfType<unsigned short>(const C_PlaneBaseParam&);
template I_PlaneBase* CreatePlaneOfType<int>(const C_PlaneBaseParam&);
template I_PlaneBase* CreatePlaneOfType<unsigned int>(const C_PlaneBaseParam&);
template I_PlaneBase* CreatePlaneOfType<float>(const C_PlaneBaseParam&);
template I_PlaneBase* CreatePlaneOfType<double>(const C_PlaneBaseParam&);

} // namespace BufferApi
