/*
 * Fixes the byte layout of a particle at compile time and implements comparison, printing and
 * access to scalars by name. The constructors here pass their values through one helper, which
 * replaces an empty list by one NaN for each name in the process-wide map, so the map has to be
 * filled before such particles are made. Reads and writes by name go from the name to an index
 * through that map and then into the particle's own values, with the index checked against their
 * number.
 */
#include "Tessera/Particle.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <type_traits>

namespace DataObjects {

// Particle-field sets move particles in bulk as 32-byte records.
struct ParticleRecordLayout
{
    // Standard layout is what makes offsetof below well defined, and trivial copyability is what
    // permits moving whole records as raw bytes.
    static_assert(std::is_standard_layout_v<Particle> && std::is_trivially_copyable_v<Particle>);
    static_assert(sizeof(Particle) == 32);
    static_assert(offsetof(Particle, m_trackId) == 0);
    static_assert(offsetof(Particle, m_position) == 8);
    // The position takes bytes 8 to 19 (three 4-byte floats), so the intensity follows without
    // padding.
    static_assert(offsetof(Particle, m_intensity) == 20);
    static_assert(offsetof(Particle, m_previousParticleIndex) == 24);
    static_assert(offsetof(Particle, m_nextParticleIndex) == 28);
};

bool Particle::operator==(const Particle& other) const
{
    return m_position == other.m_position && m_intensity == other.m_intensity;
}

std::ostream& operator<<(std::ostream& stream, const Particle& particle)
{
    return stream << "(" << particle.GetTrackId() << ", " << particle.GetPosition() << ", " << particle.GetIntensity()
                  << ", " << particle.GetPreviousParticleIndex() << ", " << particle.GetNextParticleIndex() << ")";
}

namespace {

std::vector<float> ScalarsOrNaN(const std::vector<float>& scalars)
{
    if (!scalars.empty())
        return scalars;
    return std::vector<float>(ParticleWithScalars::scalarMap.size(), std::numeric_limits<float>::quiet_NaN());
}

} // namespace

ParticleWithScalars::ParticleWithScalars() : m_scalars(ScalarsOrNaN({})) {}

ParticleWithScalars::ParticleWithScalars(const Particle& particle, const std::vector<float>& scalars)
    : Particle(particle), m_scalars(ScalarsOrNaN(scalars))
{
}

ParticleWithScalars::ParticleWithScalars(const Math::Point3T<float>& position, float intensity,
                                         const std::vector<float>& scalars)
    : ParticleWithScalars(Particle(position, intensity), scalars)
{
}

ParticleWithScalars::ParticleWithScalars(float x, float y, float z, float intensity, const std::vector<float>& scalars)
    : ParticleWithScalars(Particle(x, y, z, intensity), scalars)
{
}

float ParticleWithScalars::getScalar(const QString& name) const
{
    const std::optional<unsigned int> index = getScalarIndex(name);
    if (!index || *index >= m_scalars.size())
        return std::numeric_limits<float>::quiet_NaN();
    return m_scalars[*index];
}

void ParticleWithScalars::setScalar(const QString& name, float value)
{
    // Runs before the lookup: added values start at 0, not NaN, and values past the map's size are
    // dropped.
    m_scalars.resize(scalarMap.size(), 0.0f);
    const std::optional<unsigned int> index = getScalarIndex(name);
    if (index && *index < m_scalars.size())
        m_scalars[*index] = value;
}

std::optional<unsigned int> ParticleWithScalars::getScalarIndex(const QString& name)
{
    const auto found = scalarMap.find(name);
    if (found == scalarMap.end())
        return std::nullopt;
    return found->second;
}

void ParticleWithScalars::initScalarMap(const std::vector<QString>& names)
{
    // Names of an earlier call are forgotten, while existing particles keep their values and are
    // read through the new indices.
    scalarMap.clear();
    for (std::size_t i = 0; i < names.size(); ++i)
        scalarMap[names[i]] = static_cast<unsigned int>(i);
}

std::vector<double> DoubleFrameParticles::getTimes(double offset) const
{
    std::vector<double> times = first.times;
    times.insert(times.end(), second.times.begin(), second.times.end());
    // With an offset of -0.5 a time of 2.0 becomes 2.5; a zero or positive offset changes nothing.
    if (offset < 0.0)
        for (double& time : times)
            time -= offset;
    return times;
}

} // namespace DataObjects
