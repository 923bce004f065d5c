#include "Keel/WorkerPool.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace worker_pool_test_file {

using RTE::WorkerPool;

namespace {

// The threads of this process.
int Threads()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The threads of this process once they are `expected`, or after a second: a joined thread's task may
// still be listed for a moment while the kernel reaps it.
int ThreadsOnceSettled(int expected)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int threads = Threads();
    while (threads != expected && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        threads = Threads();
    }
    return threads;
}

// Runs count parts on the pool and gives how often each ran.
std::vector<int> RunCounted(std::size_t count, unsigned int helpers)
{
    std::vector<std::atomic<int>> runs(count);
    WorkerPool::Instance().Run(count, helpers, [&](std::size_t i) { ++runs[i]; });
    return {runs.begin(), runs.end()};
}

} // namespace

// Callers on several threads at once share the workers; each gets every part of its own run
// exactly once, also with more helpers asked for than parts, and with none.
TEST(WorkerPool, RunsEveryPartOnceForCallersAtOnce)
{
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (unsigned int c = 0; c < 6; ++c)
        callers.emplace_back([&, c] {
            for (std::size_t round = 0; round < 30; ++round)
                for (const int runs : RunCounted(1 + (round * 37 + c * 11) % 300, c % 4 == 0 ? 0 : c + 2))
                    wrong += runs != 1;
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(RunCounted(0, 3).size(), 0u);
}

// The workers of a first call serve the later ones: no call after it starts a thread, and its
// parts run on more than the calling thread.
TEST(WorkerPool, KeepsItsWorkersAcrossCalls)
{
    RunCounted(16, 3);
    const unsigned int workers = WorkerPool::Instance().Workers();
    const int threads = Threads();
    ASSERT_GE(workers, 3u);
    std::set<std::thread::id> seen;
    std::mutex mutex;
    for (int call = 0; call < 20; ++call)
        WorkerPool::Instance().Run(4, 3, [&](std::size_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::lock_guard lock(mutex);
            seen.insert(std::this_thread::get_id());
        });
    EXPECT_EQ(Threads(), threads);
    EXPECT_EQ(WorkerPool::Instance().Workers(), workers);
    EXPECT_GT(seen.size(), 1u);
}

// A fork ends the workers first, so that no thread of the parent is lost in the child; child
// and parent start workers again and run their calls.
TEST(WorkerPool, EndsItsWorkersBeforeAFork)
{
    RunCounted(64, 3);
    const unsigned int workers = WorkerPool::Instance().Workers();
    ASSERT_GE(workers, 3u);
    const int threads = Threads();
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        bool whole = true;
        for (int call = 0; call < 10; ++call)
            for (const int runs : RunCounted(64, 3))
                whole = whole && runs == 1;
        ::_exit(whole ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    EXPECT_EQ(ThreadsOnceSettled(threads - int(workers)), threads - int(workers));
    EXPECT_EQ(WorkerPool::Instance().Workers(), 0u);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    for (const int runs : RunCounted(64, 3))
        EXPECT_EQ(runs, 1);
    EXPECT_GE(WorkerPool::Instance().Workers(), 3u);
}

} // namespace worker_pool_test_file
