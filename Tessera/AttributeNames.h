#pragma once

#include "Keel/HierarchyPath.h"

#include <QString>

#include <string>

namespace DataObjects {

// Prefixes of attribute references inside a text: "<attr:Name>", "<tag:Name>", "<device:Alias>".
const QString AttrPrefix = QStringLiteral("attr:");
const QString TagPrefix = QStringLiteral("tag:");
const QString DevicePrefix = QStringLiteral("device:");

// Where the units chosen for attributes are kept in the user settings.
const QString AttributesUnitsDocumentName = QStringLiteral("AttributesUnits");
const QString AttributeUnitsMapKey = QStringLiteral("AttributeUnitsMap");

// Unit of an attribute whose time values are formatted automatically.
extern const QString TimeUnitAutoId;
// Stands for an attribute that is not there.
extern const std::string missingAttributeName;
// The display level of attributes that the attribute dictionary does not describe.
extern const RTE::HierarchyPath MiscHierarchyPath;

const std::string acqTimeListName = "AcqTimeList";
const std::string noAcqTimeSeriesValue = "no acquisition time series value";
const std::string disableRawViewAndBgImageName = "_DisableRawViewAndBgImage";
const std::string irSpectrumName = "IR";

} // namespace DataObjects
