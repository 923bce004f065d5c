/*
 * Turns one line of a plot into stand-alone XYData by pairing its scaled values with the shared
 * reference values, index by index. The line index is checked first, then the mode picks whole
 * lists or a point-by-point filter.
 */
#include "Tessera/PlotDataExtraction.h"

#include "Tessera/DataLinesWithReference.h"

#include "Keel/Exception.h"

namespace DataObjects {

XYData ExtractXYDataFromPlotData(const DataLinesWithReference& lines, std::size_t lineIndex,
                                 XYDataExtractionMode mode)
{
    if (lineIndex >= lines.GetDataLineCount())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("Invalid data line index."));
    const DataLine& line = lines.GetDataLine(lineIndex);
    const ReferenceData& reference = lines.GetReferenceData();
    switch (mode) {
    case XYDataExtractionMode::AllPoints:
        return XYData(line.HasErrors(), reference.GetScaledValues(), line.GetScaledValues(), QString(), QString(),
                      QString(), QString(), QString());
    case XYDataExtractionMode::ValidPoints: {
        XYData data(line.HasErrors());
        const QList<double> x = reference.GetScaledValues();
        const QList<double> y = line.GetScaledValues();
        // Stops at the shorter list. With x of 1, 2, 3 and the middle point invalid, the result
        // holds x 1 and 3, so its indices no longer match the line's.
        for (qsizetype i = 0; i < x.size() && i < y.size(); ++i)
            if (line.IsValid(std::size_t(i)))
                data.AppendPoint(x[i], y[i], 0.0);
        return data;
    }
    }
    RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid or unsupported extraction mode."));
}

} // namespace DataObjects
