/*
 * Holds the component planes of one vector choice and copies or moves them between objects. Values
 * are read and written through the raw plane pointers whether the memory is owned or borrowed; the
 * owning pointers only govern lifetime and tell an owner from a view. Copying funnels into
 * DeepCopyFrom, which needs planes of matching size already in place, so the copy constructor
 * allocates first. Moving hands the pointers over, except into a view, whose borrowed memory is
 * written instead.
 */
#include "Tessera/VectorFieldData.h"

#include "Keel/Exception.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace DataObjects {

namespace {

// Two views can borrow the same plane, which the callers' this-checks don't notice, and memcpy
// must not be given overlapping ranges. Source and target must therefore be identical or fully
// separate.
void CopyPlane(float* target, const float* source, std::uint64_t count)
{
    if (target != source && count != 0)
        std::memcpy(target, source, count * sizeof(float));
}

} // namespace

VectorFieldData::VectorFieldData(const Math::Size2T<unsigned int>& size, unsigned int gridX, unsigned int gridY,
                                 bool hasVz, bool initialise)
    : m_size(size)
    , m_gridX(gridX)
    , m_gridY(gridY)
    , m_hasVz(hasVz)
{
    RTE_VERIFY(gridX != 0 && gridY != 0, QStringLiteral("Invalid grid."));
    Allocate(true);
    // The planes are zeroed when allocated, so initialise asks for nothing more.
    static_cast<void>(initialise);
}

VectorFieldData::VectorFieldData(unsigned int width, unsigned int height, unsigned int gridX, unsigned int gridY,
                                 bool hasVz, bool initialise)
    : VectorFieldData(Math::Size2T<unsigned int>(width, height), gridX, gridY, hasVz, initialise)
{
}

// The owning pointers stay null, which is how HasOwnerShip recognises a view. Each plane must hold
// width x height floats, since only null pointers are checked here.
VectorFieldData::VectorFieldData(const Math::Size2T<unsigned int>& size, unsigned int gridX, unsigned int gridY,
                                 float* vx, float* vy, float* vz)
    : m_size(size)
    , m_gridX(gridX)
    , m_gridY(gridY)
    , m_hasVz(vz != nullptr)
    , m_vx(vx)
    , m_vy(vy)
    , m_vz(vz)
{
    RTE_VERIFY(vx != nullptr, QStringLiteral("Invalid Vx plane."));
    RTE_VERIFY(vy != nullptr, QStringLiteral("Invalid Vy plane."));
    RTE_VERIFY(gridX != 0 && gridY != 0, QStringLiteral("Invalid grid."));
}

VectorFieldData::VectorFieldData(const VectorFieldData& other)
    : m_size(other.m_size)
    , m_gridX(other.m_gridX)
    , m_gridY(other.m_gridY)
    , m_hasVz(other.m_hasVz)
{
    // Zeroing would be wasted because DeepCopyFrom overwrites every element. Size and m_hasVz are
    // already set, so its checks pass.
    Allocate(false);
    DeepCopyFrom(other);
}

// Moving a unique_ptr leaves the array at its address, so the raw pointers taken from the other
// stay valid for owned planes as well.
VectorFieldData::VectorFieldData(VectorFieldData&& other) noexcept
    : m_size(std::exchange(other.m_size, Math::Size2T<unsigned int>()))
    , m_gridX(other.m_gridX)
    , m_gridY(other.m_gridY)
    , m_hasVz(std::exchange(other.m_hasVz, false))
    , m_ownVx(std::move(other.m_ownVx))
    , m_ownVy(std::move(other.m_ownVy))
    , m_ownVz(std::move(other.m_ownVz))
    , m_vx(std::exchange(other.m_vx, nullptr))
    , m_vy(std::exchange(other.m_vy, nullptr))
    , m_vz(std::exchange(other.m_vz, nullptr))
{
}

VectorFieldData::~VectorFieldData() = default;

VectorFieldData& VectorFieldData::operator=(const VectorFieldData& other)
{
    if (this != &other) {
        // Values go first, so a refused size or component mismatch leaves the grid unchanged too.
        DeepCopyFrom(other);
        m_gridX = other.m_gridX;
        m_gridY = other.m_gridY;
    }
    return *this;
}

VectorFieldData& VectorFieldData::operator=(VectorFieldData&& other)
{
    MoveFrom(std::move(other));
    return *this;
}

void VectorFieldData::MoveFrom(VectorFieldData&& other)
{
    if (this == &other)
        return;
    // A view must keep pointing at its borrowed memory, so the values are written there, the grid
    // stays and the other keeps its planes. A moved-from object has no planes either, but its null
    // m_vx sends it on to take over the other's.
    if (!HasOwnerShip() && m_vx != nullptr) {
        DeepCopyFrom(other);
        return;
    }
    m_size = std::exchange(other.m_size, Math::Size2T<unsigned int>());
    m_gridX = other.m_gridX;
    m_gridY = other.m_gridY;
    m_hasVz = std::exchange(other.m_hasVz, false);
    m_ownVx = std::move(other.m_ownVx);
    m_ownVy = std::move(other.m_ownVy);
    m_ownVz = std::move(other.m_ownVz);
    m_vx = std::exchange(other.m_vx, nullptr);
    m_vy = std::exchange(other.m_vy, nullptr);
    m_vz = std::exchange(other.m_vz, nullptr);
}

void VectorFieldData::DeepCopyFrom(const VectorFieldData& other)
{
    if (this == &other)
        return;
    RTE_VERIFY(m_size.width == other.m_size.width && m_size.height == other.m_size.height, QStringLiteral("Source and destination have different sizes."));
    RTE_VERIFY(m_hasVz == other.m_hasVz,
               QStringLiteral("Source and destination have different number of vector components."));
    // Elements per plane, not bytes: 4 x 3 positions give 12 floats.
    const std::uint64_t count = GetRawSize();
    CopyPlane(m_vx, other.m_vx, count);
    CopyPlane(m_vy, other.m_vy, count);
    if (m_hasVz)
        CopyPlane(m_vz, other.m_vz, count);
}

float* VectorFieldData::GetRawPointer(tVectorComponent component)
{
    return const_cast<float*>(std::as_const(*this).GetRawPointer(component));
}

const float* VectorFieldData::GetRawPointer(tVectorComponent component) const
{
    switch (component) {
    case VX:
        return m_vx;
    case VY:
        return m_vy;
    case VZ:
        return m_vz;
    }
    RTE_THROW(RTE::Exception, QStringLiteral("Invalid component type"));
}

void VectorFieldData::Allocate(bool zeroed)
{
    const std::uint64_t count = GetRawSize();
    // The trailing parentheses value-initialise the array to 0; without them the floats are
    // indeterminate until written.
    const auto plane = [count, zeroed] { return zeroed ? new float[count]() : new float[count]; };
    m_ownVx.reset(plane());
    m_ownVy.reset(plane());
    if (m_hasVz)
        m_ownVz.reset(plane());
    m_vx = m_ownVx.get();
    m_vy = m_ownVy.get();
    // Null for two-component data, as m_ownVz was never filled.
    m_vz = m_ownVz.get();
}

} // namespace DataObjects
