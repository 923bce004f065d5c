/*
 * Stores a list of name and text pairs as numbered attributes beside a count, and reads, searches
 * and deletes them. The count decides which numbers belong to the list, so reading and deleting
 * both start from it. To replace a list by a shorter one without leftovers, delete before setting,
 * while the old count is still there.
 */
#include "Tessera/CustomImageTag.h"

#include "Tessera/Attributes.h"
#include "Tessera/CustomImageTagNames.h"
#include "Tessera/GlobalAndFrameAttributes.h"

namespace DataObjects {

namespace {

// The number i of a name "CustomImageTag" + i + "_Name" or "_Value" written without leading zeros.
std::optional<int> tagIndex(const std::string& name)
{
    using namespace CustomImageTagNames;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (name.rfind(Prefix, 0) != 0)
        return std::nullopt;
    const std::size_t first = Prefix.size();
    std::size_t end = first;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9')
        ++end;
    const std::string suffix = name.substr(end);
    // At most nine digits are taken, so the number fits an int and stoi cannot overflow.
    // "CustomImageTag07_Name" is refused because the writer never pads numbers, and
    // "CustomImageTag_Count" because it has no digits.
    if (end == first || end - first > 9 || (name[first] == '0' && end - first > 1)
        || (suffix != NameSuffix && suffix != ValueSuffix))
        return std::nullopt;
    return std::stoi(name.substr(first, end - first));
}

} // namespace

std::vector<CustomImageTag> getCustomImageTags(const Attributes& attributes)
{
    using namespace CustomImageTagNames;
    std::vector<CustomImageTag> tags;
    const std::string countName = Prefix + CountSuffix;
    if (!attributes.contains(countName))
        return tags;
    const int count = Private::countWithinEntries(attributes.attributeValue(countName).value<int>(), attributes);
    tags.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string base = Prefix + std::to_string(i);
        tags.push_back({attributes.attribute(base + NameSuffix).value.toString(),
                        attributes.attribute(base + ValueSuffix).value.toString()});
    }
    return tags;
}

std::vector<CustomImageTag> getCustomImageTags(const GlobalAndFrameAttributes& attributes)
{
    return getCustomImageTags(attributes.global);
}

std::optional<QString> getCustomImageTag(const std::vector<CustomImageTag>& tags, const std::string& name)
{
    // Each byte becomes one character, so a name in UTF-8 with non-ASCII letters would not match.
    const QString wanted = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    for (const CustomImageTag& tag : tags) {
        if (tag.name == wanted)
            return tag.value;
    }
    return std::nullopt;
}

void setCustomImageTags(const std::vector<CustomImageTag>& tags, Attributes& attributes)
{
    using namespace CustomImageTagNames;
    attributes.setAttributeValue(Prefix + CountSuffix, static_cast<int>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::string base = Prefix + std::to_string(i);
        attributes.setAttributeValue(base + NameSuffix, tags[i].name);
        attributes.setAttributeValue(base + ValueSuffix, tags[i].value);
    }
}

void deleteCustomImageTags(Attributes& attributes)
{
    using namespace CustomImageTagNames;
    const std::string countName = Prefix + CountSuffix;
    if (!attributes.contains(countName))
        return;
    const int count = attributes.attributeValue(countName).value<int>();
    // Walks the names that are there rather than every number up to a count that may be damaged.
    for (const Attribute& attribute : attributes.toStdVector()) {
        // With a count of 2, numbers 0 and 1 are removed and "CustomImageTag2_Name" stays. A count
        // of 0 or less removes no numbered attribute.
        if (const std::optional<int> index = tagIndex(attribute.name); index && *index < count)
            attributes.remove(attribute.name);
    }
    // The count goes in any case, even when no numbered attribute was found.
    attributes.remove(countName);
}

} // namespace DataObjects
