#pragma once

#include <string>

// Names that the plot-buffer writer and readers share.
namespace DataObjects::PlotBufferNames {

// Frame attributes of a plot buffer that holds one line per frame over reference data.
const std::string referenceDataContent = "ReferenceDataContent";
const std::string dataLineContent = "DataLineContent";
const std::string dataLineTags = "DataLineTags";
// The typed scalar holding the uncertainties of row 0.
const std::string uncertainty = "Uncertainty";

} // namespace DataObjects::PlotBufferNames
