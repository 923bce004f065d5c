/*
 * Keeps the particles of one instant in parallel stores, the particle vector, the shape slots and
 * one column of floats per scalar, where entry i in each belongs to particle i. The constructors
 * and a full resize bring the stores to one length, and AddParticle appends to them. Loading goes
 * in steps: createDataScalars makes the empty columns, then dataScalars or readScalar fills one of
 * them. Columns can be missing, empty or filled, so reading a value goes through GetScalar, which
 * checks both indices against what is held.
 */
#include "Tessera/ParticleSnapshot.h"

#include "Keel/Exception.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace DataObjects {

namespace {

constexpr double psPerSecond = 1e12;
// Whole seconds beyond this do not fit the signed 64-bit count of the time stamp.
constexpr double maximumSeconds = 9.2e18;

// Swapping with an empty temporary frees the buffer; a plain clear() would keep the capacity.
template <class T>
void ReleaseAll(std::vector<T>& values)
{
    std::vector<T>().swap(values);
}

template <class T>
void Reserve(std::vector<T>& values, std::size_t n)
{
    // A bare reserve(n) may allocate just n, so repeated small steps would copy everything each
    // time. With capacity 100 and n = 101 this asks for 200.
    if (n > values.capacity())
        values.reserve(std::max(n, 2 * values.capacity()));
}

} // namespace

ParticleSnapshot::ParticleSnapshot(unsigned int scalarCount, const RTE::TimeStamp& stamp,
                                   const std::vector<Particle>& particles)
    : m_scalarCount(scalarCount), m_timeStamp(stamp), m_particles(particles)
{
    resize(m_particles.size(), true);
}

ParticleSnapshot::ParticleSnapshot(unsigned int scalarCount, const RTE::TimeStamp& stamp,
                                   std::vector<Particle>&& particles)
    : m_scalarCount(scalarCount), m_timeStamp(stamp), m_particles(std::move(particles))
{
    // The size must come from m_particles, as the parameter has already been moved from here.
    resize(m_particles.size(), true);
}

// The references point into m_particles, so they dangle once that vector reallocates or is
// cleared.
std::vector<std::reference_wrapper<const Particle>> ParticleSnapshot::GetParticles() const
{
    return std::vector<std::reference_wrapper<const Particle>>(m_particles.begin(), m_particles.end());
}

ParticleWithScalars ParticleSnapshot::GetParticleWithScalars(unsigned int i) const
{
    std::vector<float> scalars;
    scalars.reserve(m_scalars.size());
    for (unsigned int k = 0; k < m_scalars.size(); ++k)
        scalars.push_back(GetScalar(i, k));
    return ParticleWithScalars(m_particles[i], scalars);
}

void ParticleSnapshot::AddParticle(const Particle& particle, const std::vector<float>& scalars,
                                   std::shared_ptr<I_ParticleShape> shape)
{
    if (scalars.empty() && m_scalarCount != 0) {
        // Does nothing while the columns exist; after clear() it makes them again.
        m_scalars.resize(m_scalarCount);
        for (std::vector<float>& column : m_scalars)
            column.push_back(0.0f);
    } else {
        // An empty list for a field without scalars also arrives here and passes as 0 == 0.
        RTE_VERIFY(scalars.size() == m_scalarCount,
                   QStringLiteral("Number of scalars in the particle (%1) is not equal to this ParticleField (%2)")
                       .arg(scalars.size())
                       .arg(m_scalarCount));
        m_scalars.resize(m_scalarCount);
        for (unsigned int k = 0; k < m_scalarCount; ++k)
            m_scalars[k].push_back(scalars[k]);
    }
    // Shape slots exist for all particles or for none; a snapshot without shapes gets
    // them with its first shape.
    if (shape && m_shapes.empty())
        m_shapes.resize(m_particles.size());
    m_particles.push_back(particle);
    if (!m_shapes.empty())
        m_shapes.push_back(std::move(shape));
}

void ParticleSnapshot::reserve(std::size_t n)
{
    if (n <= m_particles.size())
        return;
    Reserve(m_particles, n);
    // The columns have to exist before room can be reserved in them. Shape slots, in contrast, are
    // not created here, so a snapshot without shapes stays without them.
    m_scalars.resize(m_scalarCount);
    for (std::vector<float>& column : m_scalars)
        Reserve(column, n);
    if (!m_shapes.empty())
        Reserve(m_shapes, n);
}

float ParticleSnapshot::GetScalar(unsigned int particleIndex, unsigned int scalarIndex) const
{
    RTE_VERIFY(scalarIndex < m_scalars.size(), QStringLiteral("Scalar index out of range."));
    const std::vector<float>& column = m_scalars[scalarIndex];
    // Also fails for each particle when the column is empty, that is, when the scalar is not in
    // memory.
    RTE_VERIFY(particleIndex < column.size(), QStringLiteral("Particle index out of range."));
    return column[particleIndex];
}

void ParticleSnapshot::createDataScalars()
{
    if (m_scalars.empty() && m_scalarCount != 0)
        m_scalars.resize(m_scalarCount);
}

std::vector<float>& ParticleSnapshot::dataScalars(unsigned int k)
{
    RTE_VERIFY(k < m_scalars.size(), QString());
    std::vector<float>& column = m_scalars[k];
    if (column.empty() && !m_particles.empty())
        column.resize(m_particles.size(), 0.0f);
    return column;
}

// Returns the column without sizing it, unlike dataScalars, because ReadInPlace sets the length to
// the count being read.
std::vector<float>& ParticleSnapshot::existingColumn(unsigned int k)
{
    RTE_VERIFY(k < m_scalars.size(), QString());
    return m_scalars[k];
}

const std::vector<float>& ParticleSnapshot::dataScalars(unsigned int k) const
{
    RTE_VERIFY(k < m_scalars.size(), QString());
    return m_scalars[k];
}

void ParticleSnapshot::SetShape(unsigned int i, std::shared_ptr<I_ParticleShape> shape)
{
    // The first call makes a slot for each particle, even when the shape is null. The index itself
    // is not checked.
    if (m_shapes.empty() && !m_particles.empty())
        m_shapes.resize(m_particles.size());
    m_shapes[i] = std::move(shape);
}

void ParticleSnapshot::SetTimeStamp(double seconds)
{
    RTE_VERIFY(std::isfinite(seconds) && std::fabs(seconds) < maximumSeconds, QStringLiteral("Invalid time value"));
    // floor rather than truncation keeps the fraction from going negative: -0.25 s becomes whole =
    // -1 and fraction = 750000000000.
    const double whole = std::floor(seconds);
    auto fraction = static_cast<std::uint64_t>((seconds - whole) * psPerSecond);
    // The product can round up to a whole second.
    if (fraction >= static_cast<std::uint64_t>(psPerSecond))
        fraction = static_cast<std::uint64_t>(psPerSecond) - 1;
    m_timeStamp = RTE::TimeStamp(static_cast<std::int64_t>(whole), fraction);
}

void ParticleSnapshot::resize(std::size_t n, bool all)
{
    m_particles.resize(n);
    if (!all)
        return;
    // Without all, these two stores keep their old length, so the caller has to bring them in line
    // with the particles.
    m_shapes.resize(n);
    m_scalars.resize(m_scalarCount);
    for (std::vector<float>& column : m_scalars)
        column.resize(n, 0.0f);
}

// The list of columns goes too, not just their values, so dataScalars(k) fails its check until the
// columns are made again.
void ParticleSnapshot::clear()
{
    ReleaseAll(m_particles);
    ReleaseAll(m_shapes);
    ReleaseAll(m_scalars);
}

std::uint64_t ParticleSnapshot::GetSizeOfData() const
{
    // Widened to 64 bits before multiplying. For 1000 particles and 2 scalars the result is 1000 x
    // 10 x 4 = 40000.
    return static_cast<std::uint64_t>(m_particles.size()) * (static_cast<std::uint64_t>(m_scalarCount) + 8) * 4;
}

// Columns are compared as held: a snapshot with a scalar in memory differs from one with the same
// particles whose column is empty.
bool ParticleSnapshot::operator==(const ParticleSnapshot& other) const
{
    // Vector equality compares floats with ==, so a NaN value makes the columns unequal.
    return m_scalarCount == other.m_scalarCount && m_timeStamp == other.m_timeStamp &&
           m_particles == other.m_particles && m_scalars == other.m_scalars;
}

} // namespace DataObjects
