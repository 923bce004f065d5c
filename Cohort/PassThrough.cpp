#include "Cohort/PassThrough.h"

#include "Cohort/HypersamplingAttributes.h"
#include "Cohort/I_Set.h"
#include "Cohort/RangeUnits.h"
#include "Cohort/RangeUnitsNames.h"
#include "Cohort/SamplerDecoration.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"

#include <algorithm>
#include <limits>

namespace SetApi::Private {

PassThrough::PassThrough(std::shared_ptr<I_Set> source, const RTE::CycleTimestamps& timestamps,
                         std::shared_ptr<HypersamplingAttributes> attributes)
    : m_source(std::move(source)), m_timestamps(timestamps), m_attributes(std::move(attributes)),
      m_skipCount(m_timestamps.skipCount())
{
}

std::uint64_t PassThrough::size() const
{
    const std::uint64_t total = m_source->getSize();
    return total > m_skipCount ? total - m_skipCount : 0;
}

unsigned int PassThrough::SourceIndex(std::uint64_t index) const
{
    // Below size(), so the sum stays below the recording's 32-bit size.
    return static_cast<unsigned int>(index + m_skipCount);
}

std::unique_ptr<BufferApi::I_Buffer> PassThrough::loadBuffer(unsigned int index)
{
    if (index >= size())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("Invalid buffer index"));
    const unsigned int exposure = SourceIndex(index);
    std::unique_ptr<BufferApi::I_Buffer> buffer = m_source->LoadBuffer(exposure);
    RTE_VERIFY(buffer, QStringLiteral("Unable to load buffer!"));
    const std::optional<RTE::CrankAngle> angle = m_timestamps.crankAngleAt(RTE::CycleTimestamps::ExposureIndex(exposure));
    SetOnEveryFrame(*buffer, Attr::acqPhase, PhaseText(angle));
    const bool withProvider = exposure < m_timestamps.cdmCount() && angle.has_value();
    AddAcquisitionAttributes(*buffer, m_timestamps, m_attributes.get(), withProvider, exposure);
    return buffer;
}

std::optional<RTE::CrankAngle> PassThrough::crankAngleAt(unsigned int index) const
{
    if (index >= size())
        return {};
    return m_timestamps.crankAngleAt(RTE::CycleTimestamps::ExposureIndex(SourceIndex(index)));
}

double PassThrough::mapToValue(unsigned int index, const RangeUnits& units) const
{
    const std::uint64_t count = size();
    if (count == 0)
        return std::numeric_limits<double>::quiet_NaN();
    const std::uint64_t i = std::min<std::uint64_t>(index, count - 1);
    const QString type = units.GetTypeIdentifier();
    if (type == RangeUnitsIds::Time) {
        if (const auto time = m_timestamps.exposureTimeAt(RTE::CycleTimestamps::ExposureIndex(SourceIndex(i))))
            return time->ToMicroSecondsAsDouble();
    } else if (type == RangeUnitsIds::Phase) {
        if (const auto angle = crankAngleAt(static_cast<unsigned int>(i)))
            return double(*angle);
    }
    return m_source->mapToValue(SourceIndex(i), units);
}

unsigned int PassThrough::mapToIndex(double value, const RangeUnits& units) const
{
    if (size() == 0)
        return 0;
    const QString type = units.GetTypeIdentifier();
    std::uint64_t exposure = 0;
    if (type == RangeUnitsIds::Time)
        exposure = m_timestamps.nearestExposure(SpanOfMicroseconds(value)).value_or(0);
    else if (type == RangeUnitsIds::Phase)
        exposure = m_timestamps.nearestExposure(RTE::CrankAngle(value, m_timestamps.degreesPerCycle())).value_or(0);
    else
        return 0;
    return exposure > m_skipCount ? static_cast<unsigned int>(exposure - m_skipCount) : 0;
}

} // namespace SetApi::Private
