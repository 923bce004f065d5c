#pragma once

#include "Tessera/ParticleSnapshot.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace DataObjects {

// Owns the snapshots of one particle field. Once a loader is installed, a snapshot is
// filled on first access, and the oldest loaded snapshots of the same field are emptied
// again when the memory charged by all fields of the process would exceed one limit.
// Without a loader the manager is a plain container.
class ParticleFieldMemoryManager
{
public:
    // Fills the snapshot with the given index: its particles, the scalars whose flag is
    // set and, when asked, the shapes.
    using Loader = std::function<void(ParticleSnapshot& snapshot, unsigned int index,
                                      const std::vector<bool>& scalarMask, bool withShapes)>;

    // Process-wide settings. The limit is set at load to half of the physical memory.
    static std::atomic<bool> m_memoryManagerActive;
    static std::atomic<std::uint64_t> m_maximumMemoryOfSnapshots;
    // A lower limit waiting until no memory is charged; 0 when none waits.
    static std::atomic<std::uint64_t> m_queuedMaximumMemoryOfSnapshots;
    static std::atomic<std::uint64_t> m_memoryUsedForSnapshots;
    // Offered to the host; the managers do not apply it.
    static std::atomic<unsigned int> m_minimalNumberOfLoadedSnapshotsPerParticleField;
    // Serialises the process-wide accounting: every eviction and unload, and the charging of a
    // load; the loads themselves read their files under their own manager's lock only.
    static std::mutex m_mutexMemoryManager;

    ParticleFieldMemoryManager(unsigned int snapshotCount, unsigned int scalarCount);
    ParticleFieldMemoryManager(const ParticleFieldMemoryManager& other);
    ParticleFieldMemoryManager(ParticleFieldMemoryManager&& other) noexcept;
    ParticleFieldMemoryManager& operator=(const ParticleFieldMemoryManager& other);
    ParticleFieldMemoryManager& operator=(ParticleFieldMemoryManager&& other) noexcept;
    // Leaves the process-wide accounting alone: owners call ClearSnapshots first.
    ~ParticleFieldMemoryManager();

    // Loads the snapshot first when the manager is in use and it is not loaded. A loader
    // failure reaches the caller; the snapshot then stays empty and unloaded, so that
    // the next access tries again.
    // Inline: appending particles one at a time asks for a snapshot per particle.
    ParticleSnapshot& GetSnapshot(unsigned int i)
    {
        if (m_inUse)
            ManageMemoryLoadSnapshot(*this, i);
        return m_snapshots[i];
    }
    const ParticleSnapshot& GetSnapshot(unsigned int i) const
    {
        if (m_inUse)
            ManageMemoryLoadSnapshot(*this, i);
        return m_snapshots[i];
    }
    ParticleSnapshot& GetDirectSnapshotAccess(unsigned int i) { return m_snapshots[i]; }
    const ParticleSnapshot& GetDirectSnapshotAccess(unsigned int i) const { return m_snapshots[i]; }
    unsigned int RawSnapshotCount() const { return static_cast<unsigned int>(m_snapshots.size()); }

    void ClearSnapshot(unsigned int i) const;
    // Releases the accounting and destroys every snapshot; the manager is out of use then.
    void ClearSnapshots();
    // Snapshots appended to a manager in use count as loaded and are never evicted.
    void AppendSnapshots(unsigned int n);
    // Only snapshots without data can be removed; the check runs before anything changes.
    void RemoveFirstSnapshots(unsigned int n);
    void RemoveSnapshots(unsigned int start);

    // One particle count per snapshot, else nothing changes.
    void SetSnapshotLoader(const Loader& loader, const std::vector<unsigned int>& particleCounts);
    void ActivateMemoryForScalar(unsigned int k) const;
    void ActivateMemoryForShapes() const;
    // The same for the shapes and every scalar, with one loader call per loaded snapshot.
    void ActivateMemoryForScalarsAndShapes() const;
    void DeactivateMemoryForScalar(unsigned int k) const;
    void DeactivateMemoryForShapes() const;
    // 0 and 1 both give 1; evicts down to the limit at once.
    void SetMinimalNumberOfLoadedSnapshots(unsigned int n);
    bool IsMemoryManagerUsed() const { return m_inUse; }

    // Totals, valid whether or not the snapshots are loaded.
    std::uint64_t GetMaxDataSize() const;
    std::uint64_t GetUsedMemoryForSnapshots() const;
    std::uint64_t ParticleCount() const;
    std::vector<unsigned int> ParticleCountPerSnapshot() const;
    std::uint64_t GetMaxMemoryForSnapshotSeries(unsigned int n) const;
    bool CheckMaxMemoryForSnapshotSeries(unsigned int n) const;

    // A limit below the current one waits while memory is charged; a limit applied at
    // once drops a waiting one. A minimal number of 0 leaves the process-wide one.
    static void SetupMemoryManagerLimit(unsigned int megabytes, unsigned int minimalPerField);
    static void DisableMemoryManager();
    static bool IsMemoryManagerActive();
    static std::uint64_t GetMemoryManagerLimit();
    static std::uint64_t GetMemoryUsage();
    static unsigned int GetMinimalNumberOfLoadedSnapshotsPerParticleField();

    static void ManageMemoryLoadSnapshot(const ParticleFieldMemoryManager& manager, unsigned int i);
    static void ManageMemoryRemoveOldestSnapshot(const ParticleFieldMemoryManager& manager, std::uint64_t reserve,
                                                 std::uint64_t added);
    static void ManageMemoryRemoveSnapshot(const ParticleFieldMemoryManager& manager, unsigned int i);
    static void MemoryManagerRemoveAllSnapshots(const ParticleFieldMemoryManager& manager);

private:
    // A manager's own lock: its loads, evictions and unloads take turns, and another manager's
    // load goes on meanwhile. Taken before the process-wide lock. A copy gets a lock of its own.
    struct Turns
    {
        Turns() = default;
        Turns(const Turns&) noexcept {}
        Turns& operator=(const Turns&) noexcept { return *this; }
        std::mutex mutex;
    };

    struct Record
    {
        Record() = default;
        Record(bool loaded, std::uint32_t count, std::uint64_t charge)
            : loaded(loaded), particleCount(count), chargedMemory(charge)
        {
        }
        Record(const Record& other);
        Record& operator=(const Record& other);

        // Read once without the lock before a load.
        std::atomic<bool> loaded{false};
        std::uint32_t particleCount = 0;
        std::uint64_t chargedMemory = 0;
    };

    static void ManageMemoryRemoveOldestSnapshotInternal(const ParticleFieldMemoryManager& manager,
                                                         std::uint64_t reserve, std::uint64_t added);
    // Under both locks.
    static void Unload(const ParticleFieldMemoryManager& manager, unsigned int i);
    // A snapshot in memory reports its own content, also when particles were added to it
    // after its load; one that is not reports its record.
    bool CountsItself(unsigned int i) const;
    std::uint64_t ChargeOf(unsigned int i) const;
    void VerifyRemovable(unsigned int first, unsigned int end) const;
    // Marks the added scalars, and the shapes when asked, as wanted and reads them into the
    // snapshots in memory; on failure they are not marked.
    void Activate(const std::vector<bool>& added, bool shapes) const;

    mutable std::vector<ParticleSnapshot> m_snapshots;
    unsigned int m_scalarCount;
    bool m_inUse = false;
    unsigned int m_minimalNumberOfLoadedSnapshots = 1;
    Loader m_loader;
    mutable std::vector<Record> m_records;
    mutable std::deque<unsigned int> m_loadedQueue;
    mutable std::vector<bool> m_scalarMask;
    mutable bool m_shapesActive = false;
    mutable Turns m_turns;
};

namespace Private {

// The limit set at load: 512 bytes for each whole KiB of physical memory.
std::uint64_t ParticleMemoryLimitForTotal(std::uint64_t memoryTotalKiB);

} // namespace Private

} // namespace DataObjects
