#include "Tessera/CustomImageTag.h"

#include "Tessera/Attributes.h"
#include "Tessera/CustomImageTagNames.h"
#include "Tessera/GlobalAndFrameAttributes.h"

namespace DataObjects {

std::vector<CustomImageTag> getCustomImageTags(const Attributes& attributes)
{
    using namespace CustomImageTagNames;
    std::vector<CustomImageTag> tags;
    const std::string countName = Prefix + CountSuffix;
    if (!attributes.contains(countName))
        return tags;
    const int count = attributes.attributeValue(countName).value<int>();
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
    const QString wanted = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    for (const CustomImageTag& tag : tags) {
        if (tag.name == wanted)
            return tag.value;
    }
    return std::nullopt;
}

} // namespace DataObjects
