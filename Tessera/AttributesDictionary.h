#pragma once

#include "Tessera/AttributeDescriptor.h"

#include "Keel/HierarchyPath.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace DataObjects {

// The process-wide description of attribute names for display, read from "Attributes.xml"
// in the read-only settings folder, with the display units a user chose kept in the user
// settings ("AttributesUnits"). Not thread-safe: use it from one thread at a time.
class AttributesDictionary : public QObject
{
    Q_OBJECT

public:
    struct CustomGroupDefinition
    {
        RTE::HierarchyPath level;
        // Name prefixes without a trailing "*".
        QList<QString> prefixes;
    };

    // Only stored and passed on; the library gives the values no meaning.
    enum DisplayPreference : std::int32_t {
        DefaultDisplayPreference = 1
    };

    // Created on first use; a dictionary file that does not parse throws RTE::FileIOError and
    // the next call tries again. Throws RTE::VerificationFailed after shutdownInstance.
    static AttributesDictionary& getInstance();
    // Saves the display units and refuses every later getInstance.
    static void shutdownInstance();

    // Reads another dictionary file; nothing happens when it does not exist.
    void reset(const QString& path);

    // The first active entry of the name (any letter case) whose scope is None or the asked
    // one; else a descriptor made from a group definition; else a default descriptor.
    AttributeDescriptor getAttribute(const QString& name, AttributeScope scope) const;
    // Only entries count, group definitions do not.
    bool hasAttribute(const QString& name, AttributeScope scope) const;
    std::vector<AttributeDescriptor> getAllAttributesBelowLevel(const RTE::HierarchyPath& level) const;

    AttributeDescriptor getDeviceDataDescriptor() const { return m_deviceDataDescriptor; }
    AttributeDescriptor getCustomImageTagDescriptor() const { return m_customImageTagDescriptor; }
    // The display name of a path below the device-data level.
    QString getDeviceDataName(const RTE::HierarchyPath& path) const;

    std::optional<QString> getLabelFromIdentifier(const QString& name) const;
    std::optional<QString> getIdentifierFromLabel(const QString& label) const;

    std::vector<RTE::HierarchyPath> getLevels() const { return m_levels; }
    // The position of the level in the sorting levels; 4294967295 when it is not there.
    unsigned int getSortingIndex(const RTE::HierarchyPath& level) const;

    // Gives attribute names that start with the prefix (a trailing "*" is dropped) that level.
    void addGroupDefinition(const QString& level, const QString& prefix);
    void addGroupDefinition(const QString& level, const QList<QString>& prefixes);

    // Entries of a name with an entry for this project type stay active alone; other names
    // keep their project-neutral and "default" entries.
    void setProjectTypeIdentifier(const QString& identifier);
    void setAttributeUnit(const AttributeDescriptor& descriptor, const QString& unit);

    void setDisplayPreference(DisplayPreference preference) { m_displayPreference = preference; }
    DisplayPreference getDisplayPreference() const { return m_displayPreference; }
    void notifyDisplayPreferenceObserver();

    std::vector<AttributeDescriptor>::iterator begin() { return m_descriptors.begin(); }
    std::vector<AttributeDescriptor>::iterator end() { return m_descriptors.end(); }
    std::vector<AttributeDescriptor>::const_iterator begin() const { return m_descriptors.begin(); }
    std::vector<AttributeDescriptor>::const_iterator end() const { return m_descriptors.end(); }

signals:
    void attributeUnitChanged(const DataObjects::AttributeDescriptor& descriptor);
    void displayPreferenceChanged(DataObjects::AttributesDictionary::DisplayPreference preference);

private:
    AttributesDictionary();

    bool hasLevel(const RTE::HierarchyPath& level) const;
    CustomGroupDefinition& getCustomGroupDefinition(const RTE::HierarchyPath& level);
    std::optional<CustomGroupDefinition> findCustomGroupDefinition(const QString& name) const;
    // The position of the entry that a lookup by name and scope finds.
    std::optional<std::size_t> find(const QString& name, AttributeScope scope) const;
    void load(const QString& path);
    void readDictEntries(const QString& path);
    void loadAttributesUnits();
    void saveAttributesUnits() const;

    std::vector<AttributeDescriptor> m_descriptors;
    std::vector<RTE::HierarchyPath> m_levels;
    AttributeDescriptor m_deviceDataDescriptor;
    AttributeDescriptor m_customImageTagDescriptor;
    std::vector<CustomGroupDefinition> m_groupDefinitions;
    DisplayPreference m_displayPreference = DefaultDisplayPreference;
};

} // namespace DataObjects
