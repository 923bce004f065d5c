#pragma once

#include <QString>

#include <ostream>
#include <string>

namespace Attr {

// An attribute name shared by the libraries, kept both as Qt text and as the
// Latin-1 bytes under which the buffer and data-object attributes store it.
class Name
{
public:
    Name(const QString& text);
    Name(const Name& other);
    // Copies: a moved-from constant must keep its value.
    Name(Name&& other);
    Name& operator=(const Name&) = delete;
    Name& operator=(Name&&) = delete;
    ~Name();

    operator const QString&() const { return m_text; }
    operator const std::string&() const { return m_latin1; }
    const char* c_str() const { return m_latin1.c_str(); }

    Name operator+(const QString& suffix) const;

private:
    const QString m_text;
    const std::string m_latin1;
};

std::ostream& operator<<(std::ostream& stream, const Name& name);

extern const Name loadFile; // "LoadFile"
extern const Name loadSet; // "LoadSet"
extern const Name loadSetIndex; // "LoadSetIndex"
extern const Name loadSetType; // "LoadSetType"
extern const Name loadPlanePlane; // "LoadPlane_Plane"
extern const Name loadPlaneFrame; // "LoadPlane_Frame"
extern const Name sourceSet; // "SourceSet"
extern const Name sourceSetIndex; // "SourceSetIndex"
extern const Name sourceFile; // "SourceFile"
extern const Name sourceFileExp; // "SourceFileExp"
extern const Name sourceFileFix; // "SourceFileFix"
extern const Name sourceFileFixPlane; // "SourceFileFixPlane"
extern const Name sourceFileFixFrame; // "SourceFileFixFrame"
extern const Name multiSetProcessedAsSingleSet; // "MultiSetProcessedAsSingleSet"
extern const Name multiSetProcessedAsSingleSetIndex; // "MultiSetProcessedAsSingleSetIndex"
extern const Name bufferScaleF; // "Buffer.ScaleF"
extern const Name frameScale; // "FrameScale"
extern const Name timestamp; // "Timestamp"
extern const Name headerPackType; // "_Header_PackType"
extern const Name headerSize; // "_Header_Size"
extern const Name headerFrameTable; // "_Header_FrameTable"
extern const Name headerMinimalVersion; // "_Header_MinimalVersion"
extern const Name noRixVersion; // "_NoRixVersion"
extern const Name mvreaderVersion; // "_mvreaderVersion"
extern const Name comment; // "_Comment"
extern const Name date; // "_Date"
extern const Name time; // "_Time"
extern const Name title; // "_Title"
extern const Name displayReplaceByZero; // "DisplayReplaceByZero"
extern const Name overlay; // "Overlay"
extern const Name preferredDisplayMode; // "PreferredDisplayMode"
extern const Name viewWinType; // "ViewWinType"
extern const Name viewPlotMode; // "ViewPlotMode"
extern const Name winparImageOffset; // "WinparImageOffset"
extern const Name spreadsheetColumnNames; // "SpreadsheetColumnNames"
extern const Name testOfProjectDependendDescription; // "TestOfProjectDependendDescription"
extern const Name shiftCorrectionMode; // "ShiftCorrectionMode"
extern const Name correlationAlgorithm; // "CorrelationAlgorithm"
extern const Name pixelInterpolationMode; // "PixelInterpolationMode"
extern const Name vectorInterpolationMode; // "VectorInterpolationMode"
extern const Name platform; // "Platform"
extern const Name multiPassSmoothingMode; // "MultiPassSmoothingMode"
extern const Name avgCorrValue; // "AvgCorrValue"
extern const Name spatialResolutionX; // "SpatialResolutionX"
extern const Name spatialResolutionY; // "SpatialResolutionY"
extern const Name correlationBetweenVectorsValues; // "CorrelationBetweenVectorsValues"
extern const Name vectorGridSpacing; // "VectorGridSpacing"
extern const Name vectorScale; // "VectorScale"
extern const Name avgIterations; // "AvgIterations"
extern const Name cellSizeOrientation; // "CellSizeOrientation"
extern const Name pivCalculationTime; // "PivCalculationTime"
extern const Name correlationMode; // "CorrelationMode"
extern const Name correctionMode; // "CorrectionMode"
extern const Name interrogationWindowSize; // "InterrogationWindowSize"
extern const Name avgSurfaceReconstructionError; // "AvgSurfaceReconstructionError"
extern const Name positionZ; // "PositionZ"
extern const Name subsetSize; // "SubsetSize"
extern const Name tomoVolumeSubSetName; // "TomoVolumeSubSetName"
extern const Name gridX; // "GridX"
extern const Name gridY; // "GridY"
extern const Name gridZ; // "GridZ"
extern const Name isMappedToFrontSide; // "IsMappedToFrontSide"
extern const Name directionLOS; // "DirectionLOS"
extern const Name processedByHost; // "ProcessedByHost"
extern const Name dispatchingSlave; // "DispatchingSlave"
extern const Name acqTimeSeries; // "AcqTimeSeries"
extern const Name acqTime; // "Acq.Time"
extern const Name acqCycle; // "AcqCycle"
extern const Name acqCycleLength; // "Acq.CycleLength"
extern const Name acqPhase; // "AcqPhase"
extern const Name acqTimeToTrigger; // "Acq.TimeToTrigger"
extern const Name acqInputSpeedSelect; // "Acq.Input.SpeedSelect"
extern const Name acqInputStartTrigger; // "Acq.Input.StartTrigger"
extern const Name acqStatusRecordPost; // "Acq.Status.RecordPost"
extern const Name acqAttributesTransformed; // "Acq.AttributesTransformed"
extern const Name frameDt; // "FrameDt"
extern const Name cameraMaxIntensity; // "CameraMaxIntensity"
extern const Name cameraName; // "CameraName"
extern const Name deviceTime; // "DeviceTime"
extern const Name referenceExposureTime; // "ReferenceExposureTime"
extern const Name signalLabel; // "Signal_Label"
extern const Name frequency; // "frequency"
extern const Name theta; // "theta"
extern const Name frameRotation; // "FrameRotation"
extern const Name frameProcessing; // "FrameProcessing"
extern const Name realFrameSize; // "RealFrameSize"
extern const Name pathValueTime; // "ExpPathValue_Time"
extern const Name pathValueDate; // "ExpPathValue_Date"
extern const Name pathValuePrefix; // "ExpPathValue_"
extern const Name deprecatedFrameScale; // "_FrameScale"
extern const Name rgbFrame; // "RGBFrame"
extern const Name strainPlot; // "NewPlot"
extern const Name peakTriangulation3D_fMaxTriangulationError; // "3DPeakTriangulation_fMaxTriangulationError"
extern const Name peakTriangulation3D_fXMinMm; // "3DPeakTriangulation_fXMinMm"
extern const Name peakTriangulation3D_fXMaxMm; // "3DPeakTriangulation_fXMaxMm"
extern const Name peakTriangulation3D_fYMinMm; // "3DPeakTriangulation_fYMinMm"
extern const Name peakTriangulation3D_fYMaxMm; // "3DPeakTriangulation_fYMaxMm"
extern const Name peakTriangulation3D_fZMaxMm; // "3DPeakTriangulation_fZMaxMm"
extern const Name acqTimeDeprecated; // "AcqTime"
extern const Name acqCompoundId; // "Acq.Compound.ID"
extern const Name acqImageRate; // "Acq.ConfiguredImageRate"
extern const Name cameraLabel; // "Acq.Camera.Label"
extern const Name cameraId; // "Acq.Camera.ID"
extern const Name cameraIndex; // "Acq.Camera.Index"
extern const Name cameraPixelSize; // "CamPixelSize"
extern const Name cameraExposureTime; // "CCDExposureTime"
extern const Name cameraSensorWidth; // "CameraMaxNx"
extern const Name cameraSensorHeight; // "CameraMaxNy"
extern const Name cameraNoise; // "Acq.Camera.Noise"
extern const Name cameraNoiseUnit; // "Acq.Camera.Noise.Unit"
extern const Name cameraConversionFactor; // "Acq.Camera.ConversionFactor"
extern const Name cameraConversionFactorUnit; // "Acq.Camera.ConversionFactor.Unit"
extern const Name cameraSpectrum; // "Acq.Camera.Spectrum"
extern const Name cameraUsedAoi; // "AOIused"
extern const Name metavisionEventOverflow; // "Acq.Camera.Metavision.EventOverflow"
extern const Name metavisionEventCount; // "Acq.Camera.Metavision.EventCount"
extern const Name metavisionRealEventCount; // "Acq.Camera.Metavision.RealEventCount"
extern const Name metavisionEventFillLevel; // "Acq.Camera.Metavision.EventDataFillLevel"
extern const Name metavisionReadyByTrigger; // "Acq.Camera.Metavision.ReadyByTrigger"
extern const Name infratecCalibration; // "Acq.Camera.Infratec.Calibration"
extern const Name infratecEnvTemperature; // "Acq.Camera.Infratec.EnvTemp"
extern const Name infratecPathTemperature; // "Acq.Camera.Infratec.PathTemp"
extern const Name infratecEmmissivity; // "Acq.Camera.Infratec.Emmissivity"
extern const Name infratecTransmission; // "Acq.Camera.Infratec.Transmission"
extern const Name signalName; // "Signal"

} // namespace Attr
