#pragma once

// The time stamps of one hypersampling recording (exposures and CDMs of an engine cycle) with
// their file "HyperSamplingTimeStamps.bin"; the older "HyperSamplingData.bin" is read too.

#include "Keel/Frequency.h"
#include "Keel/TimeSpan.h"

#include <QString>

#include <cstdint>
#include <vector>

class QIODevice;

namespace SetApi {

class HypersamplingTimestamps
{
public:
    HypersamplingTimestamps();

    void clearTimestamps();
    // Reads the folder's "HyperSamplingTimeStamps.bin", else its "HyperSamplingData.bin"; false
    // when neither exists or the one read is broken.
    bool load(const QString& folder);
    // Writes "HyperSamplingTimeStamps.bin" in the folder; false, leaving any file there as it
    // was, when a list is empty or longer than a 32-bit count, or the file cannot be written.
    bool save(const QString& folder) const;

    double leadingValue() const { return m_leadingValue; }
    void setLeadingValue(double value) { m_leadingValue = value; }
    std::uint32_t degreesPerCycle() const { return m_degreesPerCycle; }
    void setDegreesPerCycle(std::uint32_t degrees) { m_degreesPerCycle = degrees; }
    RTE::TimeSpan start() const { return m_start; }
    void setStart(RTE::TimeSpan start) { m_start = start; }
    RTE::Frequency frequency() const { return m_frequency; }
    void setFrequency(RTE::Frequency frequency) { m_frequency = frequency; }
    RTE::Frequency clockFrequency() const { return m_clockFrequency; }
    const QString& unit() const { return m_unit; }
    const std::vector<RTE::TimeSpan>& exposures() const { return m_exposures; }
    void setExposures(std::vector<RTE::TimeSpan> exposures) { m_exposures = std::move(exposures); }
    const std::vector<RTE::TimeSpan>& cdms() const { return m_cdms; }
    void setCdms(std::vector<RTE::TimeSpan> cdms) { m_cdms = std::move(cdms); }

    friend bool operator==(const HypersamplingTimestamps&, const HypersamplingTimestamps&) = default;

private:
    bool load(QIODevice& device);
    bool loadOldFormat(QIODevice& device);
    std::vector<RTE::TimeSpan> readVector(QIODevice& device, int count) const;
    bool save(QIODevice& device) const;
    bool writeVector(QIODevice& device, const std::vector<RTE::TimeSpan>& values) const;

    double m_leadingValue = 0.0;
    std::uint32_t m_degreesPerCycle = 720;
    RTE::TimeSpan m_start;
    RTE::Frequency m_frequency;
    RTE::Frequency m_clockFrequency;
    QString m_unit;
    std::vector<RTE::TimeSpan> m_exposures;
    std::vector<RTE::TimeSpan> m_cdms;
};

} // namespace SetApi
