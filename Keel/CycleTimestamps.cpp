/*
 * Places the exposures of one engine cycle on its crank angle scale and answers queries about
 * speed, periods, steps and nearest exposures. The constructor validates the time lists, then
 * derives angles from the CDM times around the exposures, then maps those angles to the configured
 * steps; each stage relies on the one before. Either the start or the next start may be unknown,
 * and angles and speeds are then counted from the end that is known. Queries return an empty
 * optional where there is too little data.
 */
#include "Keel/CycleTimestamps.h"

#include "Keel/Exception.h"
#include "Keel/Frequency.h"
#include "Keel/Percentage.h"
#include "Keel/ReadWork.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace RTE {

namespace {

// Compares the angles alone; the degrees per cycle play no part.
bool AngleBelow(const CrankAngle& a, const CrankAngle& b)
{
    return double(a) < double(b);
}

// |a - b| in seconds, from the exact difference of the two counts.
double SecondsBetween(const TimeSpan& a, const TimeSpan& b)
{
    // The wider type keeps the subtraction of counts far apart from overflowing.
    const __int128 difference = static_cast<__int128>(a.ToPicoSeconds()) - b.ToPicoSeconds();
    return std::abs(static_cast<double>(difference)) / 1e12;
}

// The index of the element nearest to the target in an ascending list; ties go to the earlier one.
template <typename List, typename Target, typename Below, typename Distance>
std::optional<std::uint64_t> Nearest(const List& list, const Target& target, Below below, Distance distance)
{
    if (list.empty())
        return {};
    if (list.size() == 1)
        return 0;
    // The first element not below the target and its predecessor are the only candidates. For 10,
    // 20, 30 and target 24, n is 2, and the distances 6 and 4 select index 1. A target beyond the
    // last element gives n = 3, which the next line clamps to 2 before list[n] is read.
    std::size_t n = std::size_t(std::lower_bound(list.begin(), list.end(), target, below) - list.begin());
    n = std::min(n, list.size() - 1);
    if (n > 0)
        return distance(list[n], target) < distance(list[n - 1], target) ? n : n - 1;
    return distance(list[0], target) < distance(list[1], target) ? 0 : 1;
}

// Expects ascending times; two equal neighbours give a step of zero, and fewer than two times give
// nothing.
std::optional<TimeSpan> SmallestStep(const std::vector<TimeSpan>& times)
{
    if (times.size() < 2)
        return {};
    TimeSpan smallest = TimeSpan::Maximum();
    for (std::size_t i = 1; i < times.size(); ++i)
        smallest = std::min(smallest, times[i] - times[i - 1]);
    return smallest;
}

// Linear between the two samples: values 10 at 0 s and 20 at 4 s give 15 at 2 s. The duration is a
// divisor, so samples with equal times are refused.
double Interpolate(const TimeSample& left, const TimeSample& right, const TimeSpan& timestamp)
{
    RTE_ENSURES(left.timestamp <= timestamp);
    RTE_ENSURES(timestamp <= right.timestamp);
    const TimeSpan duration = right.timestamp - left.timestamp;
    RTE_ENSURES(duration != RTE::TimeSpan(0));
    return left.value + (right.value - left.value) * ((timestamp - left.timestamp) / duration);
}

// The mean of the samples in [lower, upper] and of the value interpolated at the upper end
// when no sample lies on it, summed in single precision.
double WindowMean(const std::vector<TimeSample>& series, const TimeSpan& lower, const TimeSpan& upper)
{
    // The caller must pass a window that the series covers; mapToCrankAngle skips the others
    // before calling.
    const auto firstIter = std::lower_bound(series.cbegin(), series.cend(), lower);
    RTE_ENSURES(series.cend() != firstIter);
    const auto lastIter = std::lower_bound(series.cbegin(), series.cend(), upper);
    RTE_ENSURES(series.cend() != lastIter);

    std::vector<double> values;
    for (auto sample = firstIter; sample != series.cend() && sample->timestamp <= upper; ++sample)
        values.push_back(sample->value);
    // The predecessor exists here: the series starts at or before lower, so if lastIter were the
    // first sample it would lie exactly on upper. The predecessor is also strictly before upper,
    // which keeps the interpolation's duration above zero.
    if (lastIter->timestamp > upper)
        values.push_back(Interpolate(*std::prev(lastIter), *lastIter, upper));
    RTE_ENSURES(!values.empty());

    float sum = 0.0f;
    // Each sum is rounded back to float, so accumulating in double would change the results
    // slightly.
    for (const double value : values)
        sum = static_cast<float>(sum + value);
    return sum / static_cast<float>(values.size());
}

} // namespace

CycleTimestamps::CycleTimestamps(const Settings& settings, const std::vector<TimeSpan>& cdms,
                                 const std::vector<TimeSpan>& exposures)
    : m_settings(settings), m_cdms(cdms), m_exposures(exposures)
{
    // The order matters: the angles need sorted, bounded times, and the step map reads the
    // finished angles.
    Validate();
    ComputeCrankAngles();
    ComputeExposureToStepMap();
}

// The limits are tested only on the first and last entries, which covers the whole list once the
// sort checks at the end have passed. A time equal to the start is accepted, one equal to the next
// start is not.
void CycleTimestamps::Validate() const
{
    const auto& start = m_settings.start;
    const auto& nextStart = m_settings.nextStart;
    if (!start && !nextStart)
        RTE_THROW(InvalidArgumentError, QStringLiteral("At least start or end has to be specified"));
    if (start && nextStart && *start > *nextStart)
        RTE_THROW(LogicError, QStringLiteral("Start of following cycle is before start of this cycle"));
    if (start) {
        if (!m_cdms.empty() && m_cdms.front() < *start)
            RTE_THROW(LogicError, QStringLiteral("First CDM is before start of cycle"));
        if (!m_exposures.empty() && m_exposures.front() < *start)
            RTE_THROW(LogicError, QStringLiteral("First exposure is before start of cycle"));
    }
    if (nextStart) {
        if (!m_cdms.empty() && m_cdms.back() >= *nextStart)
            RTE_THROW(LogicError, QStringLiteral("Last CDM is at or after start of next cycle"));
        if (!m_exposures.empty() && m_exposures.back() >= *nextStart)
            RTE_THROW(LogicError, QStringLiteral("Last exposure is at or after start of next cycle"));
    }
    // The angle computation walks both lists in one pass and relies on their order.
    if (!std::is_sorted(m_cdms.begin(), m_cdms.end()))
        RTE_THROW(InvalidArgumentError, QStringLiteral("CDM times are not ascending"));
    if (!std::is_sorted(m_exposures.begin(), m_exposures.end()))
        RTE_THROW(InvalidArgumentError, QStringLiteral("Exposure times are not ascending"));
}

CrankAngle CycleTimestamps::AngleOf(double angle) const
{
    return CrankAngle(angle, m_settings.degreesPerCycle);
}

// Spaces the CDMs evenly over the cycle and interpolates the exposures between them by time. In a
// full cycle of 720 degrees with 6 CDMs the step is 120, so CDM 2 lies at -120, and an exposure a
// quarter of the way to CDM 3 gets -90.
void CycleTimestamps::ComputeCrankAngles()
{
    if (m_cdms.empty() || m_exposures.empty())
        return;

    const double degrees = m_settings.degreesPerCycle;
    const std::size_t n = m_cdms.size();
    double step = degrees / static_cast<double>(m_settings.cdmsPerCycle.get());
    double firstCdm = 0.0;
    // A full cycle divides by the CDMs actually present, not by the configured number.
    if (isFullCycle()) {
        step = degrees / static_cast<double>(n);
    } else if (isStartMissing()) {
        // With the start missing, the CDMs are taken as the last ones of the cycle: 3 of 10 are
        // numbered 7 to 9, so at 720 degrees the first lies at 7 * 72 - 360 = 144. More CDMs than
        // configured would make the subtraction below wrap.
        RTE_ENSURES(m_settings.cdmsPerCycle >= m_cdms.size());
        firstCdm = static_cast<double>(m_settings.cdmsPerCycle.get() - n);
    }
    // After the last CDM, exposures are interpolated toward the next start when it is known.
    const std::optional<TimeSpan> reference = isEndMissing() ? std::nullopt : m_settings.nextStart;
    const auto cdmAngle = [&](std::size_t k) { return (firstCdm + static_cast<double>(k)) * step - degrees / 2.0; };
    // AngleOf refuses angles outside the cycle; the comparison then keeps the list ascending, with
    // equal angles allowed.
    const auto append = [this](double angle) {
        const CrankAngle crankAngle = AngleOf(angle);
        if (!m_crankAngles.empty() && angle < double(m_crankAngles.back()))
            RTE_THROW(InvalidArgumentError, QStringLiteral("Invalid crank angle"));
        m_crankAngles.push_back(crankAngle);
    };
    // The interval is never empty: the loop below moves k past CDMs with equal times, and Validate
    // puts the next start after the last CDM.
    const auto interpolated = [&](const TimeSpan& t, const TimeSpan& from, const TimeSpan& to, std::size_t k) {
        const Percentage share((t - from).ToSecondsAsDouble() / (to - from).ToSecondsAsDouble() * 100.0);
        return cdmAngle(k) + share * 0.01 * step;
    };

    std::size_t k = 0; // the last CDM at or before the exposure
    for (const TimeSpan& t : m_exposures) {
        // With the start missing, exposures before the first CDM share its angle.
        if (t < m_cdms.front()) {
            if (isStartMissing())
                append(cdmAngle(0));
            continue;
        }
        // k carries over from one exposure to the next, since both lists ascend.
        while (k + 1 < n && m_cdms[k + 1] <= t)
            ++k;
        if (k + 1 < n)
            append(interpolated(t, m_cdms[k], m_cdms[k + 1], k));
        else if (reference)
            append(interpolated(t, m_cdms[k], *reference, k));
        else
            append(cdmAngle(k));
    }
}

// Only a full cycle with configured steps gets a map; otherwise it stays empty and pprStepAt finds
// nothing. The steps must be in ascending order for the single pass to work.
void CycleTimestamps::ComputeExposureToStepMap()
{
    const auto& steps = m_settings.pprSteps;
    if (!isFullCycle() || steps.empty())
        return;
    if (!std::is_sorted(m_crankAngles.begin(), m_crankAngles.end(), AngleBelow))
        RTE_THROW(PostconditionFailed, QStringLiteral("Postcondition failed: Mv::isSorted(m_crankAngles)"));

    const double tolerance = m_settings.minimalPprDistance;
    // One forward pass. The pass leaves a step only when the angles have passed its end (by
    // the tolerance), so an exposure between two steps stays unmapped and the later ones still map.
    std::size_t current = 0;
    std::uint64_t tried = 0;
    for (std::size_t j = 0; j < m_crankAngles.size(); ++j) {
        const double angle = m_crankAngles[j];
        for (; current < steps.size(); ++current) {
            ++tried;
            if (!(double(steps[current].lower()) <= angle))
                break;
            const double upper = steps[current].upper();
            // With steps -100 to -50 and 0 to 50 and a tolerance of 1, -49.5 still maps to the
            // first step. The angle -20 leaves that step but is below the second, so it stays
            // unmapped. Breaking without advancing lets several exposures share a step.
            if (angle < upper || angle - upper < tolerance) {
                // The indices j ascend, so the end is always the right hint.
                m_exposureToStep.emplace_hint(m_exposureToStep.end(), j, current);
                break;
            }
        }
    }
    AddReadWork(tried);
}

std::optional<TimeSpan> CycleTimestamps::cyclePeriod() const
{
    if (!isFullCycle())
        return {};
    return *m_settings.nextStart - *m_settings.start;
}

std::optional<TimeSpan> CycleTimestamps::exposureTimeAt(ExposureIndex exposure) const
{
    if (exposure.get() >= m_exposures.size())
        return {};
    return m_exposures[exposure.get()];
}

std::optional<CrankAngle> CycleTimestamps::crankAngleAt(ExposureIndex exposure) const
{
    // Exposures have no angles when the cycle has no CDMs, so the angle list's own size is the
    // limit.
    if (exposure.get() >= m_crankAngles.size())
        return {};
    return m_crankAngles[exposure.get()];
}

std::optional<std::uint64_t> CycleTimestamps::pprStepAt(ExposureIndex exposure) const
{
    if (exposure.get() >= m_crankAngles.size())
        return {};
    const auto entry = m_exposureToStep.find(exposure.get());
    if (entry == m_exposureToStep.end())
        return {};
    return entry->second;
}

// Measures between the neighbouring entries, clamped to the list: with 5 angles, index 4 uses 3
// and 4. A single entry leaves no time span, and Speed returns nothing.
std::optional<Rpm> CycleTimestamps::rpmAt(ExposureIndex exposure) const
{
    const std::uint64_t i = exposure.get();
    if (i >= m_exposures.size() || i >= m_crankAngles.size())
        return {};
    const std::size_t before = i == 0 ? 0 : i - 1;
    const std::size_t after = std::min<std::size_t>(i + 1, m_crankAngles.size() - 1);
    return Speed(m_crankAngles[before], m_crankAngles[after], m_exposures[before], m_exposures[after]);
}

std::optional<std::uint64_t> CycleTimestamps::nearestExposure(const CrankAngle& angle) const
{
    return Nearest(m_crankAngles, angle, AngleBelow,
                   [](const CrankAngle& a, const CrankAngle& b) { return std::abs(double(a) - double(b)); });
}

std::optional<std::uint64_t> CycleTimestamps::nearestExposure(const TimeSpan& time) const
{
    return Nearest(m_exposures, time, std::less<TimeSpan>(), SecondsBetween);
}

// Without configured steps, one interval from the first to the last angle stands in for them.
std::vector<Mv::Interval<CrankAngle>> CycleTimestamps::pprSteps() const
{
    if (!m_settings.pprSteps.empty())
        return m_settings.pprSteps;
    if (m_crankAngles.empty())
        return {};
    return {Mv::Interval<CrankAngle>(m_crankAngles.front(), m_crankAngles.back())};
}

// Counts the angles closer than minimalPprDistance to the cycle's lower end. With 720 degrees and
// a distance of 0.5 the limit is -359.5, so -359.8 counts and -359.5 does not.
std::uint64_t CycleTimestamps::skipCount() const
{
    if (m_settings.pprSteps.empty())
        return 0;
    const double limit = -double(m_settings.degreesPerCycle) / 2.0 + double(m_settings.minimalPprDistance);
    return std::uint64_t(std::count_if(m_crankAngles.begin(), m_crankAngles.end(),
                                       [limit](const CrankAngle& angle) { return double(angle) < limit; }));
}

std::optional<TimeSpan> CycleTimestamps::imagePeriod() const
{
    // Kept after the first successful computation; with fewer than two exposures there is nothing
    // to keep.
    if (!m_imagePeriod)
        m_imagePeriod = SmallestStep(m_exposures);
    return m_imagePeriod;
}

std::optional<TimeSpan> CycleTimestamps::minimalCdmDistance() const
{
    return SmallestStep(m_cdms);
}

// Scales the elapsed time to 360 degrees: 720 degrees in 120 ms make 60 ms per revolution, or 1000
// rpm. Equal angles give zero speed and avoid the division, while falling angles or time that does
// not advance give nothing.
std::optional<Rpm> CycleTimestamps::Speed(double a1, double a2, const TimeSpan& t1, const TimeSpan& t2)
{
    if (a1 > a2 || t1 >= t2)
        return {};
    if (a2 == a1)
        return Rpm(0.0);
    const TimeSpan revolution = (t2 - t1) * 360.0 / (a2 - a1);
    return Rpm(Frequency::FromPeriod(revolution));
}

std::optional<Rpm> CycleTimestamps::rpm() const
{
    const double degrees = m_settings.degreesPerCycle;
    const double half = degrees / 2.0;
    const double step = degrees / static_cast<double>(m_settings.cdmsPerCycle.get());
    const double cdms = static_cast<double>(m_cdms.size());
    if (isFullCycle())
        return Speed(-half, half, *m_settings.start, *m_settings.nextStart);
    if (m_settings.hasStart()) {
        // The start shares its angle with the first CDM, so a second CDM is needed to span any
        // angle.
        if (m_cdms.size() < 2)
            return {};
        return Speed(-half, -half + step * (cdms - 1.0), *m_settings.start, m_cdms.back());
    }
    if (m_cdms.empty())
        return {};
    // One CDM is enough here, as the next start supplies the second point. With 720 degrees, 10
    // CDMs per cycle and 3 present, the span runs from 144 to 360.
    return Speed(half - step * cdms, half, m_cdms.front(), *m_settings.nextStart);
}

// Averages the series around each CDM, from halfway to the previous one to halfway to the next.
// CDMs at 0, 10 and 20 ms give the windows 0 to 5, 5 to 15 and 15 to 20 ms.
std::vector<CrankAngleSample> CycleTimestamps::mapToCrankAngle(const std::vector<TimeSample>& series) const
{
    std::vector<CrankAngleSample> result;
    const std::size_t n = m_cdms.size();
    const double degrees = m_settings.degreesPerCycle;
    const double perCycle = static_cast<double>(m_settings.cdmsPerCycle.get());
    for (std::size_t i = 0; i < n; ++i) {
        const TimeSpan& previous = m_cdms[i == 0 ? 0 : i - 1];
        const TimeSpan& current = m_cdms[i];
        const TimeSpan& next = m_cdms[std::min(i + 1, n - 1)];
        const TimeSpan a = previous + (current - previous) / 2.0;
        const TimeSpan b = current + (next - current) / 2.0;
        const TimeSpan lower = std::min(a, b);
        const TimeSpan upper = std::max(a, b);
        // Windows that the series does not fully cover are left out, so the result can be shorter
        // than the CDM list.
        if (series.empty() || series.front().timestamp > lower || upper > series.back().timestamp)
            continue;

        // Uses the same CDM numbering as ComputeCrankAngles; the two must change together.
        const double index = static_cast<double>(i);
        double angle = 0.0;
        if (isFullCycle())
            angle = index * degrees / static_cast<double>(n);
        else if (isEndMissing())
            angle = index * degrees / perCycle;
        else
            angle = (index + perCycle - static_cast<double>(n)) * degrees / perCycle;
        result.emplace_back(AngleOf(angle - degrees / 2.0), WindowMean(series, lower, upper));
    }
    return result;
}

} // namespace RTE
