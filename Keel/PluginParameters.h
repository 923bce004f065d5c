#pragma once

#include "Keel/RGBQuadParameter.h"

#include <QString>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace RTE {

// The alternatives' order is part of the interface: callers and files rely on the indices.
using PluginParameterValue = std::variant<bool, int, unsigned long long, std::string, QString,
                                          std::vector<RGBQuadParameter>, std::vector<std::string>>;

// Settings handed to plug-ins (codecs, buffer-file types) by key.
using PluginParameters = std::map<std::string, PluginParameterValue>;

} // namespace RTE
