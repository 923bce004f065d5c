/*
 * Loads the snapshots of a particle field on demand and evicts old ones to respect a memory limit
 * shared by all fields. Limit and usage are static, while each manager has its own snapshots,
 * records and queue of loaded snapshots, oldest load first. A load first makes room in its own
 * manager's queue, then runs the loader, then adds the real size to the usage. Where both locks
 * are needed, the manager's own mutex is taken before the shared one, and this order must be kept
 * to avoid deadlock. Records and loading come into play once SetSnapshotLoader has been called.
 */
#include "Tessera/ParticleFieldMemoryManager.h"

#include "Keel/Exception.h"

#include <algorithm>
#include <utility>

namespace DataObjects {

std::atomic<bool> ParticleFieldMemoryManager::m_memoryManagerActive{true};
// While this is zero, any usage is above the limit, so each load trims its manager's queue down to
// the minimum.
std::atomic<std::uint64_t> ParticleFieldMemoryManager::m_maximumMemoryOfSnapshots{0};
// Zero means that no limit is waiting. A lowered limit is parked here until the usage has dropped
// to zero.
std::atomic<std::uint64_t> ParticleFieldMemoryManager::m_queuedMaximumMemoryOfSnapshots{0};
// Sum of the charges of loaded snapshots. Being atomic, it can be read without the lock, but
// changes made in several steps need m_mutexMemoryManager.
std::atomic<std::uint64_t> ParticleFieldMemoryManager::m_memoryUsedForSnapshots{0};
std::atomic<unsigned int> ParticleFieldMemoryManager::m_minimalNumberOfLoadedSnapshotsPerParticleField{13};
// Held for the bookkeeping only and not during a read by the loader, so that a slow read does not
// stall other fields.
std::mutex ParticleFieldMemoryManager::m_mutexMemoryManager;

namespace {

constexpr std::uint64_t bytesPerMegabyte = 1048576;

// The charge of a snapshot leaves the usage; never below zero, even when a caller
// has reset the usage while snapshots were loaded.
void Uncharge(std::uint64_t charge)
{
    // Reading and writing back are two separate steps, so the caller must hold
    // m_mutexMemoryManager. With usage 100 and charge 300 the result is 0 instead of a wrapped,
    // huge number.
    const std::uint64_t usage = ParticleFieldMemoryManager::m_memoryUsedForSnapshots;
    ParticleFieldMemoryManager::m_memoryUsedForSnapshots = usage > charge ? usage - charge : 0;
}

// A snapshot without particles, holding no scalar columns as after clear, so that many empty
// snapshots of many scalars cost no memory per snapshot and scalar.
ParticleSnapshot EmptySnapshot(unsigned int scalarCount)
{
    ParticleSnapshot snapshot(scalarCount);
    snapshot.clear();
    return snapshot;
}

} // namespace

// Written by hand because an atomic cannot be copied, while the vector of records has to copy its
// elements when it grows or erases.
ParticleFieldMemoryManager::Record::Record(const Record& other)
    : loaded(other.loaded.load()), particleCount(other.particleCount), chargedMemory(other.chargedMemory)
{
}

ParticleFieldMemoryManager::Record& ParticleFieldMemoryManager::Record::operator=(const Record& other)
{
    loaded = other.loaded.load();
    particleCount = other.particleCount;
    chargedMemory = other.chargedMemory;
    return *this;
}

ParticleFieldMemoryManager::ParticleFieldMemoryManager(unsigned int snapshotCount, unsigned int scalarCount)
    : m_snapshots(snapshotCount, EmptySnapshot(scalarCount)), m_scalarCount(scalarCount)
{
}

ParticleFieldMemoryManager::ParticleFieldMemoryManager(const ParticleFieldMemoryManager& other) = default;
ParticleFieldMemoryManager::ParticleFieldMemoryManager(ParticleFieldMemoryManager&& other) noexcept = default;
ParticleFieldMemoryManager& ParticleFieldMemoryManager::operator=(const ParticleFieldMemoryManager& other) = default;
ParticleFieldMemoryManager& ParticleFieldMemoryManager::operator=(ParticleFieldMemoryManager&& other) noexcept =
    default;
ParticleFieldMemoryManager::~ParticleFieldMemoryManager() = default;

// With a loader in use the snapshot is only unloaded, so its charge is released and the next load
// reads it again. Without one its particles are gone for good.
void ParticleFieldMemoryManager::ClearSnapshot(unsigned int i) const
{
    if (m_inUse)
        ManageMemoryRemoveSnapshot(*this, i);
    else
        m_snapshots[i].clear();
}

void ParticleFieldMemoryManager::ClearSnapshots()
{
    // Must run before the records are dropped, since they hold the charges to be taken off the
    // shared usage.
    if (m_inUse)
        MemoryManagerRemoveAllSnapshots(*this);
    std::vector<ParticleSnapshot>().swap(m_snapshots);
    // The field is unmanaged from here on, until SetSnapshotLoader is called again.
    m_inUse = false;
    std::vector<Record>().swap(m_records);
    m_loadedQueue.clear();
}

void ParticleFieldMemoryManager::AppendSnapshots(unsigned int n)
{
    // The matching records are marked loaded with charge 0, so a load request returns without
    // calling the loader, and sizes are taken from the snapshot itself.
    m_snapshots.insert(m_snapshots.end(), n, EmptySnapshot(m_scalarCount));
    // No set holds data for them: they stay in memory, outside the loaded queue.
    if (m_inUse)
        m_records.insert(m_records.end(), n, Record(true, 0, 0));
}

// A charge above zero means that the snapshot holds data or that the loader is expected to deliver
// some. Callers run this check before changing anything, so a throw leaves the field as it was.
void ParticleFieldMemoryManager::VerifyRemovable(unsigned int first, unsigned int end) const
{
    for (unsigned int i = first; i < end; ++i)
        RTE_VERIFY(ChargeOf(i) == 0, QStringLiteral("Can't remove snapshot #%1").arg(i));
}

void ParticleFieldMemoryManager::RemoveFirstSnapshots(unsigned int n)
{
    n = std::min(n, RawSnapshotCount());
    VerifyRemovable(0, n);
    // Unloading takes the removed indices out of the loaded queue while they still match the
    // records.
    if (m_inUse)
        for (unsigned int i = 0; i < n; ++i)
            ManageMemoryRemoveSnapshot(*this, i);
    m_snapshots.erase(m_snapshots.begin(), m_snapshots.begin() + n);
    if (!m_records.empty())
        m_records.erase(m_records.begin(), m_records.begin() + n);
    // The remaining entries are all at least n, so the subtraction cannot wrap: with n = 2 the
    // queue 4, 2, 7 becomes 2, 0, 5.
    for (unsigned int& index : m_loadedQueue)
        index -= n;
}

// Removes everything from start to the end. Earlier snapshots keep their index, so the queue needs
// no shift, and a start past the end changes nothing.
void ParticleFieldMemoryManager::RemoveSnapshots(unsigned int start)
{
    const unsigned int count = RawSnapshotCount();
    VerifyRemovable(start, count);
    if (start >= count)
        return;
    if (m_inUse)
        for (unsigned int i = start; i < count; ++i)
            ManageMemoryRemoveSnapshot(*this, i);
    m_snapshots.erase(m_snapshots.begin() + start, m_snapshots.end());
    if (m_records.size() > start)
        m_records.erase(m_records.begin() + start, m_records.end());
}

void ParticleFieldMemoryManager::SetSnapshotLoader(const Loader& loader, const std::vector<unsigned int>& particleCounts)
{
    RTE_VERIFY(particleCounts.size() == m_snapshots.size(), QString());
    m_inUse = true;
    m_loader = loader;
    m_records.resize(m_snapshots.size());
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        Record& record = m_records[i];
        // A loaded snapshot keeps the charge that the usage holds for it.
        if (record.loaded)
            continue;
        record.particleCount = particleCounts[i];
        // An estimate that stands until the first load replaces it: 1000 particles with 2 scalars
        // give 1000 * 10 * 4 = 40000 bytes. The cast comes first so that the product is formed in
        // 64 bits.
        record.chargedMemory = static_cast<std::uint64_t>(particleCounts[i]) * (std::uint64_t(m_scalarCount) + 8) * 4;
    }
    // Scalars already active stay active; entries added by the resize start inactive.
    m_scalarMask.resize(m_scalarCount, false);
    m_shapesActive = false;
}

void ParticleFieldMemoryManager::ActivateMemoryForScalar(unsigned int k) const
{
    if (!m_inUse || k >= m_scalarMask.size() || m_scalarMask[k])
        return;
    // The mask names just the new scalar, so loaded snapshots do not read again what they already
    // hold.
    std::vector<bool> only(m_scalarMask.size(), false);
    only[k] = true;
    Activate(only, false);
}

void ParticleFieldMemoryManager::ActivateMemoryForShapes() const
{
    if (m_shapesActive || !m_inUse)
        return;
    Activate(std::vector<bool>(m_scalarMask.size(), false), true);
}

// Requests everything missing in a single pass, so each loaded snapshot is read once and not once
// per scalar. With three scalars of which the first is active, added is false, true, true.
void ParticleFieldMemoryManager::ActivateMemoryForScalarsAndShapes() const
{
    if (!m_inUse)
        return;
    std::vector<bool> added(m_scalarMask.size());
    for (std::size_t k = 0; k < added.size(); ++k)
        added[k] = !m_scalarMask[k];
    Activate(added, !m_shapesActive);
}

// Takes the manager's mutex, which is not recursive, so a loader must not call back into methods
// of the same manager that lock it.
void ParticleFieldMemoryManager::Activate(const std::vector<bool>& added, bool shapes) const
{
    if (!shapes && std::find(added.begin(), added.end(), true) == added.end())
        return;
    // What is loaded stays so while the loaded snapshots read what they now need.
    std::lock_guard<std::mutex> own(m_turns.mutex);
    // Loads wait for the same mutex, so they see these flags either fully set or rolled back after
    // a failure.
    for (std::size_t k = 0; k < added.size(); ++k)
        if (added[k])
            m_scalarMask[k] = true;
    if (shapes)
        m_shapesActive = true;
    // The snapshots loaded from the set read them now, in one pass, the others when they load;
    // snapshots appended in memory and snapshots without particles have nothing to read.
    try {
        for (const unsigned int i : m_loadedQueue)
            if (!m_snapshots[i].empty())
                m_loader(m_snapshots[i], i, added, shapes);
    } catch (...) {
        // Asked again next time.
        for (std::size_t k = 0; k < added.size(); ++k)
            if (added[k])
                m_scalarMask[k] = false;
        if (shapes)
            m_shapesActive = false;
        throw;
    }
}

// Affects later loads only: snapshots in memory are not touched, and activating the scalar again
// makes them read it once more.
void ParticleFieldMemoryManager::DeactivateMemoryForScalar(unsigned int k) const
{
    if (k < m_scalarMask.size())
        m_scalarMask[k] = false;
}

void ParticleFieldMemoryManager::DeactivateMemoryForShapes() const
{
    m_shapesActive = false;
}

void ParticleFieldMemoryManager::SetMinimalNumberOfLoadedSnapshots(unsigned int n)
{
    // With at least one snapshot kept, the newest entry of the queue is never evicted, so a load
    // cannot throw out its own result.
    m_minimalNumberOfLoadedSnapshots = std::max(n, 1u);
    // Nothing is reserved or added; the call only trims the queue at once if the usage is above
    // the limit.
    ManageMemoryRemoveOldestSnapshot(*this, 0, 0);
}

// Tells whether the snapshot's own contents give its size and count. For an unloaded one the
// record answers, with the estimate or, after an eviction, the values of the last load.
bool ParticleFieldMemoryManager::CountsItself(unsigned int i) const
{
    return m_records.empty() || m_records[i].loaded;
}

std::uint64_t ParticleFieldMemoryManager::ChargeOf(unsigned int i) const
{
    return CountsItself(i) ? m_snapshots[i].GetSizeOfData() : m_records[i].chargedMemory;
}

// The memory needed if every snapshot were loaded, whereas GetUsedMemoryForSnapshots adds up what
// is held now.
std::uint64_t ParticleFieldMemoryManager::GetMaxDataSize() const
{
    std::uint64_t total = 0;
    for (unsigned int i = 0; i < RawSnapshotCount(); ++i)
        total += ChargeOf(i);
    return total;
}

std::uint64_t ParticleFieldMemoryManager::GetUsedMemoryForSnapshots() const
{
    std::uint64_t total = 0;
    for (const ParticleSnapshot& snapshot : m_snapshots)
        total += snapshot.GetSizeOfData();
    return total;
}

std::uint64_t ParticleFieldMemoryManager::ParticleCount() const
{
    std::uint64_t total = 0;
    for (unsigned int count : ParticleCountPerSnapshot())
        total += count;
    return total;
}

std::vector<unsigned int> ParticleFieldMemoryManager::ParticleCountPerSnapshot() const
{
    std::vector<unsigned int> counts;
    counts.reserve(m_snapshots.size());
    for (unsigned int i = 0; i < RawSnapshotCount(); ++i)
        counts.push_back(CountsItself(i) ? m_snapshots[i].GetParticleCount() : m_records[i].particleCount);
    return counts;
}

// Moves a window of n snapshots along the series: charges 5, 20, 10 with n = 2 give 5, 25, 30, so
// the result is 30. Nothing is loaded for this.
std::uint64_t ParticleFieldMemoryManager::GetMaxMemoryForSnapshotSeries(unsigned int n) const
{
    if (n == 0)
        return 0;
    std::uint64_t window = 0;
    std::uint64_t largest = 0;
    for (unsigned int i = 0; i < RawSnapshotCount(); ++i) {
        window += ChargeOf(i);
        if (i >= n)
            window -= ChargeOf(i - n);
        largest = std::max(largest, window);
    }
    return largest;
}

bool ParticleFieldMemoryManager::CheckMaxMemoryForSnapshotSeries(unsigned int n) const
{
    if (!m_inUse)
        return true;
    const std::uint64_t window = GetMaxMemoryForSnapshotSeries(n);
    const std::uint64_t own = GetUsedMemoryForSnapshots();
    const std::uint64_t limit = m_maximumMemoryOfSnapshots;
    const std::uint64_t usage = m_memoryUsedForSnapshots;
    // The field's own memory counts as available because it can be evicted: with limit 100, usage
    // 60 and 20 of that its own, the window must stay below 60. A usage above the limit is handled
    // apart, as the unsigned subtraction would wrap.
    if (usage <= limit)
        return window < limit - usage + own;
    return window < limit;
}

void ParticleFieldMemoryManager::SetupMemoryManagerLimit(unsigned int megabytes, unsigned int minimalPerField)
{
    // Widened before multiplying, because 4096 megabytes already exceed 32 bits.
    const std::uint64_t limit = static_cast<std::uint64_t>(megabytes) * bytesPerMegabyte;
    // Lowering the limit while snapshots are loaded is postponed; a higher limit applies at once
    // and discards a waiting one.
    if (m_memoryManagerActive && m_memoryUsedForSnapshots > 0 && limit < m_maximumMemoryOfSnapshots) {
        m_queuedMaximumMemoryOfSnapshots = limit;
    } else {
        m_maximumMemoryOfSnapshots = limit;
        m_queuedMaximumMemoryOfSnapshots = 0;
    }
    m_memoryManagerActive = true;
    if (minimalPerField != 0)
        m_minimalNumberOfLoadedSnapshotsPerParticleField = minimalPerField;
}

void ParticleFieldMemoryManager::DisableMemoryManager()
{
    m_memoryManagerActive = false;
}

bool ParticleFieldMemoryManager::IsMemoryManagerActive()
{
    return m_memoryManagerActive;
}

std::uint64_t ParticleFieldMemoryManager::GetMemoryManagerLimit()
{
    return m_maximumMemoryOfSnapshots;
}

std::uint64_t ParticleFieldMemoryManager::GetMemoryUsage()
{
    return m_memoryUsedForSnapshots;
}

unsigned int ParticleFieldMemoryManager::GetMinimalNumberOfLoadedSnapshotsPerParticleField()
{
    return m_minimalNumberOfLoadedSnapshotsPerParticleField;
}

void ParticleFieldMemoryManager::ManageMemoryLoadSnapshot(const ParticleFieldMemoryManager& manager, unsigned int i)
{
    // Quick exit without a lock. It relies on loaded being atomic and set only after the snapshot
    // is filled.
    if (manager.m_records[i].loaded)
        return;
    std::lock_guard<std::mutex> own(manager.m_turns.mutex);
    Record& record = manager.m_records[i];
    // Checked again because another thread may have loaded the snapshot while this one waited for
    // the mutex.
    if (record.loaded)
        return;
    // Makes room before reading, so that old and new data need not be in memory together. A charge
    // of zero needs no room.
    if (record.chargedMemory != 0) {
        std::lock_guard<std::mutex> lock(m_mutexMemoryManager);
        ManageMemoryRemoveOldestSnapshotInternal(manager, record.chargedMemory, 0);
    }
    // The read needs only this manager's lock: loads of other fields go on meanwhile.
    ParticleSnapshot& snapshot = manager.m_snapshots[i];
    // Nothing has been charged or queued at this point, so a failed read leaves only the snapshot
    // to be cleared.
    try {
        manager.m_loader(snapshot, i, manager.m_scalarMask, manager.m_shapesActive);
    } catch (...) {
        // A failed read never passes for data: the snapshot stays empty and unloaded.
        snapshot.clear();
        throw;
    }
    record.particleCount = snapshot.GetParticleCount();
    // The real size replaces the estimate, and the same value is later taken off the usage when
    // the snapshot is unloaded.
    record.chargedMemory = snapshot.GetSizeOfData();
    manager.m_loadedQueue.push_back(i);
    record.loaded = true;
    std::lock_guard<std::mutex> lock(m_mutexMemoryManager);
    ManageMemoryRemoveOldestSnapshotInternal(manager, 0, record.chargedMemory);
}

// Takes both locks for callers that hold neither. ManageMemoryLoadSnapshot already holds the
// manager's mutex and therefore calls the internal version directly.
void ParticleFieldMemoryManager::ManageMemoryRemoveOldestSnapshot(const ParticleFieldMemoryManager& manager,
                                                                 std::uint64_t reserve, std::uint64_t added)
{
    std::lock_guard<std::mutex> own(manager.m_turns.mutex);
    std::lock_guard<std::mutex> lock(m_mutexMemoryManager);
    ManageMemoryRemoveOldestSnapshotInternal(manager, reserve, added);
}

void ParticleFieldMemoryManager::ManageMemoryRemoveOldestSnapshotInternal(const ParticleFieldMemoryManager& manager,
                                                                         std::uint64_t reserve, std::uint64_t added)
{
    // Added before the early return, so the usage is right even when nothing may be evicted.
    m_memoryUsedForSnapshots += added;
    std::deque<unsigned int>& queue = manager.m_loadedQueue;
    if (queue.size() <= manager.m_minimalNumberOfLoadedSnapshots)
        return;
    // With limit 100, usage 90 and reserve 30, evicting charges of 15 and 10 lowers the sum from
    // 120 to 105 and then 95, which ends the loop. Only this manager's snapshots are evicted, and
    // its minimum takes precedence, so the usage can stay above the limit.
    while (reserve + m_memoryUsedForSnapshots > m_maximumMemoryOfSnapshots) {
        const unsigned int oldest = queue.front();
        queue.pop_front();
        Record& record = manager.m_records[oldest];
        record.loaded = false;
        Uncharge(record.chargedMemory);
        manager.m_snapshots[oldest].clear();
        if (queue.size() <= manager.m_minimalNumberOfLoadedSnapshots)
            break;
    }
}

// Expects both mutexes to be held. An index past the records or a snapshot not loaded is ignored,
// so a repeated call does not release a charge twice.
void ParticleFieldMemoryManager::Unload(const ParticleFieldMemoryManager& manager, unsigned int i)
{
    if (i >= manager.m_records.size() || !manager.m_records[i].loaded)
        return;
    Record& record = manager.m_records[i];
    record.loaded = false;
    Uncharge(record.chargedMemory);
    std::deque<unsigned int>& queue = manager.m_loadedQueue;
    // The snapshot can be anywhere in the queue. Left there, it would be evicted later and its
    // charge taken off again.
    queue.erase(std::remove(queue.begin(), queue.end(), i), queue.end());
    manager.m_snapshots[i].clear();
}

void ParticleFieldMemoryManager::ManageMemoryRemoveSnapshot(const ParticleFieldMemoryManager& manager, unsigned int i)
{
    std::lock_guard<std::mutex> own(manager.m_turns.mutex);
    std::lock_guard<std::mutex> lock(m_mutexMemoryManager);
    Unload(manager, i);
}

// Releases the charges but leaves the particles in place; ClearSnapshots drops them right
// afterwards.
void ParticleFieldMemoryManager::MemoryManagerRemoveAllSnapshots(const ParticleFieldMemoryManager& manager)
{
    std::lock_guard<std::mutex> own(manager.m_turns.mutex);
    std::lock_guard<std::mutex> lock(m_mutexMemoryManager);
    for (Record& record : manager.m_records)
        if (record.loaded) {
            record.loaded = false;
            Uncharge(record.chargedMemory);
        }
    // Every record is unloaded now, so none of them may stay queued for eviction.
    manager.m_loadedQueue.clear();
    // Once no field holds charged memory, a lowered limit that was waiting takes effect.
    if (m_queuedMaximumMemoryOfSnapshots != 0 && m_memoryUsedForSnapshots == 0) {
        m_maximumMemoryOfSnapshots = m_queuedMaximumMemoryOfSnapshots.load();
        m_queuedMaximumMemoryOfSnapshots = 0;
    }
}

namespace Private {

// Half of the total, converted from KiB to bytes: 16777216 KiB give 8589934592 bytes.
std::uint64_t ParticleMemoryLimitForTotal(std::uint64_t memoryTotalKiB)
{
    return memoryTotalKiB * 1024 / 2;
}

} // namespace Private

} // namespace DataObjects
