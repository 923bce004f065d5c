#pragma once

#include "Keel/Constrained.h"
#include "Keel/CrankAngle.h"
#include "Keel/CrankAngleSample.h"
#include "Keel/DegreesPerCycle.h"
#include "Keel/Interval.h"
#include "Keel/NamedParm.h"
#include "Keel/Rpm.h"
#include "Keel/TimeSample.h"
#include "Keel/TimeSpan.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QIODevice;

namespace RTE {

// Marks an index as the index of an exposure of the cycle.
struct ExposureTag
{
};

// The timestamps of one engine cycle of a camera recording: CDM pulses, camera
// exposures, the start of this and of the next cycle (either may be unknown at the
// ends of a recording) and optional PPR steps. The crank angle of every exposure and
// the exposure-to-step map are computed once, at construction.
class CycleTimestamps
{
public:
    using ExposureIndex = Mv::NamedParm<unsigned long long, ExposureTag>;
    using CdmsPerCycle = Mv::Constrained<unsigned int, Mv::NotZeroPredicate<unsigned int>>;

    struct Settings
    {
        DegreesPerCycle degreesPerCycle{360.0};
        // CDM pulses in a full cycle.
        CdmsPerCycle cdmsPerCycle{720u};
        std::vector<Mv::Interval<CrankAngle>> pprSteps;
        std::optional<TimeSpan> start;
        std::optional<TimeSpan> nextStart;
        std::uint64_t absoluteCycle = 0;
        // The recorded cycle.
        std::uint64_t cycle = 0;
        CrankAngle minimalPprDistance;

        bool hasStart() const { return start.has_value(); }
        bool hasNextStart() const { return nextStart.has_value(); }
    };

    // Checks the times and computes the crank angles; any failure throws.
    CycleTimestamps(const Settings& settings, const std::vector<TimeSpan>& cdms, const std::vector<TimeSpan>& exposures);

    // The files of a recording's folder: "Timestamps.bin", else the two older forms.
    static CycleTimestamps load(const QString& folder);
    static CycleTimestamps load(QIODevice& device);
    static CycleTimestamps loadLegacyFormat(QIODevice& device);
    static CycleTimestamps loadOldLegacyFormat(QIODevice& device);
    void store(QIODevice& device) const;
    // Writes "Timestamps.bin" into the folder; an existing file is never replaced.
    void store(const QString& folder) const;

    DegreesPerCycle degreesPerCycle() const { return m_settings.degreesPerCycle; }
    unsigned int cdmsPerCycle() const { return m_settings.cdmsPerCycle; }
    CrankAngle minimalPprDistance() const { return m_settings.minimalPprDistance; }
    std::optional<TimeSpan> start() const { return m_settings.start; }
    std::optional<TimeSpan> nextStart() const { return m_settings.nextStart; }
    std::uint64_t cycle() const { return m_settings.cycle; }
    std::uint64_t absoluteCycle() const { return m_settings.absoluteCycle; }
    std::uint64_t cdmCount() const { return m_cdms.size(); }
    std::uint64_t exposureCount() const { return m_exposures.size(); }
    bool containsExposures() const { return !m_exposures.empty(); }
    std::map<std::uint64_t, std::uint64_t> exposureToPprMap() const { return m_exposureToStep; }
    std::optional<TimeSpan> cyclePeriod() const;

    bool isFullCycle() const { return m_settings.hasStart() && m_settings.hasNextStart(); }
    bool isIncomplete() const { return !isFullCycle(); }
    bool isEndMissing() const { return m_settings.hasStart() && !m_settings.hasNextStart(); }
    bool isStartMissing() const { return !m_settings.hasStart() && m_settings.hasNextStart(); }
    bool isPprCycle() const { return !m_settings.pprSteps.empty(); }
    bool isPrePprCycle() const { return m_settings.pprSteps.empty(); }

    // Empty for an index out of range. Exposures passed over before the first CDM have
    // no angle, so crankAngleAt answers by position in the list of angles.
    std::optional<TimeSpan> exposureTimeAt(ExposureIndex exposure) const;
    std::optional<CrankAngle> crankAngleAt(ExposureIndex exposure) const;
    std::optional<std::uint64_t> pprStepAt(ExposureIndex exposure) const;
    std::optional<Rpm> rpmAt(ExposureIndex exposure) const;

    std::optional<std::uint64_t> nearestExposure(const CrankAngle& angle) const;
    std::optional<std::uint64_t> nearestExposure(const TimeSpan& time) const;
    std::vector<Mv::Interval<CrankAngle>> pprSteps() const;
    std::uint64_t skipCount() const;
    // The shortest time between consecutive exposures; computed on the first call.
    std::optional<TimeSpan> imagePeriod() const;
    std::optional<TimeSpan> minimalCdmDistance() const;
    // The mean engine speed over the part of the cycle that the times cover.
    std::optional<Rpm> rpm() const;
    // One sample per CDM whose window lies inside the series, in CDM order.
    std::vector<CrankAngleSample> mapToCrankAngle(const std::vector<TimeSample>& series) const;

private:
    void Validate() const;
    void ComputeCrankAngles();
    void ComputeExposureToStepMap();
    CrankAngle AngleOf(double angle) const;
    // The speed of covering [a1, a2] between t1 and t2; empty when either runs backwards.
    static std::optional<Rpm> Speed(double a1, double a2, const TimeSpan& t1, const TimeSpan& t2);

    Settings m_settings;
    std::vector<TimeSpan> m_cdms;
    std::vector<TimeSpan> m_exposures;
    std::vector<CrankAngle> m_crankAngles;
    std::map<std::uint64_t, std::uint64_t> m_exposureToStep;
    mutable std::optional<TimeSpan> m_imagePeriod;
};

} // namespace RTE
