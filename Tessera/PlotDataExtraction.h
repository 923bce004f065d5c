#pragma once

#include "Tessera/XYData.h"

#include <cstddef>

namespace DataObjects {

class DataLinesWithReference;

// One data line as XY data: its scaled values over the scaled reference values, all
// points or only the valid ones. The errors are 0; only the has-errors flag is the line's.
// A line index past the last raises RTE::OutOfRangeError, an unknown mode
// RTE::InvalidArgumentError.
XYData ExtractXYDataFromPlotData(const DataLinesWithReference& lines, std::size_t lineIndex,
                                 XYDataExtractionMode mode);

} // namespace DataObjects
