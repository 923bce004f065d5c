#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

class AttributesContainer;

// Where in its cycle an image was taken: a crank angle or a time in a series, with its unit.
struct AdcAttribute
{
    double value = 0.0;
    QString unit = QStringLiteral("None");
};

// From "AcqPhase" (degrees crank angle) unless it is "unknown", else from "AcqTimeSeries"
// (microseconds); NaN when the text holds no number.
AdcAttribute GetAdcAttribute(const AttributesContainer& attributes);
// The same from frame 0's attributes; a text without a number throws std::invalid_argument,
// one out of range std::out_of_range.
AdcAttribute GetAdcAttribute(std::shared_ptr<const BufferApi::I_Buffer> buffer);

// "AcqCycle" and "Acq.CycleLength" as integers, when present.
std::optional<int> GetCycleAttribute(const AttributesContainer& attributes);
std::optional<int> GetCycleLengthAttribute(const AttributesContainer& attributes);

} // namespace DataObjects
