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
// A damaged count larger than the entries of the set is bounded by them.
std::vector<CustomImageTag> getCustomImageTags(const Attributes& attributes);
// The tags of the bundle's global set; frame sets hold none.
std::vector<CustomImageTag> getCustomImageTags(const GlobalAndFrameAttributes& attributes);
// The value of the first tag of exactly that (Latin-1) name.
std::optional<QString> getCustomImageTag(const std::vector<CustomImageTag>& tags, const std::string& name);
// Writes the count and the numbered tags; tags numbered beyond the new count stay.
void setCustomImageTags(const std::vector<CustomImageTag>& tags, Attributes& attributes);
// Removes the counted tags and the count; a set without a count is left as it is.
void deleteCustomImageTags(Attributes& attributes);

} // namespace DataObjects
