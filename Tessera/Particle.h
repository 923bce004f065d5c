#pragma once

#include "Keel/Point3T.h"

#include <QString>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <vector>

namespace DataObjects {

// One particle of a snapshot: where it was, how bright, and how it links to its
// neighbours on a track in the snapshots before and after. Sets write the record
// as it lies in memory, so its layout is fixed (32 bytes, checked in Particle.cpp).
class Particle
{
public:
    static constexpr std::uint32_t InvalidParticleIndex = 0xFFFFFFFFu;
    static constexpr std::uint64_t InvalidTrackId = 0xFFFFFFFFFFFFFFFFull;

    // Inline: loaders make snapshots of many default particles before they fill them.
    Particle() : Particle(Math::Point3T<float>(0.0f, 0.0f, 0.0f), 0.0f) {}
    Particle(const Math::Point3T<float>& position, float intensity)
        : m_trackId(InvalidTrackId),
          m_position(position),
          m_intensity(intensity),
          m_previousParticleIndex(InvalidParticleIndex),
          m_nextParticleIndex(InvalidParticleIndex)
    {
    }
    Particle(float x, float y, float z, float intensity) : Particle(Math::Point3T<float>(x, y, z), intensity) {}

    float GetX() const { return m_position.x; }
    float GetY() const { return m_position.y; }
    float GetZ() const { return m_position.z; }
    const Math::Point3T<float>& GetPosition() const { return m_position; }
    float GetIntensity() const { return m_intensity; }
    std::uint64_t GetTrackId() const { return m_trackId; }
    std::uint32_t GetPreviousParticleIndex() const { return m_previousParticleIndex; }
    std::uint32_t GetNextParticleIndex() const { return m_nextParticleIndex; }
    operator Math::Point3T<float>() const { return m_position; }

    void SetPosition(const Math::Point3T<float>& position) { m_position = position; }
    void SetPosition(float x, float y, float z) { m_position = Math::Point3T<float>(x, y, z); }
    void SetIntensity(float intensity) { m_intensity = intensity; }
    void SetTrackId(std::uint64_t trackId) { m_trackId = trackId; }
    void SetPreviousParticleIndex(std::uint32_t index) { m_previousParticleIndex = index; }
    void SetNextParticleIndex(std::uint32_t index) { m_nextParticleIndex = index; }

    bool isTrackIdValid() const { return m_trackId != InvalidTrackId; }
    // Two particles without a track count as being on the same one.
    bool isSameTrackId(const Particle& other) const { return m_trackId == other.m_trackId; }

    // Position and intensity only; a NaN intensity is never equal.
    bool operator==(const Particle& other) const;
    bool operator!=(const Particle& other) const { return !(*this == other); }

private:
    friend struct ParticleRecordLayout;

    std::uint64_t m_trackId;
    Math::Point3T<float> m_position;
    float m_intensity;
    std::uint32_t m_previousParticleIndex;
    std::uint32_t m_nextParticleIndex;
};

// "(track id, (x,y,z), intensity, previous, next)".
std::ostream& operator<<(std::ostream& stream, const Particle& particle);

// A particle with its scalar values in the field's scalar order. Scalars can be
// addressed by name through the process-wide map, which initScalarMap fills.
class ParticleWithScalars : public Particle
{
public:
    // Filled once before use; not guarded against concurrent changes.
    static std::map<QString, unsigned int> scalarMap;

    // One NaN per mapped scalar.
    ParticleWithScalars();
    // Without scalar values the particle gets one NaN per mapped scalar.
    ParticleWithScalars(const Particle& particle, const std::vector<float>& scalars);
    ParticleWithScalars(const Math::Point3T<float>& position, float intensity, const std::vector<float>& scalars);
    ParticleWithScalars(float x, float y, float z, float intensity, const std::vector<float>& scalars);

    const std::vector<float>& getScalars() const { return m_scalars; }
    float getScalar(unsigned int index) const { return m_scalars[index]; }
    void setScalar(unsigned int index, float value) { m_scalars[index] = value; }

    // NaN for a name that is not mapped and for a mapped index past this particle's values.
    float getScalar(const QString& name) const;
    // Sizes the values to the map first; an unmapped name changes nothing more.
    void setScalar(const QString& name, float value);

    static std::optional<unsigned int> getScalarIndex(const QString& name);
    // names[i] maps to i; a repeated name keeps its last position.
    static void initScalarMap(const std::vector<QString>& names);

private:
    std::vector<float> m_scalars;
};

// The particles of one frame and the times that belong to it.
struct FrameParticles
{
    std::vector<ParticleWithScalars> particles;
    std::vector<double> times;

    ParticleWithScalars& operator[](std::size_t index) { return particles[index]; }
    const ParticleWithScalars& operator[](std::size_t index) const { return particles[index]; }
    std::size_t size() const { return particles.size(); }
    bool empty() const { return particles.empty(); }
};

struct DoubleFrameParticles
{
    FrameParticles first;
    FrameParticles second;

    // The first frame's times, then the second's; a negative offset is subtracted from each.
    std::vector<double> getTimes(double offset) const;
};

} // namespace DataObjects
