#pragma once

#include "Keel/DeviceData.h"

#include <QString>

#include <vector>

namespace DataObjects {

class Attributes;

// Device signals kept in an attribute set as the "DevData..." groups that
// RTE::DeviceDataCollection writes, numbered from 0.

// The count given by "DevDataSources"; 0 when it is missing, unreadable or negative.
int GetNumberOfDevData(const Attributes& attributes);
// The alias of signal index, or its name when the alias is missing or empty.
QString GetDevDataAlias(int index, const Attributes& attributes);
// Signals 0 to GetNumberOfDevData - 1 in order, with their raw samples.
std::vector<RTE::DeviceDataT<double>> GetAllDevData(const Attributes& attributes);

namespace Private {

// Signal index of the set; missing or malformed parts take their defaults.
RTE::DeviceDataT<double> decodeDevData(const Attributes& attributes, int index);

} // namespace Private

} // namespace DataObjects
