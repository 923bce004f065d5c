#pragma once

#include <string>

// Parts of the attribute names of custom image tags: "CustomImageTag_Count",
// "CustomImageTag" + i + "_Name" and "CustomImageTag" + i + "_Value".
namespace DataObjects::CustomImageTagNames {

const std::string Prefix = "CustomImageTag";
const std::string CountSuffix = "_Count";
const std::string NameSuffix = "_Name";
const std::string ValueSuffix = "_Value";

} // namespace DataObjects::CustomImageTagNames
