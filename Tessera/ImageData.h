#pragma once

#include "Tessera/ImageDataVariant.h"

#include "Keel/MemoryBlock.h"
#include "Keel/Point2T.h"
#include "Keel/Size2T.h"

#include <cstdint>
#include <memory>

namespace DataObjects {

// width x height pixels of T in one row-major array without gaps, held in one of three
// modes: an array of its own (freed at the end), a view onto memory of someone else
// (a caller or a buffer plane, which must outlive it), or a memory block that it holds.
// Pixel access checks no position. Instantiated for unsigned char, unsigned short, int,
// unsigned int, float and double.
template <class T>
class ImageData : public ImageDataVariant
{
public:
    using value_type = T;

    // Own arrays; without a value the pixels are not set.
    explicit ImageData(const Math::Size2T<unsigned int>& size);
    ImageData(const Math::Size2T<unsigned int>& size, T value);
    ImageData(unsigned int width, unsigned int height);
    ImageData(unsigned int width, unsigned int height, T value);
    // The memory at data, not copied; with takeOwnership it is freed as an array of T.
    ImageData(T* data, const Math::Size2T<unsigned int>& size, bool takeOwnership);
    ImageData(T* data, unsigned int width, unsigned int height, bool takeOwnership);
    // The memory of the block, which must hold width x height pixels; the block is
    // released and destroyed at the end.
    ImageData(std::unique_ptr<RTE::MemoryBlock> block, unsigned int width, unsigned int height);
    ImageData(std::unique_ptr<RTE::MemoryBlock> block, unsigned int width, unsigned int height, T value);
    // An own array of other's size; with copyData holding other's values converted to T.
    ImageData(const ImageDataVariant& other, bool copyData);
    // Always an own array, whatever the source's mode.
    ImageData(const ImageData& other);
    // Leaves other empty: owning, 0 x 0, no pixels.
    ImageData(ImageData&& other) noexcept;
    ~ImageData() override;

    // Copies the values into this object's memory; the sizes must agree.
    ImageData& operator=(const ImageData& other);
    // An owning object takes other's memory over; a view or block keeps its memory and
    // receives other's values when the sizes agree, else becomes an own array of other's size.
    ImageData& operator=(ImageData&& other);
    void MoveFrom(ImageData&& other);
    ImageData& operator=(T value);
    void Fill(T value);
    void Assign(const ImageDataVariant& other) override;
    // Values of image data of any pixel type, converted by the value rule of the pixel types.
    template <class S>
    void CopyFrom(const ImageData<S>& source);

    T& operator[](std::uint64_t index) { return m_data[index]; }
    const T& operator[](std::uint64_t index) const { return m_data[index]; }
    T& operator[](const Math::Point2T<unsigned int>& position) { return m_data[GetArrayOffset(position)]; }
    T operator[](const Math::Point2T<unsigned int>& position) const { return m_data[GetArrayOffset(position)]; }
    T& operator()(const Math::Point2T<unsigned int>& position) { return m_data[GetArrayOffset(position)]; }
    T operator()(const Math::Point2T<unsigned int>& position) const { return m_data[GetArrayOffset(position)]; }
    T& operator()(unsigned int x, unsigned int y) { return m_data[GetArrayOffset(x, y)]; }
    T operator()(unsigned int x, unsigned int y) const { return m_data[GetArrayOffset(x, y)]; }
    T GetPixel(const Math::Point2T<unsigned int>& position) const { return m_data[GetArrayOffset(position)]; }
    T GetPixel(unsigned int x, unsigned int y) const { return m_data[GetArrayOffset(x, y)]; }
    void SetPixel(const Math::Point2T<unsigned int>& position, T value) { m_data[GetArrayOffset(position)] = value; }
    void SetPixel(unsigned int x, unsigned int y, T value) { m_data[GetArrayOffset(x, y)] = value; }
    bool IsValidPosition(const Math::Point2T<unsigned int>& position) const
    {
        return IsValidPosition(position.x, position.y);
    }
    bool IsValidPosition(unsigned int x, unsigned int y) const { return x < m_size.width && y < m_size.height; }

    T* GetRawPointer() { return m_data; }
    const T* GetRawPointer() const { return m_data; }
    T* begin() { return m_data; }
    const T* begin() const { return m_data; }
    T* end() { return m_data + GetRawSize(); }
    const T* end() const { return m_data + GetRawSize(); }
    std::uint64_t GetRawSize() const { return std::uint64_t(m_size.width) * m_size.height; }
    std::uint64_t size() const { return GetRawSize(); }
    bool empty() const { return GetRawSize() == 0; }

    const Math::Size2T<unsigned int>& GetSize() const override { return m_size; }
    unsigned int GetWidth() const override { return m_size.width; }
    unsigned int GetHeight() const override { return m_size.height; }
    std::unique_ptr<ImageDataVariant> CreateCopy() const override;
    E_DataType GetDataType() const override;
    bool HasOwnerShip() const override { return m_ownership; }
    // An owning object hands its array over (and keeps its size but no pixels); a view
    // or block gives null and keeps its memory.
    T* ReleaseRawPointer();

    // Every pixel by the rule of T: integers saturate (unsigned short rounds), float
    // computes in single precision; division by 0 takes every nonzero pixel to the
    // largest value of T.
    ImageData& operator*=(double x);
    ImageData& operator+=(double x);
    ImageData& operator-=(double x);
    ImageData& operator/=(double x);
    ImageData operator*(double x) const;
    ImageData operator+(double x) const;
    ImageData operator-(double x) const;
    ImageData operator/(double x) const;
    // Pixel by pixel quotient; sizes must agree.
    ImageData& operator/=(const ImageData& divisor);

private:
    std::uint64_t GetArrayOffset(const Math::Point2T<unsigned int>& position) const
    {
        return GetArrayOffset(position.x, position.y);
    }
    std::uint64_t GetArrayOffset(unsigned int x, unsigned int y) const
    {
        return std::uint64_t(y) * m_size.width + x;
    }
    void ReleaseBlock() noexcept;

    bool m_ownership = true;
    Math::Size2T<unsigned int> m_size;
    T* m_data = nullptr;
    std::unique_ptr<RTE::MemoryBlock> m_block;
};

// data itself as image data of T; "bad image data cast" when its pixel type is another.
template <class T>
ImageData<T>& ImageDataCast(ImageDataVariant& data);
template <class T>
const ImageData<T>& ImageDataCast(const ImageDataVariant& data);

extern template class ImageData<unsigned char>;
extern template class ImageData<unsigned short>;
extern template class ImageData<int>;
extern template class ImageData<unsigned int>;
extern template class ImageData<float>;
extern template class ImageData<double>;

} // namespace DataObjects
