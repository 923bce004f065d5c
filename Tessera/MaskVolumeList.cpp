/*
 * Holds one shared volume per index and applies whole-list operations volume by volume. Copy
 * construction shares the volumes, while copy assignment keeps this list's volume objects and
 * gives them new masks. The constructors refuse an empty list, and the size getters rely on that
 * by reading volume 0.
 */
#include "Tessera/MaskVolumeList.h"

#include "Tessera/MaskVolume.h"

#include "Keel/Exception.h"

#include <utility>

namespace DataObjects {

namespace {

const QString emptyList = QStringLiteral("List size of mask volumes not allowed to be zero");

} // namespace

MaskVolumeList::MaskVolumeList(const Math::Size3T<unsigned int>& size, unsigned int count)
{
    RTE_VERIFY(count != 0, emptyList);
    m_volumes.reserve(count);
    // A separate make_shared per round gives each entry its own masks; one volume pushed count
    // times would make all entries change together.
    for (unsigned int i = 0; i < count; ++i)
        m_volumes.push_back(std::make_shared<MaskVolume>(size));
}

MaskVolumeList::MaskVolumeList(unsigned int width, unsigned int height, unsigned int depth, unsigned int count)
    : MaskVolumeList(Math::Size3T<unsigned int>(width, height, depth), count)
{
}

MaskVolumeList::MaskVolumeList(const Volumes& volumes) : m_volumes(volumes)
{
    RTE_VERIFY(!volumes.empty(), emptyList);
}

MaskVolumeList::MaskVolumeList(std::vector<MaskVolume>&& volumes)
{
    RTE_VERIFY(!volumes.empty(), emptyList);
    m_volumes.reserve(volumes.size());
    // Moving a MaskVolume shares its planes, so no mask bytes are copied and writes to the new
    // volumes reach the masks of the given ones.
    for (MaskVolume& volume : volumes)
        m_volumes.push_back(std::make_shared<MaskVolume>(std::move(volume)));
}

// Copies pointers only: a write through either list shows in both, unlike after operator=.
MaskVolumeList::MaskVolumeList(const MaskVolumeList& other) = default;

MaskVolumeList::~MaskVolumeList() = default;

MaskVolumeList& MaskVolumeList::operator=(const MaskVolumeList& other)
{
    DeepCopyFrom(other);
    return *this;
}

void MaskVolumeList::DeepCopyFrom(const MaskVolumeList& other)
{
    if (this == &other)
        return;
    const QString differentSize = QStringLiteral("Mask volume list have a different size");
    // The counts must agree before the loops, which index both lists by the same i.
    RTE_VERIFY(m_volumes.size() == other.m_volumes.size(), differentSize);
    // Every size first, so that a mismatch leaves every volume as it was.
    for (std::size_t i = 0; i < m_volumes.size(); ++i)
        RTE_VERIFY(m_volumes[i]->HasSameSize(*other.m_volumes[i]), differentSize);
    for (std::size_t i = 0; i < m_volumes.size(); ++i)
        *m_volumes[i] = *other.m_volumes[i];
}

void MaskVolumeList::operator=(bool valid)
{
    for (const auto& volume : m_volumes)
        *volume = valid;
}

MaskVolumeList& MaskVolumeList::operator&=(const MaskVolumeList& other)
{
    RTE_VERIFY(m_volumes.size() == other.m_volumes.size(), QStringLiteral("Size of mask volumes is different"));
    // Only the counts are compared up front; the size of each pair is checked by MaskVolume when
    // the loop reaches it.
    for (std::size_t i = 0; i < m_volumes.size(); ++i)
        *m_volumes[i] &= *other.m_volumes[i];
    return *this;
}

void MaskVolumeList::MoveFrom(MaskVolumeList&& other)
{
    if (this == &other)
        return;
    m_volumes = std::move(other.m_volumes);
    // A moved-from vector is valid but its content is unspecified, so clearing makes sure that
    // other is empty.
    other.m_volumes.clear();
}

unsigned int MaskVolumeList::GetWidth() const
{
    return m_volumes.front()->GetWidth();
}

unsigned int MaskVolumeList::GetHeight() const
{
    return m_volumes.front()->GetHeight();
}

unsigned int MaskVolumeList::GetDepth() const
{
    return m_volumes.front()->GetDepth();
}

Math::Size3T<unsigned int> MaskVolumeList::GetVolumeSize() const
{
    return m_volumes.front()->GetSize();
}

} // namespace DataObjects
