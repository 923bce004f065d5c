/*
 * Loads a recording's traces once and cuts out the samples around one image at a time. The snippet
 * methods and traces() call cacheTraces first and then read the cached vectors, which stay
 * unchanged once filled. A crank-angle window is searched in each trace separately, whereas a time
 * window is searched in the first trace and its index range is applied to the others. Traces are
 * matched by position with the buffer's ADC entries, and WriteSnippet stores the values together
 * with their x scale.
 */
#include "Cohort/HypersampledTraces.h"

#include "Cohort/I_Set.h"

#include "Keel/DeviceData.h"
#include "Keel/Exception.h"
#include "Keel/TimeSample.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DeviceDataAttributes.h"
#include "Tessera/Trace.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace SetApi::Private {

namespace {

const QString CrankAngleUnit = QStringLiteral("\u00B0CA");
const QString CrankAngleDescription = QStringLiteral("Crank angle");
const QString Milliseconds = QStringLiteral("ms");
const QString Microseconds = QStringLiteral("\u00B5s");

// Picoseconds per unit of the trace's x axis.
double PicosecondsPerUnit(const DataObjects::I_Trace& trace)
{
    const QString unit = trace.xScaleProperties().unit;
    if (unit == Milliseconds)
        return 1e9;
    if (unit == Microseconds)
        return 1e6;
    // Without a known factor no sample could be placed in time, so any other unit ends the
    // mapping.
    RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid unit for ADC trace: %1").arg(unit));
}

// Truncates to whole picoseconds and clamps to the limits of the span, because casting a double
// outside the 64-bit range is undefined. With 1e9 per unit, x = 2.5 gives 2500000000.
RTE::TimeSpan SpanOf(double x, double picosecondsPerUnit)
{
    const double ps = x * picosecondsPerUnit;
    // A point without a time counts as time 0, as the samplers take it.
    if (std::isnan(ps))
        return RTE::TimeSpan(0);
    // 2^63 as a double: every product at or above it lies outside the 64-bit range.
    constexpr double Limit = 9223372036854775808.0;
    if (ps >= Limit)
        return RTE::TimeSpan::Maximum();
    if (ps <= -Limit)
        return RTE::TimeSpan::Minimum();
    return RTE::TimeSpan(static_cast<std::int64_t>(ps));
}

std::vector<RTE::TimeSample> TimeSamplesOf(const DataObjects::I_Trace& trace)
{
    const double factor = PicosecondsPerUnit(trace);
    std::vector<RTE::TimeSample> samples;
    samples.reserve(std::size_t(trace.size()));
    // The y value goes through float, so the sample carries single precision only.
    for (const QPointF& point : trace.constData())
        samples.emplace_back(SpanOf(point.x(), factor), double(float(point.y())));
    return samples;
}

// The device-data entries of the buffer that are ADC channels, in entry order.
std::vector<int> AdcEntries(BufferApi::I_Buffer& buffer)
{
    // The pattern has no end anchor: "ADC 1 channel 2 filtered" matches too, while "ADC channel 2"
    // does not.
    static const QRegularExpression AdcName(QStringLiteral("^ADC \\d+ channel \\d+"));
    DataObjects::BufferAttributes attributes(buffer);
    std::vector<int> entries;
    const int count = DataObjects::GetNumberOfDevData(attributes);
    for (int j = 0; j < count; ++j) {
        const std::string name = RTE::DeviceData::DEVDATANAME + std::to_string(j);
        // Numbers without a name are skipped, so the entry numbers returned may have gaps.
        if (!attributes.contains(name))
            continue;
        const QString text = attributes.attributeValue(name).value<QString>();
        if (text.startsWith(QStringLiteral("A/D Converter, Channel")) || AdcName.match(text).hasMatch())
            entries.push_back(j);
    }
    return entries;
}

// Whether the keys of the range rise (or stay) from one element to the next, none of them NaN.
template <class Range, class Key>
bool Ordered(const Range& range, Key key)
{
    // Starting at minus infinity lets any first number pass; an empty range counts as ordered.
    double previous = -std::numeric_limits<double>::infinity();
    for (const auto& element : range) {
        const double value = key(element);
        // NaN needs its own test, since value < previous is false for it and it would slip through
        // to the bisection.
        if (std::isnan(value) || value < previous)
            return false;
        previous = value;
    }
    return true;
}

void WriteSnippet(BufferApi::I_Buffer& buffer, int entry, const std::vector<double>& values,
                  const Mv::LinearScale& scaleX)
{
    DataObjects::BufferAttributes attributes(buffer);
    attributes.setTypedValue(RTE::DeviceData::DEVDATATRACE + std::to_string(entry), values);
    // The scale is one text of four lines: factor, offset, unit and description. %g keeps six
    // significant digits of the numbers.
    attributes.setTypedValue(RTE::DeviceData::DEVDATASCALEX + std::to_string(entry),
                             QString::asprintf("%g\n%g\n", scaleX.getFactor(), scaleX.getOffset()) + scaleX.getUnit()
                                 + QLatin1Char('\n') + scaleX.getDescription());
}

} // namespace

HypersampledTraces::HypersampledTraces(std::shared_ptr<I_Set> rawSet, const RTE::CycleTimestamps& timestamps)
    : m_rawSet(std::move(rawSet)), m_cycleTimestamps(timestamps)
{
    // Checked once here, because empty() and cacheTraces() use the pointer without a test.
    if (!m_rawSet)
        throw RTE::InvalidArgumentError(QStringLiteral("Pointer may not be NULL (%1, line %2)")
                                            .arg(QFileInfo(QStringLiteral(__FILE__)).fileName())
                                            .arg(__LINE__));
}

bool HypersampledTraces::empty() const
{
    return !m_rawSet->hasTraces();
}

bool HypersampledTraces::canMapToCA() const
{
    return m_cycleTimestamps.cdmCount() > 1;
}

void HypersampledTraces::cacheTraces() const
{
    // Held during the whole load, so a second thread waits and then finds the cache filled instead
    // of loading again.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cached)
        return;
    std::vector<std::shared_ptr<DataObjects::I_Trace>> rawTraces;
    std::vector<CrankAngleTrace> crankAngleTraces;
    if (m_rawSet->hasTraces())
        rawTraces = m_rawSet->loadTraces();
    if (!rawTraces.empty() && canMapToCA()) {
        for (const std::shared_ptr<DataObjects::I_Trace>& trace : rawTraces) {
            const DataObjects::I_Trace::ScaleProperties y = trace->yScaleProperties();
            crankAngleTraces.push_back({Mv::LinearScale(1.0, 0.0, y.unit, y.description),
                                        m_cycleTimestamps.mapToCrankAngle(TimeSamplesOf(*trace)), trace->name()});
            // Tested on the mapped angles, not on the times, since the snippet search bisects the
            // angles.
            crankAngleTraces.back().ordered =
                Ordered(crankAngleTraces.back().samples, [](const RTE::CrankAngleSample& sample) {
                    return double(sample.angle);
                });
        }
    }
    // The first trace alone is tested, because the time window is searched in no other.
    m_firstTraceOrdered = !rawTraces.empty() &&
                          Ordered(rawTraces.front()->constData(), [](const QPointF& point) { return point.x(); });
    // The members are assigned only after loading and mapping have succeeded, and the flag comes
    // last.
    m_rawTraces = std::move(rawTraces);
    m_crankAngleTraces = std::move(crankAngleTraces);
    m_cached = true;
}

void HypersampledTraces::addSnippetsTo(BufferApi::I_Buffer& buffer, unsigned int exposure,
                                       const std::optional<RTE::CrankAngle>& crankAngle) const
{
    if (crankAngle && canMapToCA())
        addSnippetsTo(buffer, *crankAngle, m_cycleTimestamps.minimalPprDistance());
    else
        addSnippetsTo(buffer, exposure);
}

void HypersampledTraces::addSnippetsTo(BufferApi::I_Buffer& buffer, const RTE::CrankAngle& crankAngle,
                                       const RTE::CrankAngle& distance) const
{
    cacheTraces();
    const double d = double(distance);
    // For angle 90 and distance 0.5 the window runs from 89.75 to 90.25, both ends included.
    const double low = double(crankAngle) - d / 2;
    const double high = double(crankAngle) + d / 2;
    const Mv::LinearScale scaleX(1.0, d * 0.5, CrankAngleUnit, CrankAngleDescription);
    const std::vector<int> entries = AdcEntries(buffer);
    // A NaN bound has no place in an ordering, so it goes to the scan, where a NaN low lets no
    // sample through.
    const bool bounded = !std::isnan(low) && !std::isnan(high);
    // Pairing ends with the shorter list; ADC entries beyond the last trace are left untouched.
    for (std::size_t k = 0; k < entries.size() && k < m_crankAngleTraces.size(); ++k) {
        const CrankAngleTrace& trace = m_crankAngleTraces[k];
        std::vector<double> values;
        if (trace.ordered && bounded) {
            // The samples from the first at or above low to the last at or below high.
            const auto angle = [](const RTE::CrankAngleSample& sample) { return double(sample.angle); };
            const auto from = std::lower_bound(trace.samples.begin(), trace.samples.end(), low,
                                               [&](const auto& sample, double value) { return angle(sample) < value; });
            const auto to = std::upper_bound(trace.samples.begin(), trace.samples.end(), high,
                                             [&](double value, const auto& sample) { return value < angle(sample); });
            // With high below low, to can lie before from; comparing with < then ends the loop at
            // once, where != would run past the end.
            for (auto sample = from; sample < to; ++sample)
                values.push_back(sample->value);
        } else {
            for (const RTE::CrankAngleSample& sample : trace.samples) {
                const double angle = double(sample.angle);
                // The scan ends at the first angle above high, even if later ones fall back:
                // angles 10, 40, 11 with a window from 9 to 12 give the first sample only.
                if (angle > high)
                    break;
                if (angle >= low)
                    values.push_back(sample.value);
            }
        }
        WriteSnippet(buffer, entries[k], values, scaleX);
    }
}

void HypersampledTraces::addSnippetsTo(BufferApi::I_Buffer& buffer, unsigned int exposure) const
{
    cacheTraces();
    if (m_rawTraces.empty())
        return;
    const std::optional<RTE::TimeSpan> time = m_cycleTimestamps.exposureTimeAt(RTE::CycleTimestamps::ExposureIndex(exposure));
    const std::optional<RTE::TimeSpan> period = m_cycleTimestamps.imagePeriod();
    if (!time || !period)
        return;
    // The window in the unit of the first trace's x axis.
    const double perMillisecond = m_rawTraces.front()->xScaleProperties().unit == Microseconds ? 1000.0 : 1.0;
    // An exposure at 20 ms with a period of 10 ms gives 15 to 25, or 15000 to 25000 when the first
    // trace is in microseconds. Low is included and high is not, so windows that adjoin share no
    // point.
    const double low = (*time - *period / 2.0).ToMilliSecondsAsDouble() * perMillisecond;
    const double high = (*time + *period / 2.0).ToMilliSecondsAsDouble() * perMillisecond;
    const QList<QPointF>& first = m_rawTraces.front()->constData();
    qsizetype start = 0;
    qsizetype end = 0;
    if (m_firstTraceOrdered) {
        const auto below = [](const QPointF& point, double value) { return point.x() < value; };
        start = std::lower_bound(first.begin(), first.end(), low, below) - first.begin();
        // The maximum keeps end from lying before start, as the scan below does by beginning its
        // second loop at start.
        end = std::max(start, qsizetype(std::lower_bound(first.begin(), first.end(), high, below) - first.begin()));
    } else {
        // A NaN time ends either loop, because both comparisons are false for it.
        while (start < first.size() && first[start].x() < low)
            ++start;
        end = start;
        while (end < first.size() && first[end].x() < high)
            ++end;
    }
    const Mv::LinearScale scaleX(1.0, 0.0, Milliseconds, QStringLiteral("time"));
    const std::vector<int> entries = AdcEntries(buffer);
    for (std::size_t k = 0; k < entries.size() && k < m_rawTraces.size(); ++k) {
        // The indices come from the first trace, so the traces are taken to be sampled in step; a
        // shorter one yields fewer values.
        const QList<QPointF>& points = m_rawTraces[k]->constData();
        std::vector<double> values;
        for (qsizetype i = start; i < end && i < points.size(); ++i)
            values.push_back(points[i].y());
        // A snippet cut by time holds at least one value, a single 0 when the window has no point.
        if (values.empty())
            values.push_back(0.0);
        WriteSnippet(buffer, entries[k], values, scaleX);
    }
}

std::vector<std::shared_ptr<DataObjects::I_Trace>> HypersampledTraces::traces() const
{
    // Must return before the lock below is taken: it locks the same mutex, which is not recursive.
    cacheTraces();
    const std::lock_guard<std::mutex> lock(m_mutex);
    // These are the cached trace objects themselves, so changing one would alter later snippets.
    // The crank-angle traces below are built anew at each call.
    if (!canMapToCA())
        return m_rawTraces;
    std::vector<std::shared_ptr<DataObjects::I_Trace>> traces;
    for (const CrankAngleTrace& record : m_crankAngleTraces) {
        auto trace = std::make_shared<DataObjects::Trace>(record.name);
        for (const RTE::CrankAngleSample& sample : record.samples)
            trace->append(double(sample.angle), sample.value);
        trace->setXScaleProperties(CrankAngleUnit, CrankAngleDescription);
        trace->setYScaleProperties(record.yScale.getUnit(), record.yScale.getDescription());
        traces.push_back(trace);
    }
    return traces;
}

} // namespace SetApi::Private
