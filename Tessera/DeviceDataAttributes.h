#pragma once

#include "Tessera/DeviceDataWithRangeT.h"

#include "Keel/DeviceData.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <optional>
#include <vector>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

class Attributes;
class AttributesContainer;
class VectorBuffer;

// Device signals kept in an attribute set as the "DevData..." groups that
// RTE::DeviceDataCollection writes, numbered from 0.

// The count given by "DevDataSources"; 0 when it is missing, unreadable or negative, and
// never more than the entries of the set.
int GetNumberOfDevData(const Attributes& attributes);
// The signals that DeviceData::isDevDataMeasuredData accepts.
int GetNumberOfMeasuredDevData(const Attributes& attributes);
// The alias of signal index, or its name when the alias is missing or empty.
QString GetDevDataAlias(int index, const Attributes& attributes);

// Signals 0 to GetNumberOfDevData - 1 in order, with their raw samples.
std::vector<RTE::DeviceDataT<double>> GetAllDevData(const Attributes& attributes);
std::vector<RTE::DeviceDataT<double>> GetAdcDevDataList(const Attributes& attributes);
// The measured signals, in order.
std::vector<RTE::DeviceDataT<double>> GetMeasuredAdcDevDataList(const Attributes& attributes);

// The same lists with scaled samples and the value range of the raw 16-bit span.
std::vector<RTE::DeviceDataWithRangeT<double>> GetAllDevDataWithRange(const Attributes& attributes);
std::vector<RTE::DeviceDataWithRangeT<double>> GetAdcDevDataWithRangeList(const Attributes& attributes);
std::vector<RTE::DeviceDataWithRangeT<double>> GetMeasuredAdcDevDataWithRangeList(const Attributes& attributes);

// The first signal of exactly that alias or name; a default signal when none has it.
RTE::DeviceDataT<double> GetDeviceDataByAlias(const Attributes& attributes, const QString& alias);
RTE::DeviceDataT<double> GetDeviceDataByName(const Attributes& attributes, const QString& name);
RTE::DeviceDataT<double> GetMeasuredDeviceDataByName(const Attributes& attributes, const QString& name);

// The raw samples of the first signal whose name contains the text.
std::vector<double> GetTraceOfDevData(const Attributes& attributes, const QString& text);

// The robot's pose: the raw samples of the robot-control signal.
std::vector<double> GetRoboCoordinatesFrom(const Attributes& attributes);
// "P[mm]=x_y_z_A[deg]=a_b_c" with one decimal each; empty unless there are six coordinates.
QString GetRoboCoordinatesAsString(const Attributes& attributes);

// The first raw sample of the first signal whose name ends with "z-position".
std::optional<double> GetScanPositionZ(const Attributes& attributes);
// Its intensity scale (name compared ignoring case); millimetres when there is none.
Mv::LinearScale GetScanPositionZScaleI(const Attributes& attributes);

// A copy of the set without the signals whose name contains the text; the kept signals
// are numbered again from 0 and their traces stored as lists of doubles.
AttributesContainer RemoveDeviceDataEntry(const Attributes& attributes, const QString& text);

// The flag that hides the raw view and the background image of a buffer.
void AddDisableRawViewAndBgImageAttribute(BufferApi::I_Buffer& buffer);
bool IsRawViewAndBgImageDisabled(const Attributes& attributes);
// The same flag in the global attributes of a vector buffer.
void AddDisableRawViewAndBgImageAttribute(VectorBuffer& buffer);
bool IsRawViewAndBgImageDisabled(const VectorBuffer& buffer);

namespace Private {

// Signal index of the set; missing or malformed parts take their defaults.
RTE::DeviceDataT<double> decodeDevData(const Attributes& attributes, int index);

} // namespace Private

} // namespace DataObjects
