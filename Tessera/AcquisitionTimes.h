#pragma once

#include "Keel/TimeStamp.h"

#include <QString>

#include <optional>
#include <vector>

namespace DataObjects {

class VectorBuffer;
class VectorField;
class VectorVolume;

class Attributes;
class ImageBufferVariant;
class ImageVariant;

// Timing attributes of a data object. Times are microseconds unless a name says otherwise;
// the absolute time of a frame is its series time plus its first acquisition time.

// "AcqTimeSeries" as a number.
double GetAcqTimeSeries(const Attributes& attributes);
// The first entry of "Acq.Time" as stored, a scalar "Acq.Time", else the number of "AcqTime".
double GetAcqTime(const Attributes& attributes);
double GetAbsoluteTime(const Attributes& attributes);
double getAbsoluteTime_picoSec(const Attributes& attributes);
double getAbsoluteTime_sec(const Attributes& attributes);
// All acquisition times of "Acq.Time", "AcqTimeList" or the text of "AcqTime" (first that
// applies), ascending and without repeats.
std::vector<double> GetMultiAcqTimes(const Attributes& attributes);

bool HasAcqTime(const Attributes& attributes);
// "AcqTimeSeries" exists and is not the invalid marker.
bool HasAcqTimeSeries(const Attributes& attributes);
bool HasAbsoluteTime(const Attributes& attributes);

void SetAcqTime(Attributes& attributes, double time);
// Stores the times in the order given, also an empty list.
void SetMultiAcqTimes(Attributes& attributes, std::vector<double> times);
// As SetMultiAcqTimes, but an empty list leaves the set as it is.
void setAcqTimes(Attributes& attributes, std::vector<double> times);
// The time with three decimals and the unit " µs", as 8-bit text.
void SetAcqTimeSeries(Attributes& attributes, double time);
void SetAcqTimeNull(Attributes& attributes);
// Acquisition time 0 and the series time marked invalid.
void SetAcqTimeInvalid(Attributes& attributes);
void RemoveAcqTime(Attributes& attributes);

// "Timestamp" as ISO 8601 text, or the fallback.
RTE::TimeStamp getTimeStamp(const Attributes& attributes, const RTE::TimeStamp& fallback);
std::optional<RTE::TimeStamp> getTimestamp(const Attributes& attributes);
void setTimeStamp(Attributes& attributes, const RTE::TimeStamp& stamp);
// The text of "Timestamp", else of "_Time", else empty; every ":" made "-".
QString getTimingIdentifier(const Attributes& attributes);

// "FrameDt", the interval between the two exposures of a frame.
double GetFrameDt(const Attributes& attributes);
bool HasFrameDt(const Attributes& attributes);
// The interval in Qt's general format with 16 digits and the unit " µs".
void SetFrameDt(Attributes& attributes, double interval);

// "CorrelationMode" is 2.
bool isDifferential(const Attributes& attributes);
// The frame interval of a differential computation, unless it is unreadable, NaN or 0.
std::optional<double> getValidFrameDtIfDifferentialMode(const Attributes& attributes);

// The same for the attributes of a vector field or volume.
bool isDifferential(const VectorField& field);
bool isDifferential(const VectorVolume& volume);
std::optional<double> getValidFrameDtIfDifferentialMode(const VectorVolume& volume);
// A frame interval is known for the field: a number in "FrameDt", or else one derived from
// a value scale in m/s or m/s^2 and a length unit on the x axis.
bool HasFrameDt(const VectorField& field);
// "InterrogationWindowSize", 0 when missing; of a buffer frame, the buffer's global value
// stands in for a missing frame value (an index beyond the frames is refused).
int getInterrogationWindowSize(const VectorField& field);
int getInterrogationWindowSize(const VectorBuffer& buffer, unsigned int frame);

// The time from the last acquisition of the first set to the first acquisition of the
// second. Both need an acquisition time: RTE::VerificationFailed "Missing acq time attribute." otherwise.
double GetDtFromAttributesInMicroSeconds(const Attributes& first, const Attributes& second);

// The absolute times of every plane of every frame, ascending and without repeats.
std::vector<double> GetAllAbsoluteTimes(const ImageBufferVariant& buffer);
// GetDtFromAttributesInMicroSeconds of the two images' attribute sets.
double GetImageDtInMicroSeconds(const ImageVariant& first, const ImageVariant& second);

} // namespace DataObjects
