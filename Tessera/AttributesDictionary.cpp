/*
 * Reads attribute descriptions from an XML file and answers questions about labels, units, levels
 * and scopes. The single instance loads the file on first use and then lays the user's stored unit
 * choices over the entries. Lookups by name and scope go through find, which sees only active
 * entries; setProjectTypeIdentifier decides which those are. Names the file does not describe can
 * still get a level through registered prefix groups. Unit changes stay in memory until
 * shutdownInstance saves them, after which the instance may no longer be requested.
 */
#include "Tessera/AttributesDictionary.h"

#include "Tessera/AttributeNames.h"

#include "Keel/Exception.h"
#include "Keel/Locations.h"
#include "Keel/MvPugi.h"
#include "Keel/SettingsDocument.h"

#include <QFileInfo>
#include <QStringList>

#include <limits>
#include <map>
#include <set>

namespace DataObjects {

namespace {

// Splits level texts into the parts of a hierarchy path, both in the XML file and in group
// definitions.
const QString separator = QStringLiteral("/");
const QString mapClass = QStringLiteral("map");
const QString pairClass = QStringLiteral("pair");
const QString itemKey = QStringLiteral("item");
const QString keyKey = QStringLiteral("key");
const QString valueKey = QStringLiteral("value");

// A local static behind a function exists from the first call on, whatever the initialisation
// order of other globals. The returned reference is also how shutdownInstance sets the flag.
bool& shutDown()
{
    static bool flag = false;
    return flag;
}

// A missing child yields an empty string, because pugixml's null nodes return empty text.
QString childText(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.child(name).child_value());
}

RTE::HierarchyPath levelOf(const pugi::xml_node& node)
{
    return RTE::HierarchyPath(childText(node, "level"), separator);
}

// Lines without empty ones, each trimmed, joined by single line feeds.
QString descriptionText(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    return lines.join(QLatin1Char('\n'));
}

// Ranks the audience without regard to case. Any other text, including an absent attribute, gives
// 0.
unsigned int visibilityOf(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("developer"))
        return 2;
    if (lower == QLatin1String("service"))
        return 1;
    return 0;
}

// Absent or unknown text gives None, and find accepts an entry with scope None for every requested
// scope.
AttributeScope scopeOf(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("global"))
        return AttributeScope::Global;
    if (lower == QLatin1String("frame"))
        return AttributeScope::Frame;
    if (lower == QLatin1String("devicedata"))
        return AttributeScope::DeviceData;
    if (lower == QLatin1String("customimagetag"))
        return AttributeScope::CustomImageTag;
    return AttributeScope::None;
}

AttributeDescriptor attributeEntry(const pugi::xml_node& node)
{
    AttributeDescriptor entry;
    entry.name = MvPugi::attributeAsQString(node, "name");
    entry.label = MvPugi::attributeAsQString(node, "label");
    entry.unit = MvPugi::attributeAsQString(node, "unit");
    // The display unit starts out equal to the file's unit; a later difference between the two
    // marks a user choice worth saving.
    entry.displayUnit = entry.unit;
    entry.unitSwitch = MvPugi::attributeAsQString(node, "unitswitch").toLower() == QLatin1String("true");
    entry.visibility = visibilityOf(MvPugi::attributeAsQString(node, "visibility"));
    entry.scope = scopeOf(MvPugi::attributeAsQString(node, "scope"));
    entry.visualizer = MvPugi::attributeAsQString(node, "visualizer");
    entry.project = MvPugi::attributeAsQString(node, "project");
    entry.level = levelOf(node);
    entry.tip = childText(node, "tip");
    entry.description = descriptionText(childText(node, "description"));
    entry.developerInfo = childText(node, "developerInfo");
    // All entries start active, so until setProjectTypeIdentifier is called, project-specific
    // variants take part in lookups too.
    entry.active = true;
    return entry;
}

// The device-data and custom-image-tag entries; an empty node gives the empty level.
AttributeDescriptor sectionEntry(const pugi::xml_node& node)
{
    AttributeDescriptor entry;
    entry.level = levelOf(node);
    entry.tip = childText(node, "tip");
    entry.description = childText(node, "description").remove(QLatin1Char('\t'));
    entry.developerInfo = childText(node, "developerInfo").remove(QLatin1Char('\t'));
    entry.active = true;
    return entry;
}

} // namespace

AttributesDictionary::AttributesDictionary()
{
    load(RTE::Locations::getReadOnlySettingsPath() + QStringLiteral("Attributes.xml"));
}

AttributesDictionary& AttributesDictionary::getInstance()
{
    RTE_VERIFY(!shutDown(), QStringLiteral("AttributesDictionary used after shutdown!"));
    // Built on the first call. If loading throws, the static counts as not constructed and the
    // next call tries again.
    static AttributesDictionary instance;
    return instance;
}

void AttributesDictionary::shutdownInstance()
{
    // Saving must come first, as getInstance refuses to work once the flag is set. If no instance
    // exists yet, this call creates one; a second shutdown fails the check in getInstance.
    getInstance().saveAttributesUnits();
    shutDown() = true;
}

// Replaces the descriptions with those of another file; a path that does not exist changes
// nothing. Group definitions survive, but the new entries are all active again, so the project
// type has to be set anew. Unit choices not yet saved are lost.
void AttributesDictionary::reset(const QString& path)
{
    load(path);
}

void AttributesDictionary::load(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    // The entries must be in place before the units are loaded, since the stored units are written
    // into them.
    readDictEntries(path);
    loadAttributesUnits();
}

void AttributesDictionary::readDictEntries(const QString& path)
{
    pugi::xml_document document;
    // The file is parsed before the old content is cleared, so a file that cannot be loaded leaves
    // the dictionary as it was.
    if (!MvPugi::loadFromFile(document, path))
        RTE_THROW(RTE::FileIOError, QStringLiteral("File %1 could not be loaded.").arg(path));

    m_descriptors.clear();
    m_levels.clear();
    m_deviceDataDescriptor = AttributeDescriptor();
    m_customImageTagDescriptor = AttributeDescriptor();

    // The order of the level elements in the file becomes the sorting index.
    for (const pugi::xpath_node& level : document.select_nodes("/attributeTraits/sorting/level"))
        m_levels.emplace_back(MvPugi::attributeAsQString(level.node(), "name"), separator);
    for (const pugi::xpath_node& entry : document.select_nodes("/attributeTraits/attributes/attribute"))
        m_descriptors.push_back(attributeEntry(entry.node()));

    m_deviceDataDescriptor = sectionEntry(document.select_node("/attributeTraits/deviceData").node());
    // A section level missing from the sorting list is appended and ranks after the listed ones:
    // with five listed levels it gets index 5. The check avoids a duplicate when the file already
    // lists it.
    if (!hasLevel(m_deviceDataDescriptor.level))
        m_levels.push_back(m_deviceDataDescriptor.level);
    m_customImageTagDescriptor = sectionEntry(document.select_node("/attributeTraits/customImageTags").node());
    if (!hasLevel(m_customImageTagDescriptor.level))
        m_levels.push_back(m_customImageTagDescriptor.level);
}

// Returns the first active entry in file order whose name matches in any case and whose scope is
// None or the requested one. An entry with scope Frame is thus not found when asking for None,
// while an entry with scope None is found for Frame.
std::optional<std::size_t> AttributesDictionary::find(const QString& name, AttributeScope scope) const
{
    for (std::size_t i = 0; i < m_descriptors.size(); ++i) {
        const AttributeDescriptor& entry = m_descriptors[i];
        if (entry.active && entry.name.compare(name, Qt::CaseInsensitive) == 0
            && (entry.scope == AttributeScope::None || entry.scope == scope))
            return i;
    }
    return std::nullopt;
}

// Tries the dictionary entry first, then the prefix groups. A group match yields a synthetic
// descriptor with the name as its label and no unit; with no match at all, the result is a default
// descriptor with an empty name.
AttributeDescriptor AttributesDictionary::getAttribute(const QString& name, AttributeScope scope) const
{
    if (const std::optional<std::size_t> index = find(name, scope))
        return m_descriptors[*index];
    AttributeDescriptor grouped;
    if (const std::optional<CustomGroupDefinition> group = findCustomGroupDefinition(name)) {
        grouped.name = name;
        grouped.label = name;
        grouped.scope = scope;
        grouped.level = group->level;
        grouped.active = true;
    }
    return grouped;
}

// Looks at dictionary entries only, so it can be false for a name that getAttribute still
// describes through a group.
bool AttributesDictionary::hasAttribute(const QString& name, AttributeScope scope) const
{
    return find(name, scope).has_value();
}

// Gives copies in file order, so later unit changes do not show in them.
std::vector<AttributeDescriptor> AttributesDictionary::getAllAttributesBelowLevel(const RTE::HierarchyPath& level) const
{
    std::vector<AttributeDescriptor> found;
    for (const AttributeDescriptor& entry : m_descriptors) {
        if (entry.level.StartsWith(level) && entry.isVisible())
            found.push_back(entry);
    }
    return found;
}

// Builds a short name from what remains of the path below the device-data level: nothing gives an
// empty name, "Laser" gives "Laser - Value", and "A/Laser/Power" gives "Laser - Power", since only
// the last two parts are used.
QString AttributesDictionary::getDeviceDataName(const RTE::HierarchyPath& path) const
{
    const RTE::HierarchyPath below = path.TrimParents(m_deviceDataDescriptor.level);
    switch (below.GetDepth()) {
    case 0:
        return QString();
    case 1:
        return below.Last() + QStringLiteral(" - Value");
    default:
        return below.GetParent().Last() + QStringLiteral(" - ") + below.Last();
    }
}

// The match is case-sensitive and ignores scope and activity, unlike find. If several entries
// share the name, the first in the file supplies the label.
std::optional<QString> AttributesDictionary::getLabelFromIdentifier(const QString& name) const
{
    for (const AttributeDescriptor& entry : m_descriptors) {
        if (entry.name == name)
            return entry.label;
    }
    return std::nullopt;
}

// Labels need not be unique; the first entry carrying the label wins.
std::optional<QString> AttributesDictionary::getIdentifierFromLabel(const QString& label) const
{
    for (const AttributeDescriptor& entry : m_descriptors) {
        if (entry.label == label)
            return entry.name;
    }
    return std::nullopt;
}

// Position in the sorting list, lower first. An unknown level gets the largest unsigned value, so
// it sorts behind all known ones, and hasLevel uses that value as its "not found" mark.
unsigned int AttributesDictionary::getSortingIndex(const RTE::HierarchyPath& level) const
{
    for (std::size_t i = 0; i < m_levels.size(); ++i) {
        if (m_levels[i] == level)
            return static_cast<unsigned int>(i);
    }
    return std::numeric_limits<unsigned int>::max();
}

bool AttributesDictionary::hasLevel(const RTE::HierarchyPath& level) const
{
    return getSortingIndex(level) != std::numeric_limits<unsigned int>::max();
}

void AttributesDictionary::addGroupDefinition(const QString& level, const QString& prefix)
{
    // An empty prefix is turned away here, before the list overload could create a group without
    // prefixes.
    if (level.isEmpty() || prefix.isEmpty())
        return;
    addGroupDefinition(level, QList<QString>{prefix});
}

void AttributesDictionary::addGroupDefinition(const QString& level, const QList<QString>& prefixes)
{
    if (level.isEmpty())
        return;
    // The reference points into m_groupDefinitions and stays usable because the loop adds no
    // groups.
    CustomGroupDefinition& group = getCustomGroupDefinition(RTE::HierarchyPath(level, separator));
    // Taken by value, since the copy is shortened below.
    for (QString prefix : prefixes) {
        // The star is optional: "Laser*" and "Laser" define the same prefix.
        if (prefix.endsWith(QLatin1Char('*')))
            prefix.chop(1);
        // An empty prefix, such as what is left of "*", must not be stored: every name starts with
        // it, so the group would capture all undescribed attributes.
        if (!prefix.isEmpty() && !group.prefixes.contains(prefix))
            group.prefixes.append(prefix);
    }
}

// Finds the group for a level or creates it, so repeated definitions for one level collect in a
// single group. The reference should not be kept once another group may be added.
AttributesDictionary::CustomGroupDefinition& AttributesDictionary::getCustomGroupDefinition(const RTE::HierarchyPath& level)
{
    for (CustomGroupDefinition& group : m_groupDefinitions) {
        if (group.level == level)
            return group;
    }
    m_groupDefinitions.push_back({level, {}});
    return m_groupDefinitions.back();
}

// Groups are tried in the order they were defined and the first matching prefix decides, not the
// longest. If "Las" was registered before "Laser", "LaserPower" falls into the group of "Las".
std::optional<AttributesDictionary::CustomGroupDefinition>
AttributesDictionary::findCustomGroupDefinition(const QString& name) const
{
    for (const CustomGroupDefinition& group : m_groupDefinitions) {
        for (const QString& prefix : group.prefixes) {
            if (name.startsWith(prefix, Qt::CaseInsensitive))
                return group;
        }
    }
    return std::nullopt;
}

void AttributesDictionary::setProjectTypeIdentifier(const QString& identifier)
{
    // First pass: collects the names that have a variant for this project. It must be complete
    // before the second pass, because a general entry can precede its specific variant in the
    // file.
    std::set<QString> specific;
    for (const AttributeDescriptor& entry : m_descriptors) {
        if (!entry.project.isEmpty() && entry.project == identifier)
            specific.insert(entry.name);
    }
    for (AttributeDescriptor& entry : m_descriptors) {
        // A name with a specific variant uses only that one; other names use their general
        // entries, with an empty or "default" project. If "Gain" exists without a project and for
        // "X", identifier "X" activates only the second, and any other identifier only the first.
        if (specific.count(entry.name) != 0)
            entry.active = entry.project == identifier;
        else
            entry.active = entry.project.isEmpty() || entry.project == QLatin1String("default");
    }
}

// Changes the unit of the active entry that matches the descriptor's name and scope. If there is
// none, nothing happens and no signal is sent.
void AttributesDictionary::setAttributeUnit(const AttributeDescriptor& descriptor, const QString& unit)
{
    const std::optional<std::size_t> index = find(descriptor.name, descriptor.scope);
    if (!index)
        return;
    m_descriptors[*index].displayUnit = unit;
    // Sent after the change, so receivers get the descriptor with its new unit.
    emit attributeUnitChanged(m_descriptors[*index]);
}

// Repeats the current preference to listeners without changing it.
void AttributesDictionary::notifyDisplayPreferenceObserver()
{
    emit displayPreferenceChanged(m_displayPreference);
}

void AttributesDictionary::loadAttributesUnits()
{
    // Having no stored document is the normal case for a user who never chose a unit; the file's
    // units then stay.
    if (!Storage::SettingsDocument::DocumentExists(Storage::UserScope, AttributesUnitsDocumentName))
        return;
    const Storage::SettingsDocument document(Storage::UserScope, AttributesUnitsDocumentName, Storage::LoadOnly);
    // The map must be a single node with the class name that saveAttributesUnits writes; anything
    // else is ignored and leaves the units alone.
    if (!document.Contains(AttributeUnitsMapKey) || document.IsCollection(AttributeUnitsMapKey))
        return;
    const std::shared_ptr<Storage::Settings> map = document.GetNode(AttributeUnitsMapKey);
    if (!map->IsClass(mapClass))
        return;
    std::set<QString> seen;
    for (unsigned long long i = 0; i < map->Count(itemKey); ++i) {
        const std::shared_ptr<const Storage::Settings> pair = map->GetCollectionNode(itemKey, i);
        const QString name = pair->Get(keyKey, QString());
        // When a name occurs in several pairs, the first counts and the rest are skipped.
        if (!seen.insert(name).second)
            continue;
        for (AttributeDescriptor& entry : m_descriptors) {
            // Names are compared exactly, and only the first entry with that name receives the
            // unit. Stored names the dictionary no longer has are passed over.
            if (entry.name == name) {
                entry.displayUnit = pair->Get(valueKey, QString());
                break;
            }
        }
    }
}

void AttributesDictionary::saveAttributesUnits() const
{
    // Collects only units that differ from the file's, one per name and sorted by name. Entries
    // left at the default are not stored, so they follow the file if its unit changes.
    std::map<QString, QString> chosen;
    for (const AttributeDescriptor& entry : m_descriptors) {
        if (entry.displayUnit != entry.unit)
            chosen[entry.name] = entry.displayUnit;
    }
    Storage::SettingsDocument document(Storage::UserScope, AttributesUnitsDocumentName, Storage::LoadAndSave);
    // The old map has to go before the new one is written. Otherwise old pairs would stay in front
    // and win when loading, and a unit set back to its default would never disappear.
    if (document.Contains(AttributeUnitsMapKey) && !document.IsCollection(AttributeUnitsMapKey))
        document.Remove(AttributeUnitsMapKey);
    const std::shared_ptr<Storage::Settings> map = document.CreateNode(AttributeUnitsMapKey);
    map->SetVersion(1);
    // loadAttributesUnits accepts the map only with this class name.
    map->SetClass(mapClass);
    for (const auto& [name, unit] : chosen) {
        const std::shared_ptr<Storage::Settings> pair = map->AppendCollectionNode(itemKey);
        pair->SetVersion(1);
        pair->SetClass(pairClass);
        pair->Set(keyKey, name);
        pair->Set(valueKey, unit);
    }
}

} // namespace DataObjects
