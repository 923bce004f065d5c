#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace DataObjects {

class Attributes;
struct GlobalAndFrameAttributes;

// A user-defined tag of a data object: its name and its text.
struct CustomImageTag
{
    QString name;
    QString value;
};

// The tags counted by "CustomImageTag_Count"; a missing numbered attribute gives an empty text.
std::vector<CustomImageTag> getCustomImageTags(const Attributes& attributes);
// The tags of the bundle's global set; frame sets hold none.
std::vector<CustomImageTag> getCustomImageTags(const GlobalAndFrameAttributes& attributes);
// The value of the first tag of exactly that (Latin-1) name.
std::optional<QString> getCustomImageTag(const std::vector<CustomImageTag>& tags, const std::string& name);

} // namespace DataObjects
