#pragma once

#include "Tessera/AttributesContainer.h"
#include "Tessera/ProfileData.h"
#include "Tessera/Variant.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace DataObjects {

// An ordered list of profiles that stands alone in a set, with a display mode for viewers
// and attributes of the list as a whole.
class ProfileDataList : public Variant
{
public:
    // How a viewer shows the list; the numbers belong to the viewers and pass through unchanged.
    enum PreferredDisplayMode : std::int32_t
    {
    };

    // "ProfileDataList", set as the library loads.
    static const QString TypeIdentifier;

    ProfileDataList();
    ProfileDataList(const ProfileDataList& other);
    ProfileDataList(ProfileDataList&& other) noexcept;
    explicit ProfileDataList(const std::vector<ProfileData>& profiles);
    explicit ProfileDataList(std::vector<ProfileData>&& profiles);
    // count default profiles.
    explicit ProfileDataList(unsigned int count);
    ProfileDataList(std::initializer_list<ProfileData> profiles);
    ~ProfileDataList() override;

    ProfileDataList& operator=(const ProfileDataList& other);
    ProfileDataList& operator=(ProfileDataList&& other) noexcept;

    QString getTypeIdentifier() const override;
    // The global attributes and one frame container per profile, without scales.
    GlobalAndFrameAttributes getAllAttributes() const override;
    std::unique_ptr<Variant> createCopy() const override;

    // Refuses an index past the last profile with RTE::InvalidArgumentError.
    ProfileData& operator[](unsigned int i);
    const ProfileData& operator[](unsigned int i) const;

    unsigned int GetSize() const { return static_cast<unsigned int>(m_profiles.size()); }
    bool isEmpty() const { return m_profiles.empty(); }
    std::vector<ProfileData>::iterator begin() { return m_profiles.begin(); }
    std::vector<ProfileData>::iterator end() { return m_profiles.end(); }
    std::vector<ProfileData>::const_iterator begin() const { return m_profiles.begin(); }
    std::vector<ProfileData>::const_iterator end() const { return m_profiles.end(); }

    void append(const ProfileData& profile);
    void append(ProfileData&& profile);
    // No profiles, mode 0 and no global attributes.
    void clear();

    PreferredDisplayMode GetPreferredDisplayMode() const { return m_preferredDisplayMode; }
    void SetPreferredDisplaymode(PreferredDisplayMode mode);

    Attributes& getAttributes() { return m_globalAttributes; }
    const Attributes& getAttributes() const { return m_globalAttributes; }
    void setGlobalAttributes(const AttributesContainer& attributes);
    // The global container and, per profile, its attributes. A bundle with another number
    // of frames than profiles is refused before anything changes.
    void setAllAttributes(const GlobalAndFrameAttributes& attributes);

private:
    std::vector<ProfileData> m_profiles;
    PreferredDisplayMode m_preferredDisplayMode = PreferredDisplayMode(0);
    AttributesContainer m_globalAttributes;
};

} // namespace DataObjects

Q_DECLARE_METATYPE(DataObjects::ProfileDataList)
