/*
 * Keeps profiles in the order of addition beside a display mode and the attributes of the whole
 * list. Attributes travel as one bundle with the global container and one frame entry per profile,
 * matched by position: getAllAttributes builds it and setAllAttributes puts such a bundle back, so
 * the profile count must not change in between. Access through operator[] checks the index, while
 * the iterators reach the vector directly.
 */
#include "Tessera/ProfileDataList.h"

#include "Tessera/GlobalAndFrameAttributes.h"

#include "Keel/Exception.h"

#include <utility>

namespace DataObjects {

ProfileDataList::ProfileDataList() = default;
ProfileDataList::ProfileDataList(const ProfileDataList& other) = default;
ProfileDataList::ProfileDataList(ProfileDataList&& other) noexcept = default;

ProfileDataList::ProfileDataList(const std::vector<ProfileData>& profiles) : m_profiles(profiles) {}

ProfileDataList::ProfileDataList(std::vector<ProfileData>&& profiles) : m_profiles(std::move(profiles)) {}

ProfileDataList::ProfileDataList(unsigned int count) : m_profiles(count) {}

ProfileDataList::ProfileDataList(std::initializer_list<ProfileData> profiles) : m_profiles(profiles) {}

ProfileDataList::~ProfileDataList() = default;

ProfileDataList& ProfileDataList::operator=(const ProfileDataList& other) = default;
ProfileDataList& ProfileDataList::operator=(ProfileDataList&& other) noexcept = default;

QString ProfileDataList::getTypeIdentifier() const
{
    return TypeIdentifier;
}

GlobalAndFrameAttributes ProfileDataList::getAllAttributes() const
{
    GlobalAndFrameAttributes all;
    all.global = m_globalAttributes;
    all.frames.reserve(m_profiles.size());
    for (const ProfileData& profile : m_profiles)
        all.frames.emplace_back(profile.getAttributes());
    return all;
}

std::unique_ptr<Variant> ProfileDataList::createCopy() const
{
    return std::make_unique<ProfileDataList>(*this);
}

ProfileData& ProfileDataList::operator[](unsigned int i)
{
    // The index is unsigned, so a negative argument arrives as a huge number and is refused here
    // too; an empty list refuses every index.
    if (i >= m_profiles.size())
        RTE_THROW(RTE::InvalidArgumentError, QString());
    return m_profiles[i];
}

const ProfileData& ProfileDataList::operator[](unsigned int i) const
{
    if (i >= m_profiles.size())
        RTE_THROW(RTE::InvalidArgumentError, QString());
    return m_profiles[i];
}

// Growing the vector may move the profiles, so references from operator[] and iterators taken
// earlier must not be used afterwards.
void ProfileDataList::append(const ProfileData& profile)
{
    m_profiles.push_back(profile);
}

void ProfileDataList::append(ProfileData&& profile)
{
    m_profiles.push_back(std::move(profile));
}

void ProfileDataList::clear()
{
    m_profiles.clear();
    m_preferredDisplayMode = PreferredDisplayMode(0);
    m_globalAttributes.clear();
}

void ProfileDataList::SetPreferredDisplaymode(PreferredDisplayMode mode)
{
    m_preferredDisplayMode = mode;
}

void ProfileDataList::setGlobalAttributes(const AttributesContainer& attributes)
{
    m_globalAttributes = attributes;
}

void ProfileDataList::setAllAttributes(const GlobalAndFrameAttributes& attributes)
{
    // Checked first, since the loop reads frames[i] for each profile and the global attributes are
    // replaced just below.
    RTE_VERIFY(attributes.frames.size() == m_profiles.size(),
               QStringLiteral("Mismatch between profile count and profile attributes count"));
    m_globalAttributes = attributes.global;
    for (std::size_t i = 0; i < m_profiles.size(); ++i)
        m_profiles[i].setAttributes(attributes.frames[i]);
}

} // namespace DataObjects
