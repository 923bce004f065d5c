/*
 * Builds, copies, checks and calculates with stacks of vector fields. The constructors collect the
 * planes and then make them share one attribute set and one group of scales, which is why the
 * setters for these touch plane 0 alone. Assignment either replaces the planes or, when a view is
 * the target or the sizes agree, writes content into the planes already held. Arithmetic is passed
 * on plane by plane, after a check of all planes where there is a second operand. Plane 0 is read
 * throughout, so a volume needs at least one plane for nearly everything except being assigned to
 * or destroyed.
 */
#include "Tessera/VectorVolume.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarFields.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

#include <utility>

namespace DataObjects {

namespace {

// Reads plane 0 of both volumes, so neither may be empty.
bool SameSize(const VectorVolume& a, const VectorVolume& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.GetDepth() == b.GetDepth();
}

} // namespace

VectorVolume::VectorVolume(const Math::Size3T<unsigned int>& size, unsigned int gridX, unsigned int gridY,
                           unsigned int gridZ, bool hasVz, unsigned int choices)
{
    // Checked first because the sharing steps below dereference plane 0.
    RTE_VERIFY(size.depth != 0, QStringLiteral("VectorVolume must have at least one z-plane"));
    m_planes.reserve(size.depth);
    for (unsigned int z = 0; z < size.depth; ++z)
        m_planes.push_back(std::make_shared<VectorField>(Math::Size2T<unsigned int>(size.width, size.height), gridX,
                                                         gridY, hasVz, choices));
    ShareAttributesForAllXYPlanes(std::make_shared<AttributesContainer>());
    ShareScalesOverAllXYPlanes();
    // Has to follow the filling of m_planes, since the rule looks at the number of planes.
    SetGridZByRule(gridZ);
}

VectorVolume::VectorVolume(unsigned int width, unsigned int height, unsigned int depth, unsigned int gridX,
                           unsigned int gridY, unsigned int gridZ, bool hasVz, unsigned int choices)
    : VectorVolume(Math::Size3T<unsigned int>(width, height, depth), gridX, gridY, gridZ, hasVz, choices)
{
}

VectorVolume::VectorVolume(const std::vector<std::shared_ptr<VectorField>>& planes, unsigned int gridZ)
    : m_planes(planes)
{
    RTE_VERIFY(!m_planes.empty(), QStringLiteral("VectorVolume must have at least one z-plane"));
    // CheckXYPlanes compares the later planes with plane 0 and tests those for null itself, so
    // plane 0 must be tested here, also when it is the only one.
    RTE_VERIFY(m_planes.front() != nullptr, QStringLiteral("z-plane is NULL"));
    if (m_planes.size() > 1)
        CheckXYPlanes();
    // Plane 0's own set is handed to all planes; the sets the other fields held before are swapped
    // out of them, not merged.
    ShareAttributesForAllXYPlanes(m_planes.front()->GetAttributesSPtr());
    ShareScalesOverAllXYPlanes();
    SetGridZByRule(gridZ);
}

// A single plane has nothing to share its attributes and scales with, and grid z keeps its default
// of 1, so no further setup is needed.
VectorVolume::VectorVolume(std::shared_ptr<VectorField> plane)
{
    RTE_VERIFY(plane != nullptr, QStringLiteral("Vector field is NULL"));
    m_planes.push_back(std::move(plane));
}

VectorVolume::VectorVolume(VectorField&& plane)
{
    m_planes.push_back(std::make_shared<VectorField>(std::move(plane)));
}

VectorVolume::VectorVolume(const VectorVolume& other)
{
    CopyFrom(other);
}

VectorVolume::VectorVolume(VectorVolume&& other) noexcept
    : m_planes(std::move(other.m_planes))
    , m_gridZ(other.m_gridZ)
{
    // The source ends without planes. In that state HasOwnerShip is true and it can be assigned to
    // again, but accessors that read plane 0 must not be called on it.
    other.m_planes.clear();
}

VectorVolume::~VectorVolume() = default;

VectorVolume& VectorVolume::operator=(const VectorVolume& other)
{
    DeepCopyFrom(other);
    return *this;
}

// With equal sizes the content is written into the existing planes and grid z stays as it was;
// otherwise the planes are rebuilt and grid z comes from other. VerifyAssignable runs before
// either, so what it refuses changes nothing.
void VectorVolume::DeepCopyFrom(const VectorVolume& other)
{
    if (this == &other)
        return;
    VerifyAssignable(other);
    if (!m_planes.empty() && SameSize(*this, other))
        TakeContentOf(other, false);
    else
        CopyFrom(other);
}

void VectorVolume::VerifyAssignable(const VectorVolume& other) const
{
    // The test for no planes must come first, as SameSize reads plane 0. An empty volume counts as
    // owning, so it passes and is then rebuilt.
    if (m_planes.empty() || !SameSize(*this, other)) {
        RTE_VERIFY(HasOwnerShip(),
                   QStringLiteral("Assignment of non owning vector volume with different size not possible"));
        return;
    }
    RTE_VERIFY(GetChoicesCount() == other.GetChoicesCount(), QStringLiteral("Different number of choices."));
    // Sizes are equal here, so every z of this volume also exists in other.
    for (unsigned int z = 0; z < GetDepth(); ++z)
        m_planes[z]->VerifyCopyable(*other.m_planes[z]);
}

VectorVolume& VectorVolume::operator=(VectorVolume&& other)
{
    MoveFrom(std::move(other));
    return *this;
}

void VectorVolume::MoveFrom(VectorVolume&& other)
{
    if (this == &other)
        return;
    // The plane pointers are copied, so afterwards both volumes refer to the same fields and a
    // write through one shows in the other. If other is a view, this volume becomes one too.
    if (HasOwnerShip()) {
        m_planes = other.m_planes;
        m_gridZ = other.m_gridZ;
        return;
    }
    RTE_VERIFY(SameSize(*this, other),
               QStringLiteral("Move of a vector volume into a non owning vector volume of different size not possible"));
    // Unlike copy assignment between equal sizes, this also takes over grid z.
    TakeContentOf(other, true);
}

// One plane that views foreign data makes the whole volume non-owning; with no planes the answer
// is true.
bool VectorVolume::HasOwnerShip() const
{
    for (const auto& plane : m_planes)
        if (!plane->HasOwnerShip())
            return false;
    return true;
}

// Relies on the planes sharing plane 0's scale objects: a plane given a scale object of its own
// would miss the change. The other scale setters and SetAttributes depend on sharing in the same
// way.
void VectorVolume::SetScaleX(const Mv::LinearScale& scale)
{
    m_planes.front()->SetScaleX(scale);
}

void VectorVolume::SetScaleY(const Mv::LinearScale& scale)
{
    m_planes.front()->SetScaleY(scale);
}

void VectorVolume::SetScaleZ(const Mv::LinearScale& scale)
{
    m_planes.front()->SetScaleZ(scale);
}

void VectorVolume::SetScaleI(const Mv::LinearScale& scale)
{
    m_planes.front()->SetScaleI(scale);
}

void VectorVolume::SetAttributes(const Attributes& attributes)
{
    m_planes.front()->SetAttributes(attributes);
}

void VectorVolume::SetGrid(unsigned int gridX, unsigned int gridY, unsigned int gridZ)
{
    SetGridZByRule(gridZ);
    // Grid x and y are held by each plane separately, not shared like the scales, so every plane
    // has to be told.
    for (auto& plane : m_planes)
        plane->SetGrid(gridX, gridY);
}

void VectorVolume::SetGridZ(unsigned int gridZ)
{
    SetGridZByRule(gridZ);
}

template <class T>
Math::Point3T<double> VectorVolume::pixelToGrid(T x, T y, T z) const
{
    // Grid vectors sit at the middle of their cell, at grid / 2 in whole numbers. With grid 8,
    // pixel 20 gives (20 - 4) / 8 = 2 and pixel 0 gives -0.5. Converting to double before
    // subtracting keeps unsigned pixels below the middle from wrapping round.
    const auto toGrid = [](T pixel, unsigned int grid) {
        return (static_cast<double>(pixel) - static_cast<double>(grid / 2)) / static_cast<double>(grid);
    };
    return Math::Point3T<double>(toGrid(x, GetGridX()), toGrid(y, GetGridY()), toGrid(z, m_gridZ));
}

Math::Point3T<unsigned int> VectorVolume::gridToPixel(unsigned int x, unsigned int y, unsigned int z) const
{
    // The inverse of pixelToGrid for whole indices: with grid 8, index 2 gives 2 * 8 + 4 = 20;
    // with grid 5, index 3 gives 3 * 5 + 2 = 17. With grid 1 the index is the pixel.
    const auto toPixel = [](unsigned int index, unsigned int grid) { return index * grid + grid / 2; };
    return Math::Point3T<unsigned int>(toPixel(x, GetGridX()), toPixel(y, GetGridY()), toPixel(z, m_gridZ));
}

// Each axis goes through its own scale, and p is used as it comes: no step between grid and pixel
// positions happens here.
template <class T>
Math::Point3T<double> VectorVolume::GetScaled(const Math::Point3T<T>& p) const
{
    return Math::Point3T<double>(GetScaleX().getScaled(static_cast<double>(p.x)),
                                 GetScaleY().getScaled(static_cast<double>(p.y)),
                                 GetScaleZ().getScaled(static_cast<double>(p.z)));
}

template <class T>
Math::Point3T<double> VectorVolume::GetUnscaled(const Math::Point3T<T>& p) const
{
    return Math::Point3T<double>(GetScaleX().getUnscaled(static_cast<double>(p.x)),
                                 GetScaleY().getUnscaled(static_cast<double>(p.y)),
                                 GetScaleZ().getUnscaled(static_cast<double>(p.z)));
}

// The template bodies live in this file, so other files can link just the types instantiated here:
// int, unsigned int, float and double. A further type needs its lines here and the matching extern
// lines in the header.
template Math::Point3T<double> VectorVolume::pixelToGrid(int, int, int) const;
template Math::Point3T<double> VectorVolume::GetScaled(const Math::Point3T<int>&) const;
template Math::Point3T<double> VectorVolume::GetUnscaled(const Math::Point3T<int>&) const;
template Math::Point3T<double> VectorVolume::pixelToGrid(unsigned int, unsigned int, unsigned int) const;
template Math::Point3T<double> VectorVolume::GetScaled(const Math::Point3T<unsigned int>&) const;
template Math::Point3T<double> VectorVolume::GetUnscaled(const Math::Point3T<unsigned int>&) const;
template Math::Point3T<double> VectorVolume::pixelToGrid(float, float, float) const;
template Math::Point3T<double> VectorVolume::GetScaled(const Math::Point3T<float>&) const;
template Math::Point3T<double> VectorVolume::GetUnscaled(const Math::Point3T<float>&) const;
template Math::Point3T<double> VectorVolume::pixelToGrid(double, double, double) const;
template Math::Point3T<double> VectorVolume::GetScaled(const Math::Point3T<double>&) const;
template Math::Point3T<double> VectorVolume::GetUnscaled(const Math::Point3T<double>&) const;

VectorVolume& VectorVolume::operator*=(const ImageVolumeVariant& images)
{
    // All planes are checked before the first is changed, so a mismatch in a later plane does not
    // leave the volume half multiplied.
    VerifyOperands(images);
    for (unsigned int z = 0; z < GetDepth(); ++z)
        *m_planes[z] *= images.getPlane(z);
    return *this;
}

VectorVolume& VectorVolume::operator/=(const ImageVolumeVariant& images)
{
    VerifyOperands(images);
    for (unsigned int z = 0; z < GetDepth(); ++z)
        *m_planes[z] /= images.getPlane(z);
    return *this;
}

VectorVolume& VectorVolume::operator*=(float factor)
{
    for (auto& plane : m_planes)
        *plane *= factor;
    return *this;
}

VectorVolume& VectorVolume::operator/=(float divisor)
{
    for (auto& plane : m_planes)
        *plane /= divisor;
    return *this;
}

VectorVolume& VectorVolume::operator+=(float offset)
{
    for (auto& plane : m_planes)
        *plane += offset;
    return *this;
}

VectorVolume& VectorVolume::operator+=(const VectorVolume& other)
{
    VerifyOperands(other);
    for (unsigned int z = 0; z < GetDepth(); ++z)
        *m_planes[z] += *other.m_planes[z];
    return *this;
}

VectorVolume& VectorVolume::operator-=(const VectorVolume& other)
{
    VerifyOperands(other);
    for (unsigned int z = 0; z < GetDepth(); ++z)
        *m_planes[z] -= *other.m_planes[z];
    return *this;
}

// Compares every later plane with plane 0, which must not be null. Equality with one reference
// plane is enough to make all planes agree with each other.
void VectorVolume::CheckXYPlanes() const
{
    const VectorField& first = *m_planes.front();
    const QList<QString> names = first.GetScalarFields().GetNames();
    for (std::size_t z = 1; z < m_planes.size(); ++z) {
        RTE_VERIFY(m_planes[z] != nullptr, QStringLiteral("z-plane is NULL"));
        const VectorField& plane = *m_planes[z];
        RTE_VERIFY(plane.GetScaleX() == first.GetScaleX(), QStringLiteral("x axis has different scaling."));
        RTE_VERIFY(plane.GetScaleY() == first.GetScaleY(), QStringLiteral("y axis has different scaling."));
        // Just the factor is compared. Planes may differ in the rest of their z scale, which
        // ShareScalesOverAllXYPlanes then replaces with plane 0's.
        RTE_VERIFY(plane.GetScaleZ().getFactor() == first.GetScaleZ().getFactor(),
                   QStringLiteral("z axis has different scaling factor."));
        RTE_VERIFY(plane.GetScaleI() == first.GetScaleI(), QStringLiteral("intensity has different scaling."));
        RTE_VERIFY(plane.GetWidth() == first.GetWidth() && plane.GetHeight() == first.GetHeight(),
                   QStringLiteral("z-planes have different sizes."));
        RTE_VERIFY(plane.GetGridX() == first.GetGridX(), QStringLiteral("z-planes have different x-grids."));
        RTE_VERIFY(plane.GetGridY() == first.GetGridY(), QStringLiteral("z-planes have different y-grids."));
        RTE_VERIFY(plane.GetChoicesCount() == first.GetChoicesCount(),
                   QStringLiteral("z-planes have different choices counts."));
        RTE_VERIFY(plane.HasVz() == first.HasVz(), QStringLiteral("z-planes must have same HasVz-state."));
        // List equality also covers the order, so the same names in another order are refused.
        RTE_VERIFY(plane.GetScalarFields().GetNames() == names, QStringLiteral("scalar field names are different."));
    }
}

void VectorVolume::ShareAttributesForAllXYPlanes(std::shared_ptr<Attributes> attributes)
{
    for (auto& plane : m_planes) {
        // The swap leaves the plane's former set in the variable passed, so each plane needs a
        // fresh copy of the pointer. With one variable for the whole loop, plane 1 would receive
        // plane 0's old set.
        std::shared_ptr<Attributes> shared = attributes;
        plane->SwapAttributes(shared);
    }
}

void VectorVolume::ShareScalesOverAllXYPlanes()
{
    const VectorField& first = *m_planes.front();
    for (std::size_t z = 1; z < m_planes.size(); ++z)
        m_planes[z]->SetSharedScales(first.GetScaleXShared(), first.GetScaleYShared(), first.GetScaleZShared(),
                                     first.GetScaleIShared());
}

void VectorVolume::SetGridZByRule(unsigned int gridZ)
{
    // A distance between planes needs two planes: a requested 8 stays 8 with five planes but
    // becomes 1 with a single one, and a requested 0 becomes 1, which keeps pixelToGrid from
    // dividing by zero.
    m_gridZ = m_planes.size() > 1 && gridZ >= 2 ? gridZ : 1;
}

void VectorVolume::CopyFrom(const VectorVolume& other)
{
    // The copies are gathered in a local list first, so an exception while copying leaves the
    // present planes in place.
    std::vector<std::shared_ptr<VectorField>> planes;
    planes.reserve(other.m_planes.size());
    for (const auto& plane : other.m_planes)
        planes.push_back(std::make_shared<VectorField>(*plane));
    m_planes = std::move(planes);
    // A new container keeps later attribute changes in the copy away from other; the scales are
    // shared again from the copy's own plane 0.
    ShareAttributesForAllXYPlanes(std::make_shared<AttributesContainer>(other.GetAttributes()));
    ShareScalesOverAllXYPlanes();
    m_gridZ = other.m_gridZ;
}

void VectorVolume::VerifyOperands(const VectorVolume& other) const
{
    // The depths must agree before the loop indexes other's planes with this volume's z.
    RTE_VERIFY(GetDepth() == other.GetDepth(),
               QStringLiteral("Arithmetic operations on vector volumes don't allow different grid depths."));
    for (unsigned int z = 0; z < GetDepth(); ++z)
        Private::VerifyArithmeticOperands(*m_planes[z], *other.m_planes[z]);
}

void VectorVolume::VerifyOperands(const ImageVolumeVariant& images) const
{
    // The loop runs over this volume's depth; further image planes are not looked at.
    for (unsigned int z = 0; z < GetDepth(); ++z)
        Private::VerifyArithmeticOperands(*m_planes[z], images.getPlane(z));
}

void VectorVolume::TakeContentOf(const VectorVolume& other, bool withGridZ)
{
    // Every plane is checked before the first is written, so a refusal changes nothing.
    for (unsigned int z = 0; z < GetDepth(); ++z)
        m_planes[z]->VerifyCopyable(*other.m_planes[z]);
    // The other may view the very frame this volume views: what is cleared below is read first.
    const AttributesContainer attributes(other.GetAttributes());
    // Needs equal depth, which both callers have established by comparing sizes.
    for (unsigned int z = 0; z < GetDepth(); ++z)
        m_planes[z]->CopyContentFrom(*other.m_planes[z], true);
    SetScaleX(other.GetScaleX());
    SetScaleY(other.GetScaleY());
    SetScaleZ(other.GetScaleZ());
    SetScaleI(other.GetScaleI());
    // When both volumes hold the same attribute object it already has the right content. Otherwise
    // clearing before merging makes other's set replace the old one: A and B overwritten from B
    // and C end as B and C.
    if (&GetAttributes() != &other.GetAttributes()) {
        GetAttributes().clear();
        GetAttributes().merge(attributes, true);
    }
    if (withGridZ)
        m_gridZ = other.m_gridZ;
}

// The copy constructor gives the result planes of its own, so the operand stays unchanged even
// when it is a view. The other binary operators work the same way.
VectorVolume operator*(const VectorVolume& volume, const ImageVolumeVariant& images)
{
    VectorVolume result(volume);
    result *= images;
    return result;
}

VectorVolume operator/(const VectorVolume& volume, const ImageVolumeVariant& images)
{
    VectorVolume result(volume);
    result /= images;
    return result;
}

// The result starts as a copy of a and so keeps a's grid z, whatever b's is.
VectorVolume operator+(const VectorVolume& a, const VectorVolume& b)
{
    VectorVolume result(a);
    result += b;
    return result;
}

VectorVolume operator-(const VectorVolume& a, const VectorVolume& b)
{
    VectorVolume result(a);
    result -= b;
    return result;
}

VectorVolume operator*(const VectorVolume& volume, double factor)
{
    VectorVolume result(volume);
    // The factor is narrowed to float before use, so digits beyond float precision have no effect.
    result *= static_cast<float>(factor);
    return result;
}

VectorVolume operator/(const VectorVolume& volume, double divisor)
{
    VectorVolume result(volume);
    result /= static_cast<float>(divisor);
    return result;
}

} // namespace DataObjects
