#pragma once

#include "Keel/TimeSpan.h"

namespace RTE {

// A measured value at a time of the recording.
struct TimeSample
{
    TimeSample() = default;
    TimeSample(const TimeSpan& time, double measured) : timestamp(time), value(measured) {}

    // Earlier than the given time: the order in which a time series is searched.
    bool operator<(const TimeSpan& time) const { return timestamp < time; }

    TimeSpan timestamp;
    double value = 0.0;
};

} // namespace RTE
