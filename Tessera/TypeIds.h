#pragma once

#include <QString>

// Type identifiers of the data objects that stand alone in a set; shared with the set library.
namespace DataObjects::TypeIds {

const QString ImageBufferVariant = QStringLiteral("ImageBufferVariant");
const QString VectorBuffer = QStringLiteral("VectorBuffer");
const QString XYPlotList = QStringLiteral("XYPlotList");
const QString ProfileDataList = QStringLiteral("ProfileDataList");
const QString DataLinesWithReference = QStringLiteral("DataLinesWithReference");
const QString StrainPlotData = QStringLiteral("StrainPlotData");
const QString ScatterPlot = QStringLiteral("ScatterPlot");
const QString ParticleField = QStringLiteral("ParticleField");
const QString RGBImageBuffer = QStringLiteral("RGBImageBuffer");
const QString HistogramData = QStringLiteral("HistogramData");
const QString Asset = QStringLiteral("Asset");

} // namespace DataObjects::TypeIds

namespace DataObjects {

// Identifiers outside the shared table, defined by the units of their classes.
extern const QString SparseVectorFieldTypeId;
extern const QString TraceIdPattern;

} // namespace DataObjects
