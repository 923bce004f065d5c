#pragma once

// Particle-field sets stored and read back through the set's own writer and reader, for tests of
// what stores do to sets on disk rather than of the file layout.

#include "Cohort/ParticleFieldSet.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Tessera/ParticleField.h"

#include <QString>

#include <memory>
#include <vector>

namespace ParticleSetStore {

// A field of one snapshot of the number of particles given.
inline std::unique_ptr<DataObjects::ParticleField> Field(unsigned particles)
{
    auto field = std::make_unique<DataObjects::ParticleField>(1, 1, 0);
    std::vector<DataObjects::Particle> rows;
    for (unsigned p = 0; p < particles; ++p)
        rows.emplace_back(float(p), 1.0f, 2.0f, 3.0f);
    field->AppendParticlesToSnapshot(0, 0, rows.data(), rows.size(), {});
    return field;
}

// The particles of the set's only snapshot; -1 when the set does not load.
inline int ParticlesIn(const QString& path)
{
    try {
        RTE::DummyActivityControl control;
        const std::unique_ptr<SetApi::C_ParticleFieldSet> set = SetApi::C_ParticleFieldSet::Open(path);
        return int(set->LoadParticleField(control, nullptr)->GetSnapshot(0, 0).GetParticleCount());
    } catch (const RTE::Exception&) {
        return -1;
    }
}

} // namespace ParticleSetStore
