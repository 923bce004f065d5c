/*
 * Implements a grid of validity bytes whose memory is either its own or only viewed, with
 * m_ownership deciding whether the destructor frees it. The allocating constructors all end in the
 * one that takes a size, which leaves the bytes unset for Fill or a copy to write. Assignment
 * depends on the state of the target: copying writes into the present memory, while moving
 * replaces the memory of an owner but writes through a view of equal size. The combining operators
 * check sizes first and then work byte by byte in place.
 */
#include "Tessera/Mask.h"

#include "Tessera/ElementMemory.h"

#include "Keel/Exception.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace DataObjects {

Mask::Mask(const Math::Size2T<unsigned int>& size)
    : m_size(size)
    , m_elements(Private::AllocateElements<unsigned char>(size.width, size.height))
{
}

Mask::Mask(unsigned int width, unsigned int height) : Mask(Math::Size2T<unsigned int>(width, height))
{
}

Mask::Mask(const Math::Size2T<unsigned int>& size, bool valid) : Mask(size)
{
    Fill(valid);
}

Mask::Mask(unsigned int width, unsigned int height, bool valid)
    : Mask(Math::Size2T<unsigned int>(width, height), valid)
{
}

Mask::Mask(bool* elements, const Math::Size2T<unsigned int>& size, bool takeOwnership)
    : m_ownership(takeOwnership)
    , m_size(size)
{
    RTE_VERIFY(elements, QStringLiteral("data-pointer is null"));
    m_elements = reinterpret_cast<unsigned char*>(elements);
}

Mask::Mask(bool* elements, unsigned int width, unsigned int height, bool takeOwnership)
    : Mask(elements, Math::Size2T<unsigned int>(width, height), takeOwnership)
{
}

// A copy of a view is an owner, because the delegated constructor allocates and m_ownership keeps
// its default.
Mask::Mask(const Mask& other) : Mask(other.m_size)
{
    // memcpy needs valid pointers even for a length of zero, and a moved-from mask holds null.
    if (GetRawSize() != 0)
        std::memcpy(m_elements, other.m_elements, std::size_t(GetRawSize()));
}

Mask::Mask(Mask&& other) noexcept
    : m_ownership(std::exchange(other.m_ownership, true))
    , m_size(std::exchange(other.m_size, Math::Size2T<unsigned int>()))
    , m_elements(std::exchange(other.m_elements, nullptr))
{
}

Mask::~Mask()
{
    if (m_ownership)
        Private::FreeElements(m_elements);
}

Mask& Mask::operator=(const Mask& other)
{
    if (this == &other)
        return *this;
    RTE_VERIFY(other.m_size.width == m_size.width && other.m_size.height == m_size.height,
               QStringLiteral("Source and destination have different sizes."));
    // memmove, not memcpy, because two masks may view overlapping parts of one memory block.
    if (GetRawSize() != 0)
        std::memmove(m_elements, other.m_elements, std::size_t(GetRawSize()));
    return *this;
}

Mask& Mask::operator=(Mask&& other)
{
    // Without this test an owner would free its memory and then take over the freed pointer.
    if (this == &other)
        return *this;
    if (m_ownership) {
        Private::FreeElements(m_elements);
        // Taking the flag as well means that an owner assigned from a view becomes a view.
        m_ownership = std::exchange(other.m_ownership, true);
        m_size = std::exchange(other.m_size, Math::Size2T<unsigned int>());
        m_elements = std::exchange(other.m_elements, nullptr);
        return *this;
    }
    // A view of another size detaches into memory of its own; the viewed memory stays.
    if (other.m_size.width != m_size.width || other.m_size.height != m_size.height) {
        // Allocated before size and flag change, so a failing allocation leaves the view as it
        // was.
        m_elements = Private::AllocateElements<unsigned char>(other.m_size.width, other.m_size.height);
        m_size = other.m_size;
        m_ownership = true;
    }
    // On this path other is only read and keeps its memory.
    if (other.m_elements && GetRawSize() != 0)
        std::memmove(m_elements, other.m_elements, std::size_t(GetRawSize()));
    return *this;
}

void Mask::VerifyCombinable(const Mask& other) const
{
    RTE_VERIFY(other.m_size.width == m_size.width && other.m_size.height == m_size.height,
               QStringLiteral("Other mask has wrong size."));
}

Mask& Mask::operator&=(const Mask& other)
{
    VerifyCombinable(other);
    const std::uint64_t count = GetRawSize();
    // Tests each byte against 0 instead of using a bitwise and: 2 and 1 are both valid and give 1
    // here, while 2 & 1 would be 0.
    for (std::uint64_t i = 0; i < count; ++i)
        m_elements[i] = (m_elements[i] != 0 && other.m_elements[i] != 0) ? 1 : 0;
    return *this;
}

Mask& Mask::operator|=(const Mask& other)
{
    VerifyCombinable(other);
    const std::uint64_t count = GetRawSize();
    for (std::uint64_t i = 0; i < count; ++i)
        m_elements[i] = (m_elements[i] != 0 || other.m_elements[i] != 0) ? 1 : 0;
    return *this;
}

Mask& Mask::operator^=(const Mask& other)
{
    VerifyCombinable(other);
    const std::uint64_t count = GetRawSize();
    // Compares the stored bytes, not their validity, so 1 and 3 give 1.
    for (std::uint64_t i = 0; i < count; ++i)
        m_elements[i] = m_elements[i] != other.m_elements[i] ? 1 : 0;
    return *this;
}

void Mask::Fill(bool valid)
{
    if (GetRawSize() != 0)
        std::memset(m_elements, valid ? 1 : 0, std::size_t(GetRawSize()));
}

bool* Mask::ReleaseRawPointer()
{
    if (!m_ownership)
        return nullptr;
    // The flag stays true but the pointer becomes null, so the destructor no longer reaches the
    // memory handed out; freeing it is now up to the caller.
    return reinterpret_cast<bool*>(std::exchange(m_elements, nullptr));
}

} // namespace DataObjects
