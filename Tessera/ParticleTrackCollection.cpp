/*
 * Gathers tracks for display and derives from their scalars the value range a colour map should
 * span. AddTrack stores each track and widens the running minimum and maximum; it also empties the
 * histogram, which marks it as out of date. GetScalarRangeWithHistogram rebuilds it on the next
 * query that needs it, through mutable members, so even const calls can write to the collection.
 * The scales are copied from the field at construction and then used on their own.
 */
#include "Tessera/ParticleTrackCollection.h"

#include "Tessera/ParticleField.h"

#include "Keel/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DataObjects {

namespace {

constexpr float floatMax = std::numeric_limits<float>::max();
// BuildHistogram multiplies by 0.001953125, which is 1/512, so that literal has to change together
// with this count.
constexpr unsigned int binCount = 512;

// A quiet NaN with the sign bit set.
float NegativeNaN()
{
    return -std::numeric_limits<float>::quiet_NaN();
}

// The scaled value rounded to single precision. Out of line: GCC 12's vectoriser drops the
// rounding when it merges the coordinates of a point.
[[gnu::noinline]] double ScaledInSinglePrecision(const Mv::LinearScale& scale, double raw)
{
    return static_cast<float>(scale.getScaled(raw));
}

Mv::LinearScale PlainScale()
{
    return Mv::LinearScale(1.0, 0.0);
}

} // namespace

ParticleTrackCollection::ParticleTrackCollection(std::shared_ptr<const ParticleField> field,
                                                 const QString& scalarAlgorithmIdentifier, bool hasTracks)
    : m_field(std::move(field)),
      m_scalarMinimum(floatMax),
      m_scalarMaximum(-floatMax),
      m_hasTracks(hasTracks),
      m_scaleScalar(PlainScale()),
      m_scalarAlgorithmIdentifier(scalarAlgorithmIdentifier)
{
    // Has to come before the field is used below. The parameter was moved into m_field, so only
    // the member can be tested.
    RTE_VERIFY(m_field != nullptr, QStringLiteral("A track collection needs a particle field"));
    m_hasDiameter = m_field->hasDiameterInformation();
    m_snapshotsPerBlock = m_field->SnapshotsPerBlockCount();
    m_scaleX = m_field->GetScaleX();
    m_scaleY = m_field->GetScaleY();
    m_scaleZ = m_field->GetScaleZ();
    m_scaleI = m_field->GetScaleI();
}

ParticleTrackCollection::~ParticleTrackCollection() = default;

void ParticleTrackCollection::AddTrack(std::uint64_t trackId, ParticleRefs&& particles, std::vector<float>&& scalars,
                                       std::vector<float>&& diameters,
                                       std::vector<Math::Vector3T<double>> filteredPositions,
                                       unsigned int headParticleIndex)
{
    for (const float value : scalars) {
        // One NaN or infinity would spoil the range and with it the bin width; the value itself
        // still stays in the track's scalars.
        if (!std::isfinite(value))
            continue;
        m_scalarMinimum = std::min(m_scalarMinimum, value);
        m_scalarMaximum = std::max(m_scalarMaximum, value);
    }
    m_histogram.clear();
    if (particles.empty())
        return;
    for (float& diameter : diameters)
        diameter *= 0.5f;
    m_tracks.push_back(TrackEntry{trackId, std::move(particles), std::move(scalars), std::move(diameters),
                                  std::move(filteredPositions), headParticleIndex});
}

void ParticleTrackCollection::ReserveTrackEntries(std::size_t count)
{
    m_tracks.reserve(count);
}

void ParticleTrackCollection::Clear()
{
    // The reversed extremes make the first finite value set both ends.
    m_scalarMinimum = floatMax;
    m_scalarMaximum = -floatMax;
    m_histogram.clear();
    m_tracks.clear();
    // The scales go to their presets, not back to the field's own, so a collection that is
    // refilled after Clear() no longer has the scales it was built with.
    m_scaleX = Mv::LinearScale(Mv::ScalePreset::X);
    m_scaleY = Mv::LinearScale(Mv::ScalePreset::Y);
    m_scaleZ = Mv::LinearScale(Mv::ScalePreset::Z);
    m_scaleI = Mv::LinearScale(Mv::ScalePreset::I);
    m_scaleScalar = PlainScale();
}

bool ParticleTrackCollection::isTimeResolved() const
{
    return m_field && m_field->isTimeResolved();
}

Math::BoundingBoxT<double> ParticleTrackCollection::GetScaledVolumeBounds() const
{
    const auto scaled = [this](const Math::Point3T<double>& p) {
        return Math::Point3T<double>(ScaledInSinglePrecision(m_scaleX, p.x), ScaledInSinglePrecision(m_scaleY, p.y),
                                     ScaledInSinglePrecision(m_scaleZ, p.z));
    };
    return Math::BoundingBoxT<double>(scaled(m_volumeBounds.GetMin()), scaled(m_volumeBounds.GetMax()));
}

// The lower limit on the bin width avoids dividing by zero when all values are equal; they then
// fall into bin 0.
void ParticleTrackCollection::BuildHistogram() const
{
    m_histogram.assign(binCount, 0);
    m_histogramCount = 0;
    // The difference in double: the widest float range would overflow in float.
    m_binWidth = std::max(static_cast<float>((double(m_scalarMaximum) - double(m_scalarMinimum)) * 0.001953125),
                          1e-5f);
    for (const TrackEntry& entry : m_tracks) {
        for (const float value : entry.scalars) {
            if (!std::isfinite(value))
                continue;
            // Not negative, since AddTrack has lowered the minimum to each finite value. With a
            // range of 0 to 256 the width is 0.5, so 100.3 falls into bin 200.
            const double position = std::trunc((double(value) - m_scalarMinimum) / m_binWidth);
            // The maximum itself lands at position 512, one past the end, and is put into bin 511.
            const unsigned int bin = position < binCount ? static_cast<unsigned int>(position) : binCount - 1;
            ++m_histogram[bin];
            ++m_histogramCount;
        }
    }
}

RTE::RangeT<float> ParticleTrackCollection::GetScalarRangeWithHistogram(double percentage) const
{
    // Written as a negated test so that a NaN percentage is caught here as well.
    if (!(percentage > 0.0))
        return {NegativeNaN(), NegativeNaN()};
    // Needs no histogram. When no finite value was added, the reversed start values are put in
    // order and give the widest float range.
    if (percentage >= 100.0)
        return {std::min(m_scalarMinimum, m_scalarMaximum), std::max(m_scalarMinimum, m_scalarMaximum)};
    if (m_histogram.empty())
        BuildHistogram();
    if (m_histogramCount == 0)
        return {NegativeNaN(), NegativeNaN()};

    // Half of the share that is not kept, at each end.
    const double tail = (100.0 - ((100.0 - percentage) * 0.5 + percentage)) * m_histogramCount / 100.0;
    // With 90 per cent of 1000 values, tail is 50: this scan goes down from the top bin until more
    // than 50 values are passed, and the next one does the same from the bottom. As tail is at
    // most half the count, both scans find a bin.
    int upper = -1;
    double sum = 0.0;
    for (int bin = binCount - 1; bin >= 0; --bin) {
        sum += m_histogram[bin];
        if (sum > tail) {
            upper = bin;
            break;
        }
    }
    int lower = binCount;
    sum = 0.0;
    for (int bin = 0; bin < int(binCount); ++bin) {
        sum += m_histogram[bin];
        if (sum > tail) {
            lower = bin;
            break;
        }
    }
    // Each bound is the lower edge of its bin.
    const float a = float(upper) * m_binWidth + m_scalarMinimum;
    const float b = float(lower) * m_binWidth + m_scalarMinimum;
    // For a tiny percentage tail can round to exactly half. With 10 values in bin 0 and 10 in bin
    // 511, the scans then end at 0 from the top and 511 from the bottom, so the ends have to be
    // put in order.
    return {std::min(a, b), std::max(a, b)};
}

ParticleTrackScalars::ParticleTrackScalars(std::uint64_t trackId, std::size_t count)
    : m_trackId(trackId), m_scalars(count, 0.0f)
{
}

RTE::RangeT<float> ParticleTrackScalars::GetValueRange() const
{
    // For an empty vector minmax_element returns end iterators, which must not be dereferenced.
    if (m_scalars.empty())
        return {-floatMax, floatMax};
    const auto [smallest, largest] = std::minmax_element(m_scalars.begin(), m_scalars.end());
    return {*smallest, *largest};
}

} // namespace DataObjects
