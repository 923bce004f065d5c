#pragma once

#include "Keel/Point2T.h"
#include "Keel/Size2T.h"

#include <cstdint>

namespace DataObjects {

// Which elements of a 2-D grid hold valid values: one byte per element, row-major,
// 0 invalid and anything else valid. A mask owns its memory (an unsigned char array
// allocated the way buffer planes allocate theirs) or views memory of someone else,
// such as a buffer plane, which must outlive it. Element access checks no position.
class Mask
{
public:
    // Own memory; without a value the elements are not set.
    explicit Mask(const Math::Size2T<unsigned int>& size);
    Mask(unsigned int width, unsigned int height);
    Mask(const Math::Size2T<unsigned int>& size, bool valid);
    Mask(unsigned int width, unsigned int height, bool valid);
    // The memory at elements; with takeOwnership it is freed as the elements of a byte
    // plane, so it must have been allocated as one.
    Mask(bool* elements, const Math::Size2T<unsigned int>& size, bool takeOwnership);
    Mask(bool* elements, unsigned int width, unsigned int height, bool takeOwnership);
    // Own memory holding the other's bytes.
    Mask(const Mask& other);
    // Leaves other owning, 0 x 0, without memory.
    Mask(Mask&& other) noexcept;
    virtual ~Mask();

    // Copies the values into this mask's memory; the sizes must agree.
    Mask& operator=(const Mask& other);
    // An owning mask takes other's memory over; a view receives other's values when the
    // sizes agree, else becomes an own mask of other's size.
    Mask& operator=(Mask&& other);
    Mask& operator&=(const Mask& other);
    Mask& operator|=(const Mask& other);
    // 1 where the stored bytes differ, 0 where they are equal.
    Mask& operator^=(const Mask& other);

    unsigned int GetWidth() const { return m_size.width; }
    unsigned int GetHeight() const { return m_size.height; }
    const Math::Size2T<unsigned int>& GetSize() const { return m_size; }
    std::uint64_t GetRawSize() const { return std::uint64_t(m_size.width) * m_size.height; }
    std::uint64_t size() const { return GetRawSize(); }
    bool* GetRawPointer() { return reinterpret_cast<bool*>(m_elements); }
    const bool* GetRawPointer() const { return reinterpret_cast<const bool*>(m_elements); }
    bool* begin() { return GetRawPointer(); }
    const bool* begin() const { return GetRawPointer(); }
    bool* end() { return GetRawPointer() + GetRawSize(); }
    const bool* end() const { return GetRawPointer() + GetRawSize(); }
    bool HasOwnerShip() const { return m_ownership; }

    bool IsValidPosition(unsigned int x, unsigned int y) const { return x < m_size.width && y < m_size.height; }
    bool IsValidPosition(const Math::Point2T<unsigned int>& position) const
    {
        return IsValidPosition(position.x, position.y);
    }
    bool IsValid(unsigned int x, unsigned int y) const { return m_elements[Offset(x, y)] != 0; }
    bool IsValid(const Math::Point2T<unsigned int>& position) const { return IsValid(position.x, position.y); }
    bool operator()(unsigned int x, unsigned int y) const { return IsValid(x, y); }
    bool operator()(const Math::Point2T<unsigned int>& position) const { return IsValid(position); }
    bool& operator()(unsigned int x, unsigned int y) { return GetRawPointer()[Offset(x, y)]; }
    bool& operator()(const Math::Point2T<unsigned int>& position)
    {
        return GetRawPointer()[Offset(position.x, position.y)];
    }
    void SetValid(unsigned int x, unsigned int y, bool valid) { m_elements[Offset(x, y)] = valid ? 1 : 0; }
    void SetValid(const Math::Point2T<unsigned int>& position, bool valid) { SetValid(position.x, position.y, valid); }
    void Fill(bool valid);

    // An owning mask hands its memory over and must not be read afterwards; a view gives
    // null and keeps viewing.
    bool* ReleaseRawPointer();

private:
    std::uint64_t Offset(unsigned int x, unsigned int y) const { return std::uint64_t(y) * m_size.width + x; }
    void VerifyCombinable(const Mask& other) const;

    bool m_ownership = true;
    Math::Size2T<unsigned int> m_size;
    // Read and written as bytes: a viewed plane may hold any byte, which is no bool value.
    unsigned char* m_elements = nullptr;
};

} // namespace DataObjects
