#pragma once

// Engine-cycle timestamps whose crank angles come out exact: one CDM every microsecond over a
// full cycle of 360 degrees and 36 microseconds, so that CDM k lies at 10 k - 180 degrees and an
// exposure on a CDM takes its angle without interpolation.

#include "Cohort/HypersamplingAttributes.h"
#include "Cohort/RangeUnits.h"
#include "Cohort/RangeUnitsNames.h"

#include "Keel/CycleTimestamps.h"
#include "Keel/I_AttributesSink.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace SamplerFixtures {

inline RTE::TimeSpan Microseconds(double us)
{
    return RTE::TimeSpan(std::llround(us * 1e6));
}

struct Cycle
{
    std::vector<std::pair<double, double>> pprSteps; // crank-angle intervals in degrees
    std::vector<double> exposures;                   // microseconds after the cycle's start
    double minimalPprDistance = 0.0;
    std::uint64_t cycle = 4;
    std::uint64_t absoluteCycle = 41;
};

inline RTE::CycleTimestamps Timestamps(const Cycle& cycle)
{
    RTE::CycleTimestamps::Settings settings;
    settings.degreesPerCycle = 360.0;
    for (const auto& [lower, upper] : cycle.pprSteps)
        settings.pprSteps.emplace_back(RTE::CrankAngle(lower, 360.0), RTE::CrankAngle(upper, 360.0));
    settings.start = Microseconds(0);
    settings.nextStart = Microseconds(36);
    settings.cycle = cycle.cycle;
    settings.absoluteCycle = cycle.absoluteCycle;
    settings.minimalPprDistance = RTE::CrankAngle(cycle.minimalPprDistance, 360.0);
    std::vector<RTE::TimeSpan> cdms;
    for (int k = 0; k < 36; ++k)
        cdms.push_back(Microseconds(k));
    std::vector<RTE::TimeSpan> exposures;
    for (double t : cycle.exposures)
        exposures.push_back(Microseconds(t));
    return RTE::CycleTimestamps(settings, cdms, exposures);
}

// Exposures on every CDM: exposure k at 10 k - 180 degrees, k = 0 to 35.
inline std::vector<double> OnEveryCdm()
{
    std::vector<double> times;
    for (int k = 0; k < 36; ++k)
        times.push_back(k);
    return times;
}

// The units by which the samplers map indices to times and crank angles, made on first use:
// a constant of the executable may be initialised before the type names it is made from.
inline const SetApi::RangeUnits& TimeUnits()
{
    static const SetApi::RangeUnits units(SetApi::RangeUnitsIds::Time, QStringLiteral("Time"), QStringLiteral("us"),
                                          QStringLiteral("us"));
    return units;
}

inline const SetApi::RangeUnits& PhaseUnits()
{
    static const SetApi::RangeUnits units(SetApi::RangeUnitsIds::Phase, QStringLiteral("Phase"), QStringLiteral("deg"),
                                          QStringLiteral("deg"));
    return units;
}

// The text attribute of one frame of the buffer.
inline QString FrameText(const BufferApi::I_Buffer& buffer, unsigned int frame, const char* name)
{
    return BufferApi::C_FrameAttributes(buffer.GetFrame(frame)).GetString(name);
}

// A host's attribute provider that notes every call and writes the frame index into the frame.
class RecordingProvider : public SetApi::Private::HypersamplingAttributes
{
public:
    void addBufferAttributes(BufferApi::I_Buffer&, unsigned int pprStep) override
    {
        calls << QStringLiteral("buffer step %1").arg(pprStep);
    }
    void addFrameAttributes(RTE::I_AttributesSink& frameSink, unsigned int pprStep, unsigned int frameIndex) override
    {
        calls << QStringLiteral("frame %1 step %2").arg(frameIndex).arg(pprStep);
        frameSink.Add(QStringLiteral("Host.Frame"), QString::number(frameIndex));
    }
    void addBufferAttributes(BufferApi::I_Buffer&) override { calls << QStringLiteral("buffer"); }
    void addFrameAttributes(RTE::I_AttributesSink& frameSink, unsigned int frameIndex) override
    {
        calls << QStringLiteral("frame %1").arg(frameIndex);
        frameSink.Add(QStringLiteral("Host.Frame"), QString::number(frameIndex));
    }

    QStringList calls;
};

} // namespace SamplerFixtures
