/*
 * Exercises the manager that reads snapshots through an installed loader when they are asked for,
 * charges their size to a static counter and drops the oldest loads once a limit is passed. The
 * usual path sets a limit, installs a loader with one particle count per snapshot and calls
 * GetSnapshot; the checks then compare the recorded loader calls, the snapshots still held and the
 * charge. Limit, charge and waiting limit are static, so managers share them and a test has to
 * clear its managers before the charge can drop to zero. Further tests cover removal, activation
 * of scalars and shapes, totals and reading from several threads.
 */
#include "ParticleMemoryTestSupport.h"

#include "Tessera/ParticleFieldMemoryManager.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace particle_field_memory_manager_test_file {

using DataObjects::Particle;
using DataObjects::ParticleFieldMemoryManager;
using DataObjects::ParticleSnapshot;

namespace {

using ManagerTest = ParticleMemoryTest;

// Snapshots of ten particles with two scalars are charged 400 bytes each.
constexpr unsigned int tenParticles = 10;

// Direct access hands out a snapshot without loading it, so looking does not add to the loader's
// calls. A snapshot counts as loaded when it holds particles; one loaded with no particles would
// not be listed. The indices come out ascending, not in the order of loading.
std::vector<unsigned int> LoadedSnapshots(const ParticleFieldMemoryManager& manager)
{
    std::vector<unsigned int> loaded;
    for (unsigned int i = 0; i < manager.RawSnapshotCount(); ++i)
        if (!manager.GetDirectSnapshotAccess(i).empty())
            loaded.push_back(i);
    return loaded;
}

// Ten particles with two scalars take 10 * (8 + 2) * 4 = 400 bytes. Under a limit of 1000 the
// third load brings the charge to 1200, so the oldest load goes and 800 remain. A minimum of 3
// keeps all three at 1200 in spite of the limit.
TEST_F(ManagerTest, LoadsOnAccessAndEvictsTheOldestBeyondTheLimit)
{
    struct Case
    {
        std::uint64_t limit;
        unsigned int minimum;
        std::vector<unsigned int> accesses;
        std::vector<unsigned int> loaded;
        std::uint64_t usage;
        // Counts loader calls, so it exceeds the number of different snapshots when an evicted one
        // is read again.
        std::size_t loads;
    };
    // In the fourth row, loading 2 pushes out 0, and reading 0 again pushes out 1, the oldest load
    // left, so 0 and 2 remain after four loads. In the last row 3 and then 2 are pushed out,
    // because they were loaded first.
    const Case cases[] = {
        {1000, 1, {0, 1, 2}, {1, 2}, 800, 3},
        {1000, 3, {0, 1, 2}, {0, 1, 2}, 1200, 3},
        {1000, 1, {0, 1, 0}, {0, 1}, 800, 2},
        // The oldest load goes first, not the lowest index.
        {1000, 1, {0, 1, 2, 0}, {0, 2}, 800, 4},
        // The newest snapshot stays even when it alone exceeds the limit.
        {300, 1, {0, 1}, {1}, 400, 2},
        {1000, 2, {3, 2, 1, 0}, {0, 1}, 800, 4},
    };
    for (const Case& c : cases) {
        // The charge and the limit outlive a manager, so what one case leaves behind would distort
        // the evictions of the next.
        Reset();
        SetLimit(c.limit);
        ParticleFieldMemoryManager manager(4, 2);
        CountingLoader loader{{tenParticles, tenParticles, tenParticles, tenParticles}, 2, {}};
        manager.SetSnapshotLoader(loader.Bind(), loader.counts);
        manager.SetMinimalNumberOfLoadedSnapshots(c.minimum);
        for (const unsigned int i : c.accesses) {
            const ParticleSnapshot& snapshot = manager.GetSnapshot(i);
            EXPECT_EQ(snapshot.GetParticleCount(), tenParticles);
            // The first particle's x is expected to be the snapshot index, which exposes a
            // snapshot filled with the data of another one.
            EXPECT_EQ(snapshot.GetParticle(0).GetX(), float(i));
        }
        EXPECT_EQ(LoadedSnapshots(manager), c.loaded) << "limit " << c.limit << " minimum " << c.minimum;
        EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), c.usage);
        // One manager alone holds data here, so its own share must equal the static total.
        EXPECT_EQ(manager.GetUsedMemoryForSnapshots(), c.usage);
        EXPECT_EQ(loader.calls.size(), c.loads);
        manager.ClearSnapshots();
        EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 0u);
    }
}

TEST_F(ManagerTest, LoweringTheMinimumEvictsAtOnce)
{
    SetLimit(1000);
    ParticleFieldMemoryManager manager(3, 2);
    CountingLoader loader{{tenParticles, tenParticles, tenParticles}, 2, {}};
    manager.SetSnapshotLoader(loader.Bind(), loader.counts);
    // Three loads of 400 bytes exceed the limit of 1000; the minimum of 3 is what keeps them.
    manager.SetMinimalNumberOfLoadedSnapshots(3);
    for (unsigned int i = 0; i < 3; ++i)
        manager.GetSnapshot(i);
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 1200u);
    // The setter itself evicts, without waiting for another access. A minimum of 0 does not empty
    // the manager: eviction stops once the charge fits, here after snapshot 0 has gone.
    manager.SetMinimalNumberOfLoadedSnapshots(0);
    EXPECT_EQ(LoadedSnapshots(manager), (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 800u);
    manager.ClearSnapshots();
}

// The loader fills the snapshot first and throws afterwards. The partial data has to be dropped
// and left uncharged, otherwise the next access would take the snapshot for loaded and would not
// call the loader again.
TEST_F(ManagerTest, AFailedLoadReachesTheCallerAndIsRetried)
{
    struct Case
    {
        const char* name;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"library error", [] { RTE_THROW(RTE::FileReadError, QStringLiteral("snapshots.bin")); }},
        {"other error", [] { throw std::runtime_error("short read"); }},
    };
    for (const Case& c : cases) {
        Reset();
        ParticleFieldMemoryManager manager(2, 2);
        CountingLoader good{{3, 4}, 2, {}};
        int attempts = 0;
        manager.SetSnapshotLoader(
            [&](ParticleSnapshot& snapshot, unsigned int index, const std::vector<bool>& mask, bool shapes) {
                ++attempts;
                good.Bind()(snapshot, index, mask, shapes);
                if (attempts == 1)
                    c.fail();
            },
            good.counts);
        EXPECT_ANY_THROW(manager.GetSnapshot(1)) << c.name;
        EXPECT_TRUE(manager.GetDirectSnapshotAccess(1).empty()) << c.name;
        EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 0u) << c.name;

        // The second attempt succeeds and charges 4 * (8 + 2) * 4 = 160 bytes, with nothing left
        // over from the first.
        EXPECT_EQ(manager.GetSnapshot(1).GetParticleCount(), 4u) << c.name;
        EXPECT_EQ(attempts, 2) << c.name;
        EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 4u * 10 * 4) << c.name;
        manager.GetSnapshot(1);
        EXPECT_EQ(attempts, 2) << c.name;
        manager.ClearSnapshots();
    }

    ParticleFieldMemoryManager withoutLoader(1, 0);
    // An empty std::function is accepted here and fails only when an access calls it; that
    // exception also passes through to the caller.
    withoutLoader.SetSnapshotLoader({}, {1});
    EXPECT_THROW(withoutLoader.GetSnapshot(0), std::bad_function_call);
}

// The exception type and its text must arrive unchanged, so the manager may neither wrap the error
// nor add words of its own.
TEST_F(ManagerTest, AFailedReadMessageIsTheLoadersOwn)
{
    ParticleFieldMemoryManager manager(1, 0);
    manager.SetSnapshotLoader(
        [](ParticleSnapshot&, unsigned int, const std::vector<bool>&, bool) {
            RTE_THROW(RTE::VerificationFailed, QStringLiteral("Corrupt snapshot file"));
        },
        {5});
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { manager.GetSnapshot(0); }), "Corrupt snapshot file");
    manager.ClearSnapshots();
}

TEST_F(ManagerTest, ClearingALoadedSnapshotUnchargesItOnce)
{
    SetLimit(1000);
    ParticleFieldMemoryManager manager(3, 2);
    CountingLoader loader{{tenParticles, tenParticles, tenParticles}, 2, {}};
    manager.SetSnapshotLoader(loader.Bind(), loader.counts);
    manager.GetSnapshot(0);
    manager.GetSnapshot(1);
    // Clearing has to take the snapshot out of the load order as well. An entry left there would
    // be picked as the oldest at the next eviction and uncharged a second time.
    manager.ClearSnapshot(0);
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 400u);
    manager.GetSnapshot(2);
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 800u);
    EXPECT_EQ(LoadedSnapshots(manager), (std::vector<unsigned int>{1, 2}));
    // The charge would reach 1200, so one snapshot must go. Snapshot 0 was cleared and has just
    // been loaded anew, which makes 1 the oldest; the four calls are for 0, 1, 2 and 0.
    manager.GetSnapshot(0);
    EXPECT_EQ(loader.calls.size(), 4u);
    EXPECT_EQ(LoadedSnapshots(manager), (std::vector<unsigned int>{0, 2}));
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 800u);
    manager.ClearSnapshots();
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 0u);
    // ClearSnapshots drops the snapshots themselves and ends the use of the loader, unlike
    // ClearSnapshot, which empties one and keeps its place.
    EXPECT_EQ(manager.RawSnapshotCount(), 0u);
    EXPECT_FALSE(manager.IsMemoryManagerUsed());
}

TEST_F(ManagerTest, ALowerLimitWaitsWhileMemoryIsCharged)
{
    // The ull suffix matters: 2048 * 1048576 is 2147483648, one more than a 32-bit int can hold.
    constexpr std::uint64_t twoGiB = 2048ull * 1048576;
    SetLimit(twoGiB);
    ParticleFieldMemoryManager manager(1, 0);
    CountingLoader loader{{5}, 0, {}};
    manager.SetSnapshotLoader(loader.Bind(), loader.counts);
    manager.GetSnapshot(0);
    // Without a charge the lower limit would apply at once and nothing would be left to wait.
    ASSERT_GT(ParticleFieldMemoryManager::GetMemoryUsage(), 0u);

    // A limit below the current one is put aside while memory is charged, and the old limit stays
    // in force. The minimum is not held back: passing 0 selects 13 immediately.
    ParticleFieldMemoryManager::SetupMemoryManagerLimit(512, 0);
    EXPECT_EQ(ParticleFieldMemoryManager::m_queuedMaximumMemoryOfSnapshots, 536870912u);
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryManagerLimit(), twoGiB);
    EXPECT_EQ(ParticleFieldMemoryManager::GetMinimalNumberOfLoadedSnapshotsPerParticleField(), 13u);

    // The charge falls to zero here, which is the moment the waiting limit takes over and its slot
    // returns to 0.
    manager.ClearSnapshots();
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryManagerLimit(), 536870912u);
    EXPECT_EQ(ParticleFieldMemoryManager::m_queuedMaximumMemoryOfSnapshots, 0u);
}

TEST_F(ManagerTest, LimitSettings)
{
    struct Case
    {
        const char* name;
        bool active;
        std::uint64_t usage;
        unsigned int megabytes;
        unsigned int minimal;
        std::uint64_t limit;
        std::uint64_t queued;
        unsigned int minimalAfter;
    };
    const std::uint64_t oneGiB = 1024ull * 1048576;
    // A limit waits only if the manager is active, something is charged and the new limit is lower
    // than the current one. The last row needs 64-bit arithmetic: 4194303 * 1048576 is
    // 4398045462528, which 32 bits would cut to 4293918720.
    const Case cases[] = {
        {"nothing charged", true, 0, 512, 0, 536870912, 0, 13},
        {"higher limit", true, 100, 4096, 5, 4096ull * 1048576, 0, 5},
        {"lower limit while charged", true, 100, 512, 0, oneGiB, 536870912, 13},
        {"inactive manager", false, 100, 512, 0, 536870912, 0, 13},
        {"megabytes in 64 bits", true, 0, 4194303, 0, 4194303ull * 1048576, 0, 13},
    };
    for (const Case& c : cases) {
        Reset();
        SetLimit(oneGiB);
        ParticleFieldMemoryManager::m_memoryManagerActive = c.active;
        // The charge is set by hand, so no loading is needed to reach the state of each row.
        ParticleFieldMemoryManager::m_memoryUsedForSnapshots = c.usage;
        ParticleFieldMemoryManager::SetupMemoryManagerLimit(c.megabytes, c.minimal);
        EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryManagerLimit(), c.limit) << c.name;
        EXPECT_EQ(ParticleFieldMemoryManager::m_queuedMaximumMemoryOfSnapshots, c.queued) << c.name;
        EXPECT_EQ(ParticleFieldMemoryManager::GetMinimalNumberOfLoadedSnapshotsPerParticleField(), c.minimalAfter)
            << c.name;
        // Setting a limit also switches the manager on, including in the row that starts inactive.
        EXPECT_TRUE(ParticleFieldMemoryManager::IsMemoryManagerActive()) << c.name;
    }
    ParticleFieldMemoryManager::DisableMemoryManager();
    EXPECT_FALSE(ParticleFieldMemoryManager::IsMemoryManagerActive());
}

// The 512 megabytes wait because the field is charged, then the higher 4096 apply at once. If the
// waiting value survived, clearing the snapshots would bring the limit back down to 512.
TEST_F(ManagerTest, ALimitAppliedAtOnceDropsAWaitingOne)
{
    SetLimit(1024ull * 1048576);
    ParticleFieldMemoryManager manager(1, 0);
    CountingLoader loader{{5}, 0, {}};
    manager.SetSnapshotLoader(loader.Bind(), loader.counts);
    manager.GetSnapshot(0);
    ParticleFieldMemoryManager::SetupMemoryManagerLimit(512, 0);
    ParticleFieldMemoryManager::SetupMemoryManagerLimit(4096, 0);
    EXPECT_EQ(ParticleFieldMemoryManager::m_queuedMaximumMemoryOfSnapshots, 0u);
    manager.ClearSnapshots();
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryManagerLimit(), 4096ull * 1048576);
}

// RemoveSnapshots takes the number of snapshots to keep, not the number to remove, while
// RemoveFirstSnapshots takes the number to remove. Both check before changing anything, so a
// refusal leaves the count as it was.
TEST_F(ManagerTest, OnlySnapshotsWithoutDataAreRemoved)
{
    ParticleFieldMemoryManager plain(5, 1);
    plain.GetSnapshot(4).AddParticle(Particle(), {}, nullptr);
    // Keeping 3 of 5 would remove 3 and 4, and 4 holds a particle.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { plain.RemoveSnapshots(3); }), "Can't remove snapshot #4");
    EXPECT_EQ(plain.RawSnapshotCount(), 5u);
    // A count beyond the end is cut to the five snapshots present, so the first obstacle is again
    // 4.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { plain.RemoveFirstSnapshots(9); }),
              "Can't remove snapshot #4");
    EXPECT_EQ(plain.RawSnapshotCount(), 5u);
    plain.RemoveFirstSnapshots(2);
    EXPECT_EQ(plain.RawSnapshotCount(), 3u);
    // With two leading snapshots gone, the particle of snapshot 4 is found at index 2.
    EXPECT_EQ(plain.GetSnapshot(2).GetParticleCount(), 1u);
    // Keeping 7 of 3 asks for nothing to be removed and is not an error.
    plain.RemoveSnapshots(7);
    EXPECT_EQ(plain.RawSnapshotCount(), 3u);
    plain.AppendSnapshots(2);
    plain.RemoveSnapshots(3);
    EXPECT_EQ(plain.RawSnapshotCount(), 3u);

    // In use, the charge known from the particle counts decides, loaded or not.
    ParticleFieldMemoryManager used(6, 0);
    CountingLoader loader{{0, 0, 3, 0, 0, 2}, 0, {}};
    used.SetSnapshotLoader(loader.Bind(), loader.counts);
    used.GetSnapshot(5);
    // Snapshot 2 has not been loaded, but its count of 3 says that it has data.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { used.RemoveFirstSnapshots(3); }),
              "Can't remove snapshot #2");
    used.RemoveFirstSnapshots(2);
    EXPECT_EQ(used.RawSnapshotCount(), 4u);
    EXPECT_EQ(used.ParticleCountPerSnapshot(), (std::vector<unsigned int>{3, 0, 0, 2}));
    // The loaded snapshot moves from index 5 to 3 together with its count and its loaded state, so
    // the next access does not call the loader again.
    EXPECT_EQ(used.GetDirectSnapshotAccess(3).GetParticleCount(), 2u);
    used.GetSnapshot(3);
    EXPECT_EQ(loader.calls.size(), 1u);
    const std::uint64_t charged = ParticleFieldMemoryManager::GetMemoryUsage();
    used.ClearSnapshot(3);
    // Two particles without scalars give back 2 * 8 * 4 = 64 bytes, which shows that the charge
    // moved along to the new index.
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), charged - 2 * 8 * 4);
    used.ClearSnapshots();
}

// Two counts for three snapshots are refused before anything is stored, so the manager stays out
// of use and knows of no particles.
TEST_F(ManagerTest, LoaderNeedsOneCountPerSnapshot)
{
    ParticleFieldMemoryManager manager(3, 1);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { manager.SetSnapshotLoader(CountingLoader{}.Bind(), {1, 2}); }),
              "");
    EXPECT_FALSE(manager.IsMemoryManagerUsed());
    EXPECT_EQ(manager.ParticleCount(), 0u);
}

TEST_F(ManagerTest, ALoaderInstalledAgainKeepsTheChargeOfLoadedSnapshots)
{
    ParticleFieldMemoryManager manager(2, 2);
    CountingLoader loader{{tenParticles, tenParticles}, 2, {}};
    manager.SetSnapshotLoader(loader.Bind(), loader.counts);
    manager.GetSnapshot(0);
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 400u);
    // Snapshot 0 is loaded and keeps its count of 10; the new count applies only to snapshot 1. If
    // 0 took the count 1, clearing it would return 40 of its 400 bytes and leave 360 charged.
    manager.SetSnapshotLoader(loader.Bind(), {1, 1});
    EXPECT_EQ(manager.ParticleCountPerSnapshot(), (std::vector<unsigned int>{tenParticles, 1}));
    manager.ClearSnapshot(0);
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 0u);
    EXPECT_EQ(manager.ParticleCountPerSnapshot(), (std::vector<unsigned int>{tenParticles, 1}));
    manager.ClearSnapshots();
}

TEST_F(ManagerTest, ScalarsAndShapesAreLoadedWhenActivated)
{
    ParticleFieldMemoryManager manager(3, 2);
    CountingLoader loader{{2, 2, 2}, 2, {}};
    manager.SetSnapshotLoader(loader.Bind(), loader.counts);
    manager.GetSnapshot(0);
    manager.GetSnapshot(2);
    // Scalars are not read until activated, and asking for one that was not read throws.
    EXPECT_EQ(loader.calls[0].mask, (std::vector<bool>{false, false}));
    EXPECT_THROW(manager.GetSnapshot(0).GetScalar(0, 1), RTE::VerificationFailed);

    // Activation calls the loader again for the loaded snapshots 0 and 2, and the mask names just
    // the newly wanted scalar. Snapshot 1 is left for its first access.
    manager.ActivateMemoryForScalar(1);
    ASSERT_EQ(loader.calls.size(), 4u);
    EXPECT_EQ(loader.calls[2].index, 0u);
    EXPECT_EQ(loader.calls[3].index, 2u);
    EXPECT_EQ(loader.calls[3].mask, (std::vector<bool>{false, true}));
    // The expected values fit 100 times the snapshot index plus the scalar index, here 2 * 100 +
    // 1.
    EXPECT_EQ(manager.GetSnapshot(2).GetScalar(1, 1), 201.0f);
    // A scalar that is already active and an index beyond the two scalars both cause no reading.
    manager.ActivateMemoryForScalar(1);
    manager.ActivateMemoryForScalar(5);
    EXPECT_EQ(loader.calls.size(), 4u);

    manager.ActivateMemoryForShapes();
    ASSERT_EQ(loader.calls.size(), 6u);
    EXPECT_TRUE(loader.calls[5].withShapes);
    EXPECT_EQ(loader.calls[5].mask, (std::vector<bool>{false, false}));

    // A first access reads what has been activated so far in one call, scalar 1 and the shapes
    // together.
    manager.GetSnapshot(1);
    EXPECT_EQ(loader.calls.back().mask, (std::vector<bool>{false, true}));
    EXPECT_TRUE(loader.calls.back().withShapes);
    manager.DeactivateMemoryForScalar(1);
    manager.DeactivateMemoryForShapes();
    // Deactivation shows in later loads, so the snapshot has to be cleared and read again to see
    // the smaller request.
    manager.ClearSnapshot(1);
    manager.GetSnapshot(1);
    EXPECT_EQ(loader.calls.back().mask, (std::vector<bool>{false, false}));
    EXPECT_FALSE(loader.calls.back().withShapes);
    manager.ClearSnapshots();

    // Without a loader there is nothing to read, and activation must get by without calling one.
    ParticleFieldMemoryManager plain(1, 2);
    plain.ActivateMemoryForScalar(0);
    plain.ActivateMemoryForShapes();
}

// Activating everything reads the scalars not yet wanted and the shapes into each loaded snapshot
// with particles in one call; snapshots without particles have nothing to read.
TEST_F(ManagerTest, ActivatingEverythingReadsEachLoadedSnapshotOnce)
{
    ParticleFieldMemoryManager manager(4, 3);
    CountingLoader loader{{2, 0, 2, 2}, 3, {}};
    manager.SetSnapshotLoader(loader.Bind(), loader.counts);
    for (const unsigned int i : {0u, 1u, 2u})
        manager.GetSnapshot(i);
    // The first access calls the loader for snapshot 1 too, although it has no particles; the
    // activations below pass it over.
    ASSERT_EQ(loader.calls.size(), 3u);
    manager.ActivateMemoryForScalar(1);
    ASSERT_EQ(loader.calls.size(), 5u);
    EXPECT_EQ(loader.calls[4].index, 2u);

    manager.ActivateMemoryForScalarsAndShapes();
    ASSERT_EQ(loader.calls.size(), 7u);
    for (const std::size_t c : {5u, 6u}) {
        EXPECT_EQ(loader.calls[c].mask, (std::vector<bool>{true, false, true}));
        EXPECT_TRUE(loader.calls[c].withShapes);
    }
    EXPECT_EQ(loader.calls[5].index, 0u);
    EXPECT_EQ(loader.calls[6].index, 2u);
    EXPECT_EQ(manager.GetSnapshot(2).GetScalar(1, 2), 202.0f);
    manager.ActivateMemoryForScalarsAndShapes();
    EXPECT_EQ(loader.calls.size(), 7u);
    manager.GetSnapshot(3);
    EXPECT_EQ(loader.calls.back().mask, (std::vector<bool>{true, true, true}));
    manager.ClearSnapshots();
}

TEST_F(ManagerTest, TotalsNeedNoLoading)
{
    ParticleFieldMemoryManager manager(4, 2);
    CountingLoader loader{{10, 5, 20, 1}, 2, {}};
    EXPECT_TRUE(manager.CheckMaxMemoryForSnapshotSeries(2));
    manager.SetSnapshotLoader(loader.Bind(), loader.counts);
    EXPECT_EQ(manager.ParticleCount(), 36u);
    // At 40 bytes per particle the snapshots take 400, 200, 800 and 40 bytes, 1440 in all, known
    // from the counts alone.
    EXPECT_EQ(manager.GetMaxDataSize(), 1440u);
    struct Case
    {
        unsigned int n;
        std::uint64_t largest;
    };
    // A series is a run of neighbouring snapshots: for two, 200 + 800 = 1000 is the largest, not
    // 400 + 800. A length beyond the end covers the whole field.
    for (const Case c : {Case{0, 0}, Case{1, 800}, Case{2, 1000}, Case{3, 1400}, Case{9, 1440}})
        EXPECT_EQ(manager.GetMaxMemoryForSnapshotSeries(c.n), c.largest) << c.n;
    EXPECT_TRUE(loader.calls.empty());
    EXPECT_EQ(manager.GetUsedMemoryForSnapshots(), 0u);

    SetLimit(1000);
    // The largest pair needs exactly 1000 bytes, and a need equal to the limit already counts as
    // too much.
    EXPECT_FALSE(manager.CheckMaxMemoryForSnapshotSeries(2));
    EXPECT_TRUE(manager.CheckMaxMemoryForSnapshotSeries(1));
    // The check weighs the series against the limit alone, so memory already charged does not
    // change the answer.
    ParticleFieldMemoryManager::m_memoryUsedForSnapshots = 1500;
    EXPECT_TRUE(manager.CheckMaxMemoryForSnapshotSeries(1));
    manager.ClearSnapshots();
}

TEST_F(ManagerTest, ConcurrentFirstAccessesLoadOnce)
{
    ParticleFieldMemoryManager manager(1, 0);
    std::atomic<int> loads{0};
    manager.SetSnapshotLoader(
        [&](ParticleSnapshot& snapshot, unsigned int, const std::vector<bool>&, bool) {
            ++loads;
            // The pause keeps the first load running while the other threads arrive, so that they
            // have to wait for it instead of finding it done.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            snapshot.resize(3, false);
        },
        {3});
    std::vector<std::thread> readers;
    std::atomic<int> seen{0};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] { seen += static_cast<int>(manager.GetSnapshot(0).GetParticleCount()); });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(loads, 1);
    // Four readers each see three particles; one that got the snapshot before it was filled would
    // lower the sum.
    EXPECT_EQ(seen, 12);
    manager.ClearSnapshots();
}

// The loads of two fields read at the same time; the loads of one field take turns. Each loader
// waits a while for another load to be inside a loader with it.
TEST_F(ManagerTest, LoadsOfOtherFieldsGoOnWhileOneFieldsLoadsTakeTurns)
{
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    const auto loader = [&](ParticleSnapshot& snapshot, unsigned int, const std::vector<bool>&, bool) {
        mostInside = std::max(mostInside.load(), ++inside);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        // The time limit lets the one-field case end, where the second load cannot enter until the
        // first has left.
        while (inside < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Recorded a second time, because at entry the maximum is read and stored in separate
        // steps and two threads entering together can overwrite each other.
        mostInside = std::max(mostInside.load(), inside.load());
        snapshot.resize(2, false);
        --inside;
    };
    for (const bool sameField : {false, true}) {
        inside = 0;
        mostInside = 0;
        ParticleFieldMemoryManager first(2, 0);
        ParticleFieldMemoryManager second(2, 0);
        first.SetSnapshotLoader(loader, {2, 2});
        second.SetSnapshotLoader(loader, {2, 2});
        // For one field both threads use the same manager but different snapshots, so they take
        // turns because of the manager and not because of a shared snapshot.
        ParticleFieldMemoryManager& other = sameField ? first : second;
        std::thread a([&] { first.GetSnapshot(0); });
        std::thread b([&] { other.GetSnapshot(1); });
        a.join();
        b.join();
        EXPECT_EQ(mostInside, sameField ? 1 : 2) << (sameField ? "one field" : "two fields");
        EXPECT_EQ(first.GetDirectSnapshotAccess(0).GetParticleCount(), 2u);
        EXPECT_EQ(other.GetDirectSnapshotAccess(1).GetParticleCount(), 2u);
        first.ClearSnapshots();
        second.ClearSnapshots();
    }
}

TEST_F(ManagerTest, AppendedSnapshotsOfAManagerInUseStayInMemory)
{
    ParticleFieldMemoryManager manager(1, 0);
    CountingLoader loader{{2}, 0, {}};
    manager.SetSnapshotLoader(loader.Bind(), loader.counts);
    // Appended snapshots have no source to be read from, so their particles live only in memory
    // and the loader is not asked for them.
    manager.AppendSnapshots(2);
    manager.GetSnapshot(2).AddParticle(Particle(1, 2, 3, 4), {}, nullptr);
    EXPECT_EQ(manager.GetSnapshot(2).GetParticleCount(), 1u);
    EXPECT_TRUE(loader.calls.empty());
    EXPECT_EQ(manager.ParticleCountPerSnapshot(), (std::vector<unsigned int>{2, 0, 1}));
    // Two particles known from the loader's count and one added by hand, without scalars: 64 + 32
    // = 96 bytes.
    EXPECT_EQ(manager.GetMaxDataSize(), 2u * 8 * 4 + 8 * 4);
    // It holds data now, so it cannot be removed.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { manager.RemoveSnapshots(1); }),
              "Can't remove snapshot #2");
    manager.ClearSnapshots();
    EXPECT_EQ(ParticleFieldMemoryManager::GetMemoryUsage(), 0u);
}

TEST(ParticleMemoryLimit, HalfOfEachWholeKibibyte)
{
    // The total is given in kibibytes and each contributes 512 bytes: 16383 * 512 = 8388096.
    // Halving the odd number first would lose 512 bytes. The next total gives 8 GiB, which does
    // not fit in 32 bits.
    EXPECT_EQ(DataObjects::Private::ParticleMemoryLimitForTotal(16383), 8388096u);
    EXPECT_EQ(DataObjects::Private::ParticleMemoryLimitForTotal(16ull * 1024 * 1024), 8589934592u);
    EXPECT_EQ(DataObjects::Private::ParticleMemoryLimitForTotal(0), 0u);
}

} // namespace

} // namespace particle_field_memory_manager_test_file
