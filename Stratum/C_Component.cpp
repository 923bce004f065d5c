/*
 * Holds a named stack of planes with one element type and one value scale, and edits that stack
 * plane by plane. The constructor fills it from C_PlaneFactory when given a size source; otherwise
 * callers add planes themselves. Planes sit in shared pointers, so one that a caller also holds
 * outlives its removal here. GetPlane answers null for an index past the end, while SetPlane,
 * InsertPlanes and RemovePlane throw.
 */
#include "Stratum/C_Component.h"

#include "Keel/Exception.h"
#include "Stratum/C_PlaneFactory.h"
#include "Stratum/I_Frame.h"
#include "Stratum/IndexMessage.h"

namespace BufferApi {

Mv::LinearScale DefaultComponentScale()
{
    static const QString counts = QStringLiteral("counts");
    return Mv::LinearScale(1.0, 0.0, counts, QString());
}

C_Component::C_Component(const std::string& name, E_DataType type, const I_Frame* sizeSource, bool createPlanes,
                         const std::vector<void*>& planeMemory)
    : m_type(type)
    , m_name(name)
{
    // This check runs before any plane is made; it refuses the bare prefix, while "TS:a" passes.
    if (name == "TS:")
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Empty scalar field names (\"TS:\") are not allowed."));
    if (sizeSource && createPlanes) {
        unsigned sizeX = 0;
        unsigned sizeY = 0;
        unsigned sizeZ = 0;
        sizeSource->GetSize(sizeX, sizeY, sizeZ);
        // An empty list means that no memory is supplied; otherwise there must be exactly one
        // pointer for each z, because the loop below indexes it by z.
        if (!planeMemory.empty() && planeMemory.size() != sizeZ)
            RTE_THROW(RTE::Exception,
                      QStringLiteral("Not enough plane data memory defined for required number of planes"));
        m_planes.reserve(sizeZ);
        for (unsigned z = 0; z < sizeZ; ++z) {
            const C_PlaneBaseParam param(sizeX, sizeY, planeMemory.empty() ? nullptr : planeMemory[z]);
            I_PlaneBase* plane = C_PlaneFactory::GetInstance()->CreatePlane(type, param);
            if (!plane) {
                m_planes.clear();
                RTE_THROW(RTE::Exception, QStringLiteral("Plane of of memory."));
            }
            m_planes.emplace_back(plane);
        }
    }
    m_scale = DefaultComponentScale();
}

// Clones each plane with its data, so the copy shares no plane with the original.
C_Component::C_Component(const C_Component& other)
    : I_Component(other)
    , m_type(other.m_type)
    , m_scale(other.m_scale)
    , m_name(other.m_name)
{
    m_planes.reserve(other.m_planes.size());
    for (const auto& plane : other.m_planes)
        m_planes.emplace_back(plane->Clone(true));
}

C_Component::~C_Component() = default;

I_PlaneBase* C_Component::GetPlane(unsigned index) const
{
    return index < m_planes.size() ? m_planes[index].get() : nullptr;
}

// Replaces a plane only by one of the same width, height and element type, so the stack stays
// uniform. All checks come before the assignment, so a refused plane leaves the old one in place.
void C_Component::SetPlane(unsigned index, std::shared_ptr<I_PlaneBase> plane)
{
    if (index >= m_planes.size())
        STRATUM_THROW_INDEX("Plane index was out of bounds.", index, unsigned(m_planes.size()) - 1u);
    if (!plane)
        RTE_THROW(RTE::Exception, QStringLiteral("New plane is invalid."));
    const I_PlaneBase& old = *m_planes[index];
    if (plane->GetWidth() != old.GetWidth() || plane->GetHeight() != old.GetHeight())
        RTE_THROW(RTE::Exception, QStringLiteral("Plane size is different."));
    if (plane->GetDataType() != old.GetDataType())
        RTE_THROW(RTE::Exception, QStringLiteral("Plane type is different."));
    m_planes[index] = std::move(plane);
}

C_Component* C_Component::Clone(bool copyData) const
{
    if (copyData)
        return new C_Component(*this);
    // Without data the planes are cloned empty of the source's values, but name, type, scale and
    // plane count still match.
    auto* copy = new C_Component(m_name, m_type);
    copy->m_scale = m_scale;
    copy->m_planes.reserve(m_planes.size());
    for (const auto& plane : m_planes)
        copy->m_planes.emplace_back(plane->Clone(false));
    return copy;
}

// Compares type, name, plane count and plane sizes; neither element values nor the scale take
// part.
bool C_Component::IsEqual(const C_Component* other) const
{
    if (!other || other->m_type != m_type || other->m_name != m_name || other->m_planes.size() != m_planes.size())
        return false;
    for (std::size_t i = 0; i < m_planes.size(); ++i)
        if (!m_planes[i]->IsSameSize(other->m_planes[i].get()))
            return false;
    return true;
}

// Takes ownership of the plane. Unlike SetPlane it compares neither size nor type, so the caller
// must pass a matching plane.
void C_Component::AddPlane(I_PlaneBase* plane)
{
    m_planes.emplace_back(plane);
}

// Puts the given plane before position index, followed by count - 1 planes from its CreateSame: a
// count of 3 inserts the plane and two more. The index must name an existing plane, so appending
// goes through AddPlane.
void C_Component::InsertPlanes(unsigned index, unsigned count, I_PlaneBase* plane)
{
    // Ownership is taken first, so the plane is freed if the index is refused.
    std::shared_ptr<I_PlaneBase> given(plane);
    if (index >= m_planes.size())
        STRATUM_THROW_INDEX("Plane index was out of bounds.", index, unsigned(m_planes.size()) - 1u);
    std::vector<std::shared_ptr<I_PlaneBase>> inserted;
    inserted.reserve(count == 0 ? 1 : count);
    inserted.push_back(given);
    for (unsigned i = 1; i < count; ++i)
        inserted.emplace_back(given->CreateSame());
    m_planes.insert(m_planes.begin() + index, inserted.begin(), inserted.end());
}

void C_Component::RemovePlane(unsigned index)
{
    if (index >= m_planes.size())
        STRATUM_THROW_INDEX("Plane index was out of bounds.", index, unsigned(m_planes.size()) - 1u);
    m_planes.erase(m_planes.begin() + index);
}

// Keeps the first count planes; zero or a negative count empties the stack, and a count beyond the
// size changes nothing.
void C_Component::TruncatePlanes(int count)
{
    if (count <= 0)
        m_planes.clear();
    else if (std::size_t(count) < m_planes.size())
        m_planes.resize(std::size_t(count));
}

void C_Component::RemovePlanes(int first, int count)
{
    // The 64-bit type keeps the comparisons with int arguments signed.
    const auto size = static_cast<long long>(m_planes.size());
    if (first >= size)
        return;
    // A negative start moves to 0 without shortening the count: first -3 with count 5 removes
    // planes 0 to 4.
    if (first < 0)
        first = 0;
    // The count is cut at the end of the stack: with 10 planes, first 8 and count 5 remove two.
    const long long removed = std::min<long long>(count, size - first);
    if (removed <= 0)
        return;
    m_planes.erase(m_planes.begin() + first, m_planes.begin() + first + removed);
}

} // namespace BufferApi
