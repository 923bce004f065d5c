#pragma once

#include "Tessera/I_ParticleShape.h"
#include "Tessera/Particle.h"

#include "Keel/TimeStamp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace DataObjects {

// The particles seen at one instant, with one value per particle for each scalar of
// the field, an optional shape per particle and the instant's time stamp. Scalars are
// kept column by column, so that the memory manager can load one scalar for all
// particles at once; a column may be empty while particles are present, which means
// that this scalar is not in memory.
class ParticleSnapshot
{
public:
    explicit ParticleSnapshot(unsigned int scalarCount = 0, const RTE::TimeStamp& stamp = RTE::TimeStamp(),
                              const std::vector<Particle>& particles = {});
    ParticleSnapshot(unsigned int scalarCount, const RTE::TimeStamp& stamp, std::vector<Particle>&& particles);

    Particle& GetParticle(unsigned int i) { return m_particles[i]; }
    const Particle& GetParticle(unsigned int i) const { return m_particles[i]; }
    Particle* data() { return m_particles.data(); }
    const Particle* data() const { return m_particles.data(); }
    unsigned int GetParticleCount() const { return static_cast<unsigned int>(m_particles.size()); }
    std::size_t size() const { return m_particles.size(); }
    bool empty() const { return m_particles.empty(); }
    unsigned int GetParticleScalarCount() const { return m_scalarCount; }

    std::vector<std::reference_wrapper<const Particle>> GetParticles() const;
    std::vector<std::reference_wrapper<const Particle>> GetParticlesWithScalars() const { return GetParticles(); }
    // Needs every scalar of the particle in memory.
    ParticleWithScalars GetParticleWithScalars(unsigned int i) const;

    // No values append 0.0 to every column; another count than the scalar count is refused
    // before anything changes. The particle's track id and links are kept as given. Shape
    // slots are added only once the snapshot has a shape.
    void AddParticle(const Particle& particle, const std::vector<float>& scalars,
                     std::shared_ptr<I_ParticleShape> shape);
    // AddParticle without shape for callers that add many particles, inline: the value of
    // scalar k is columns[k][i], no columns give zeros. The caller has checked that there is
    // a column for every scalar.
    void AddParticle(const Particle& particle, const std::vector<const float*>& columns, std::size_t i)
    {
        m_scalars.resize(m_scalarCount);
        for (unsigned int k = 0; k < m_scalarCount; ++k)
            m_scalars[k].push_back(columns.empty() ? 0.0f : columns[k][i]);
        m_particles.push_back(particle);
        if (!m_shapes.empty())
            m_shapes.emplace_back();
    }
    // Room for n particles in all, their scalar values and shape slots, for particles about to
    // be added (the scalar columns are made). Capacities at least double, so that many calls
    // stay linear.
    void reserve(std::size_t n);

    float GetScalar(unsigned int particleIndex, unsigned int scalarIndex) const;
    void SetScalar(unsigned int particleIndex, unsigned int scalarIndex, float value)
    {
        m_scalars[scalarIndex][particleIndex] = value;
    }
    // Empty columns for every scalar, when there are none yet.
    void createDataScalars();
    // Column k for the loader to fill, sized to the particles (zeros) when it was empty.
    std::vector<float>& dataScalars(unsigned int k);
    const std::vector<float>& dataScalars(unsigned int k) const;

    // Empty also for a snapshot without shape slots.
    std::shared_ptr<I_ParticleShape> GetShape(unsigned int i) const
    {
        return i < m_shapes.size() ? m_shapes[i] : nullptr;
    }
    bool HasShape(unsigned int i) const { return i < m_shapes.size() && m_shapes[i] != nullptr; }
    void SetShape(unsigned int i, std::shared_ptr<I_ParticleShape> shape);

    RTE::TimeStamp GetTimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(const RTE::TimeStamp& stamp) { m_timeStamp = stamp; }
    // The instant that many seconds after the zero time stamp, to whole picoseconds
    // (truncated); a negative time keeps a positive fraction below its whole seconds.
    void SetTimeStamp(double seconds);

    // For loaders: the particles, or the values of scalar k (its column made by
    // createDataScalars), replaced by count of them that one read(destination, bytes) stores
    // straight into place. False when the read fails, and the values are gone then.
    template <class Read>
    bool readParticles(std::size_t count, Read&& read)
    {
        return ReadInPlace(m_particles, count, read);
    }
    template <class Read>
    bool readScalar(unsigned int k, std::size_t count, Read&& read)
    {
        return ReadInPlace(existingColumn(k), count, read);
    }

    // Particles cut or extended with default particles; with all also the shapes
    // and the scalar columns (zeros).
    void resize(std::size_t n, bool all);
    // Empties everything and gives the memory back; scalar count and time stamp stay.
    void clear();
    // particles x (scalar count + 8) x 4 bytes, whether or not the scalars are in memory.
    std::uint64_t GetSizeOfData() const;

    // Shapes are not compared.
    bool operator==(const ParticleSnapshot& other) const;
    bool operator!=(const ParticleSnapshot& other) const { return !(*this == other); }

private:
    template <class T, class Read>
    static bool ReadInPlace(std::vector<T>& values, std::size_t count, Read& read)
    {
        static_assert(std::is_trivially_copyable_v<T>, "values are read as bytes");
        values.clear();
        values.resize(count);
        if (count == 0 || read(static_cast<void*>(values.data()), std::uint64_t(count) * sizeof(T)))
            return true;
        std::vector<T>().swap(values);
        return false;
    }
    std::vector<float>& existingColumn(unsigned int k);

    unsigned int m_scalarCount;
    RTE::TimeStamp m_timeStamp;
    std::vector<Particle> m_particles;
    std::vector<std::shared_ptr<I_ParticleShape>> m_shapes;
    std::vector<std::vector<float>> m_scalars;
};

} // namespace DataObjects
