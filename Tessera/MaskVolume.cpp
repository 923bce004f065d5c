/*
 * Keeps a stack of shared masks together with one size that speaks for all of them. Copying builds
 * new masks, whereas moving and construction from pointers share the existing ones, so a later
 * write through one volume can show in another. Whole-volume operations compare the sizes first
 * and then hand the work to the masks plane by plane.
 */
#include "Tessera/MaskVolume.h"

#include "Tessera/Mask.h"

#include "Keel/Exception.h"

#include <utility>

namespace DataObjects {

MaskVolume::MaskVolume(const Math::Size3T<unsigned int>& size) : m_size(size)
{
    RTE_VERIFY(size.depth != 0, QStringLiteral("At least 1 plane required."));
    m_planes.reserve(size.depth);
    for (unsigned int z = 0; z < size.depth; ++z)
        m_planes.push_back(std::make_shared<Mask>(size.width, size.height));
}

MaskVolume::MaskVolume(unsigned int width, unsigned int height, unsigned int depth)
    : MaskVolume(Math::Size3T<unsigned int>(width, height, depth))
{
}

MaskVolume::MaskVolume(const Planes& planes) : m_planes(planes)
{
    // Must come before the size is read, because planes[0] of an empty vector is undefined.
    RTE_VERIFY(!planes.empty(), QStringLiteral("At least 1 plane required"));
    m_size = Math::Size3T<unsigned int>(planes[0]->GetWidth(), planes[0]->GetHeight(),
                                        static_cast<unsigned int>(planes.size()));
}

MaskVolume::MaskVolume(std::shared_ptr<Mask> plane)
    : m_planes{plane}
    , m_size(plane->GetWidth(), plane->GetHeight(), 1)
{
}

MaskVolume::MaskVolume(const Mask& plane) : MaskVolume(std::make_shared<Mask>(plane))
{
}

// The new plane takes over the argument's memory and its ownership flag, so a plane made from a
// view still depends on the viewed memory.
MaskVolume::MaskVolume(Mask&& plane) : MaskVolume(std::make_shared<Mask>(std::move(plane)))
{
}

// Each plane goes through Mask's copy constructor, so the new volume owns all its memory even
// where the source planes are views.
MaskVolume::MaskVolume(const MaskVolume& other) : m_size(other.m_size)
{
    m_planes.reserve(other.m_planes.size());
    for (const auto& plane : other.m_planes)
        m_planes.push_back(std::make_shared<Mask>(*plane));
}

MaskVolume::MaskVolume(MaskVolume&& other) : m_planes(other.m_planes), m_size(other.m_size)
{
}

MaskVolume::~MaskVolume() = default;

bool MaskVolume::HasSameSize(const MaskVolume& other) const
{
    return m_size.width == other.m_size.width && m_size.height == other.m_size.height &&
           m_size.depth == other.m_size.depth;
}

MaskVolume& MaskVolume::operator=(const MaskVolume& other)
{
    DeepCopyFrom(other);
    return *this;
}

void MaskVolume::DeepCopyFrom(const MaskVolume& other)
{
    if (this == &other)
        return;
    RTE_VERIFY(HasSameSize(other), QStringLiteral("Mask volume has a different size"));
    // The copies are completed before m_planes is touched, so a failed allocation leaves this
    // volume unchanged. m_size needs no update, as the sizes were just found equal.
    Planes copies;
    copies.reserve(other.m_planes.size());
    for (const auto& plane : other.m_planes)
        copies.push_back(std::make_shared<Mask>(*plane));
    m_planes = std::move(copies);
}

MaskVolume& MaskVolume::operator=(MaskVolume&& other)
{
    MoveFrom(std::move(other));
    return *this;
}

void MaskVolume::MoveFrom(MaskVolume&& other)
{
    if (this == &other)
        return;
    m_size = other.m_size;
    m_planes = other.m_planes;
}

MaskVolume& MaskVolume::operator=(bool valid)
{
    for (const auto& plane : m_planes)
        plane->Fill(valid);
    return *this;
}

MaskVolume& MaskVolume::operator&=(const MaskVolume& other)
{
    RTE_VERIFY(HasSameSize(other), QStringLiteral("Size of mask volumes is different"));
    // Works in the existing masks, so volumes sharing them see the result; each pair of planes
    // also has its own size check in Mask.
    for (std::size_t z = 0; z < m_planes.size(); ++z)
        *m_planes[z] &= *other.m_planes[z];
    return *this;
}

bool MaskVolume::IsValid(unsigned int x, unsigned int y, unsigned int z) const
{
    return m_planes[z]->IsValid(x, y);
}

bool MaskVolume::IsValid(const Math::Point3T<int>& position) const
{
    // Coordinates must lie inside the volume and not be negative: -1 would become 4294967295 as an
    // unsigned index.
    return IsValid(unsigned(position.x), unsigned(position.y), unsigned(position.z));
}

void MaskVolume::SetValid(unsigned int x, unsigned int y, unsigned int z, bool valid)
{
    m_planes[z]->SetValid(x, y, valid);
}

void MaskVolume::SetValid(const Math::Point3T<int>& position, bool valid)
{
    SetValid(unsigned(position.x), unsigned(position.y), unsigned(position.z), valid);
}

} // namespace DataObjects
