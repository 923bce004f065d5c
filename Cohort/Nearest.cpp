/*
 * Resamples a cyclic recording onto a regular grid of crank angles. The constructor walks the PPR
 * steps of the timestamps and fills m_angles, whose positions are the image indexes that callers
 * use. Loading an image looks up its angle, finds the nearest exposure through m_exposureAngles
 * and loads that exposure from the source set. The mapping methods go between image indexes and
 * time or phase by way of the same angles and timestamps.
 */
#include "Cohort/Nearest.h"

#include "Cohort/HypersamplingAttributes.h"
#include "Cohort/I_Set.h"
#include "Cohort/RangeUnits.h"
#include "Cohort/RangeUnitsNames.h"
#include "Cohort/SamplerDecoration.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SetApi::Private {

namespace {

using Exposure = RTE::CycleTimestamps::ExposureIndex;

[[noreturn]] void RefuseResolution()
{
    RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid resolution"));
}

// The angles of one PPR step: each visited angle truncated toward zero to a whole number of
// steps, a repeat of the last one dropped. The checks come first, so that the walk is bounded
// by the budget and every quotient fits the 32-bit step number.
void SampleInterval(double lower, double upper, double resolution, std::uint64_t& budget, std::vector<double>& angles)
{
    constexpr double largestStep = std::numeric_limits<std::int32_t>::max();
    if (std::abs(lower / resolution) > largestStep || std::abs(upper / resolution) > largestStep)
        RefuseResolution();
    // An upper bound on the rounds of the loop below: 0 to 10 in steps of 3 gives floor(3.33) + 2
    // = 5, while the loop visits 0, 3, 6 and 9. The budget is shared by the PPR steps and goes
    // down from call to call.
    const double visits = std::floor((upper - lower) / resolution) + 2.0;
    if (visits > double(budget))
        RefuseResolution();
    budget -= static_cast<std::uint64_t>(visits);

    const std::size_t first = angles.size();
    for (double a = lower; a <= upper; a += resolution) {
        // With resolution 0.5, the interval 10.3 to 12 visits 10.3, 10.8, 11.3 and 11.8 and stores
        // 10, 10.5, 11 and 11.5. The comparison with first keeps the repeat test within this
        // interval, so an angle equal to the last one of the previous step is still stored.
        const double c = static_cast<double>(static_cast<std::int32_t>(a / resolution)) * resolution;
        if (angles.size() == first || angles.back() != c)
            angles.push_back(c);
    }
}

// The crank angles of the exposures up to the first without one, of as many exposures as a
// 32-bit count names.
ExposureAngles AnglesOf(const RTE::CycleTimestamps& timestamps)
{
    const auto count = static_cast<unsigned int>(timestamps.exposureCount());
    std::vector<double> angles;
    for (unsigned int i = 0; i < count; ++i) {
        const std::optional<RTE::CrankAngle> angle = timestamps.crankAngleAt(Exposure(i));
        if (!angle)
            break;
        angles.push_back(double(*angle));
    }
    // The list may be shorter than count, so both are handed over.
    return ExposureAngles(std::move(angles), count);
}

} // namespace

// m_exposureAngles is built from the member copy of the timestamps, which relies on m_timestamps
// being declared before it.
Nearest::Nearest(std::shared_ptr<I_Set> source, const RTE::CycleTimestamps& timestamps, double resolution,
                 std::shared_ptr<HypersamplingAttributes> attributes)
    : m_source(std::move(source)), m_timestamps(timestamps), m_attributes(std::move(attributes)),
      m_exposureAngles(AnglesOf(m_timestamps))
{
    // The negated comparison refuses NaN along with zero and negative values; isfinite() is there
    // for infinity.
    if (!(resolution > 0.0) || !std::isfinite(resolution))
        RefuseResolution();
    std::uint64_t budget = MaximumAngles;
    for (const Mv::Interval<RTE::CrankAngle>& step : m_timestamps.pprSteps())
        SampleInterval(double(step.lower()), double(step.upper()), resolution, budget, m_angles);
}

std::uint64_t Nearest::size() const
{
    return m_angles.size();
}

unsigned int Nearest::NearestExposure(double angle) const
{
    RTE_EXPECTS(m_timestamps.containsExposures());
    return m_exposureAngles.nearest(angle);
}

unsigned int Nearest::IndexOfAngle(double angle) const
{
    // Without this return, size() - 1 below would wrap round for an empty list.
    if (m_angles.empty())
        return 0;
    // Gives the first sampled angle not below the one asked for, which need not be the nearest:
    // with 10, 10.5 and 11 stored, 10.2 maps to index 1 and 11.7 to the last index, 2. The search
    // needs m_angles in ascending order.
    const auto found = std::lower_bound(m_angles.begin(), m_angles.end(), angle);
    if (found == m_angles.end())
        return static_cast<unsigned int>(m_angles.size() - 1);
    return static_cast<unsigned int>(found - m_angles.begin());
}

std::unique_ptr<BufferApi::I_Buffer> Nearest::loadBuffer(unsigned int index)
{
    if (index >= size())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("Invalid buffer index"));
    const double angle = m_angles[index];
    const unsigned int exposure = NearestExposure(angle);
    std::unique_ptr<BufferApi::I_Buffer> buffer = m_source->LoadBuffer(exposure);
    RTE_VERIFY(buffer, QStringLiteral("Unable to load buffer!"));
    // The first attribute carries the sampled angle and the second that of the exposure shown, so
    // 10.5 may stand beside 10.7.
    SetOnEveryFrame(*buffer, Attr::acqPhase, PhaseText(RTE::CrankAngle(angle, m_timestamps.degreesPerCycle())));
    SetOnEveryFrame(*buffer, "AcqPhase.Actual", PhaseText(m_timestamps.crankAngleAt(Exposure(exposure))));
    AddAcquisitionAttributes(*buffer, m_timestamps, m_attributes.get(), true, exposure);
    return buffer;
}

std::optional<RTE::CrankAngle> Nearest::crankAngleAt(unsigned int index) const
{
    if (index >= size())
        return {};
    return RTE::CrankAngle(m_angles[index], m_timestamps.degreesPerCycle());
}

double Nearest::mapToValue(unsigned int index, const RangeUnits& units) const
{
    if (m_angles.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // An index past the end takes the last angle. A time or phase that is not available falls
    // through to the source's own mapping, as other units do.
    const auto i = static_cast<unsigned int>(std::min<std::uint64_t>(index, m_angles.size() - 1));
    const QString type = units.GetTypeIdentifier();
    if (type == RangeUnitsIds::Time) {
        if (const auto time = m_timestamps.exposureTimeAt(Exposure(NearestExposure(m_angles[i]))))
            return time->ToMicroSecondsAsDouble();
    } else if (type == RangeUnitsIds::Phase) {
        if (const auto angle = crankAngleAt(i))
            return double(*angle);
    }
    return m_source->mapToValue(i, units);
}

unsigned int Nearest::mapToIndex(double value, const RangeUnits& units) const
{
    if (m_angles.empty())
        return 0;
    const QString type = units.GetTypeIdentifier();
    if (type == RangeUnitsIds::Phase)
        return IndexOfAngle(value);
    if (type != RangeUnitsIds::Time)
        return 0;
    // Time becomes an index in three steps: the exposure nearest to the time, the crank angle of
    // that exposure, and the sampled position of that angle.
    const std::uint64_t exposure = m_timestamps.nearestExposure(SpanOfMicroseconds(value)).value_or(0);
    // An exposure without a crank angle has nothing to look up: the first image stands for it.
    const std::optional<RTE::CrankAngle> angle = m_timestamps.crankAngleAt(Exposure(exposure));
    return angle ? IndexOfAngle(double(*angle)) : 0;
}

} // namespace SetApi::Private
