#include "Cohort/C_SetUtilities.h"
#include "Cohort/FallbackSetIdentifiers.h"
#include "Cohort/MultiSetIdentifier.h"
#include "Cohort/RangeUnitsNames.h"
#include "Cohort/ReaderWriter/StreamSetIdentifier.h"
#include "Cohort/SetTools.h"
#include "Cohort/SetTypeIdentifiers.h"
#include "Cohort/SystemAttributeNames.h"

#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Every constant against the text that files, data objects and registries hold.
TEST(NameConstants, Texts)
{
    namespace Ids = SetApi::SetTypeIds;
    const std::vector<std::pair<QString, const char*>> constants = {
        {SetApi::RangeUnitsIds::Time, "RangeUnitsTime"},
        {SetApi::RangeUnitsIds::Phase, "RangeUnitsPhase"},
        {Ids::Recording, "SET_TYPE_ID_RECORDING"},
        {Ids::Image, "SET_TYPE_ID_IMAGE"},
        {Ids::Rgb, "SET_TYPE_ID_RGB"},
        {Ids::Vector, "SET_TYPE_ID_VECTOR"},
        {Ids::Plot, "SET_TYPE_ID_PLOT"},
        {Ids::Folder, "SET_TYPE_ID_FOLDER"},
        {Ids::TrashCan, "SET_TYPE_ID_TRASHCAN"},
        {Ids::Properties, "SET_TYPE_ID_PROPERTIES"},
        {Ids::Calibration, "SET_TYPE_ID_CALIBRATION"},
        {Ids::Surface, "SET_TYPE_ID_SURFACE"},
        {Ids::ParticleField, "ParticleField"},
        {Ids::XYPlot, "SET_TYPE_ID_XY_PLOT"},
        {Ids::ScatterPlot, "SET_TYPE_ID_SCATTER_PLOT"},
        {Ids::GranulonShadowSet, "GranulonShadowSet"},
        {Ids::GranulonTrendGraph, "GranulonTrendGraph"},
        {Ids::SprayGeoSet, "SprayGeoSet"},
        {Ids::PerspectiveCalibrationSet, "PerspectiveCalibrationSet"},
        {Ids::OpticalTransferFunctionSet, "OpticalTransferFunctionSet"},
        {Ids::VolumeSelfCalibrationResultSet, "VolumeSelfCalibrationResultSet"},
        {Ids::GenericCalibration, "GenericCalibration"},
        {Ids::RamanDBView, "RamanDBView"},
        {Ids::RamanRFView, "RamanRFView"},
        {Ids::RamanTMView, "RamanTMView"},
        {Ids::RamanProcView, "RamanProcView"},
        {Ids::FlameFront, "SET_TYPE_ID_FLAMEFRONT"},
        {Ids::StrainPlot, "SET_TYPE_ID_STRAIN_PLOT"},
        {Ids::StrainPlotSettingsFile, "Settings.PlotCalc.xml"},
        {Ids::StrainPlotSettingsFileOld, "PlotCalcSettings.xml"},
        {Ids::PropertiesCalibrationImageSet, "PropertiesCalibrationImageSet"},
        {Ids::PropertiesCalibrationRecordingSet, "PropertiesCalibrationRecordingSet"},
        {Ids::IntensityCalibration, "IntensityCalibration"},
        {Ids::IntensityCalibrationHistory, "IntensityCalibrationHistory"},
        {Ids::ActiveIntensityCalibration, "ActiveIntensityCalibration"},
        {Ids::PODVector, "PODVector"},
        {Ids::PODImage, "PODImage"},
        {Ids::Object3D, "Object3D"},
        {Ids::Object3DFolder, "Object3DFolder"},
        {Ids::SprayQC, "SprayQC"},
        {Ids::NullSet, "NullSet"},
        {SetApi::FallbackSetIds::Set, "Set"},
        {SetApi::FallbackSetIds::SetWithCallback, "SetCL"},
        {SetApi::StreamSetIdentifier, "StreamSet"},
        {SetApi::MultiSetIdentifier, "RecordingLoop"},
        {SetApi::SystemAttributeNames::NoRixVersion, "_NoRixVersion"},
        {SetApi::SystemAttributeNames::ProcessedByHost, "ProcessedByHost"},
        {SetApi::C_SetUtilities::SetTimeFormat, "ddd MMMM d hh:mm:ss yyyy"},
        {SetApi::DifferentFrameSizesFlag, "SetApiSupportsDifferentFrameSizes"},
    };
    for (const auto& [constant, text] : constants)
        EXPECT_EQ(constant, QString::fromLatin1(text));
}

} // namespace
