#pragma once

#include "Tessera/ParticleFieldMemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The memory manager's settings are process-wide: each test starts from the load values
// (with a limit of its own) and leaves them so.
class ParticleMemoryTest : public ::testing::Test
{
protected:
    using Manager = DataObjects::ParticleFieldMemoryManager;

    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        Manager::m_memoryManagerActive = true;
        Manager::m_maximumMemoryOfSnapshots = m_limitAtLoad;
        Manager::m_queuedMaximumMemoryOfSnapshots = 0;
        Manager::m_memoryUsedForSnapshots = 0;
        Manager::m_minimalNumberOfLoadedSnapshotsPerParticleField = 13;
    }

    static void SetLimit(std::uint64_t bytes) { Manager::m_maximumMemoryOfSnapshots = bytes; }

private:
    static inline const std::uint64_t m_limitAtLoad = Manager::m_maximumMemoryOfSnapshots;
};

// A loader that gives snapshot i counts[i] particles at x = i and, for every scalar
// asked for, the value 100 i + k; it records every call.
struct CountingLoader
{
    struct Call
    {
        unsigned int index;
        std::vector<bool> mask;
        bool withShapes;
    };

    std::vector<unsigned int> counts;
    unsigned int scalarCount = 0;
    std::vector<Call> calls;

    DataObjects::ParticleFieldMemoryManager::Loader Bind()
    {
        return [this](DataObjects::ParticleSnapshot& snapshot, unsigned int index, const std::vector<bool>& mask,
                      bool withShapes) {
            calls.push_back({index, mask, withShapes});
            if (snapshot.empty()) {
                snapshot.resize(counts[index], false);
                for (unsigned int p = 0; p < counts[index]; ++p)
                    snapshot.GetParticle(p) = DataObjects::Particle(float(index), float(p), 0.0f, 1.0f);
            }
            snapshot.createDataScalars();
            for (unsigned int k = 0; k < mask.size(); ++k)
                if (mask[k])
                    for (float& value : snapshot.dataScalars(k))
                        value = float(100 * index + k);
        };
    }
};
