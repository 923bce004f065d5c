/*
 * Defines the texts by which kinds of sets are told apart, so that code which writes an identifier
 * and code which compares it use the same spelling. Being const at namespace scope, each constant
 * exists once per source file that includes the header; compare them by value, not by address.
 * QStringLiteral builds the text data at compile time, so these copies need no allocation at
 * start-up. The two settings file names among them are file names, not identifiers.
 */
#pragma once

#include <QString>

// Identifiers of the set kinds that the library and the host know, and the two names of the
// strain-plot settings file in a set folder.
namespace SetApi::SetTypeIds {

const QString Recording = QStringLiteral("SET_TYPE_ID_RECORDING");
const QString Image = QStringLiteral("SET_TYPE_ID_IMAGE");
const QString Rgb = QStringLiteral("SET_TYPE_ID_RGB");
const QString Vector = QStringLiteral("SET_TYPE_ID_VECTOR");
const QString Plot = QStringLiteral("SET_TYPE_ID_PLOT");
const QString Folder = QStringLiteral("SET_TYPE_ID_FOLDER");
const QString TrashCan = QStringLiteral("SET_TYPE_ID_TRASHCAN");
const QString Properties = QStringLiteral("SET_TYPE_ID_PROPERTIES");
const QString Calibration = QStringLiteral("SET_TYPE_ID_CALIBRATION");
const QString Surface = QStringLiteral("SET_TYPE_ID_SURFACE");
// The value cannot be worked out from the constant's name: some texts carry the prefix
// "SET_TYPE_ID_", others such as this one do not. Use the constant instead of building the text.
const QString ParticleField = QStringLiteral("ParticleField");
const QString XYPlot = QStringLiteral("SET_TYPE_ID_XY_PLOT");
const QString ScatterPlot = QStringLiteral("SET_TYPE_ID_SCATTER_PLOT");
const QString GranulonShadowSet = QStringLiteral("GranulonShadowSet");
const QString GranulonTrendGraph = QStringLiteral("GranulonTrendGraph");
const QString SprayGeoSet = QStringLiteral("SprayGeoSet");
const QString PerspectiveCalibrationSet = QStringLiteral("PerspectiveCalibrationSet");
const QString OpticalTransferFunctionSet = QStringLiteral("OpticalTransferFunctionSet");
const QString VolumeSelfCalibrationResultSet = QStringLiteral("VolumeSelfCalibrationResultSet");
const QString GenericCalibration = QStringLiteral("GenericCalibration");
const QString RamanDBView = QStringLiteral("RamanDBView");
const QString RamanRFView = QStringLiteral("RamanRFView");
const QString RamanTMView = QStringLiteral("RamanTMView");
const QString RamanProcView = QStringLiteral("RamanProcView");
// Written as one word after the prefix, whereas "XY_PLOT", "SCATTER_PLOT" and "STRAIN_PLOT" have
// an underscore between the words.
const QString FlameFront = QStringLiteral("SET_TYPE_ID_FLAMEFRONT");
const QString StrainPlot = QStringLiteral("SET_TYPE_ID_STRAIN_PLOT");
// The name a new strain-plot set gets, and the older name that is still recognised.
const QString StrainPlotSettingsFile = QStringLiteral("Settings.PlotCalc.xml");
const QString StrainPlotSettingsFileOld = QStringLiteral("PlotCalcSettings.xml");
const QString PropertiesCalibrationImageSet = QStringLiteral("PropertiesCalibrationImageSet");
const QString PropertiesCalibrationRecordingSet = QStringLiteral("PropertiesCalibrationRecordingSet");
const QString IntensityCalibration = QStringLiteral("IntensityCalibration");
const QString IntensityCalibrationHistory = QStringLiteral("IntensityCalibrationHistory");
const QString ActiveIntensityCalibration = QStringLiteral("ActiveIntensityCalibration");
const QString PODVector = QStringLiteral("PODVector");
const QString PODImage = QStringLiteral("PODImage");
const QString Object3D = QStringLiteral("Object3D");
const QString Object3DFolder = QStringLiteral("Object3DFolder");
const QString SprayQC = QStringLiteral("SprayQC");
// An ordinary text, so isEmpty() and isNull() are false for it.
const QString NullSet = QStringLiteral("NullSet");

} // namespace SetApi::SetTypeIds
