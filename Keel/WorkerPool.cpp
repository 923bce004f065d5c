#include "Keel/WorkerPool.h"

#include "Keel/OperatingSystem/ThreadHandle.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace RTE {

namespace {

// More helpers than this a call does not get.
constexpr unsigned int MostWorkers = 64;

// The parts of one call. It lives on the caller's stack: the caller leaves only when no
// helper holds it any more.
struct Batch
{
    const std::function<void(std::size_t)>* part;
    std::size_t count;
    std::atomic<std::size_t> next{0};
    // Helpers that may still join, and those that joined and are not done.
    unsigned int wanted = 0;
    unsigned int active = 0;
    std::condition_variable finished;
};

void RunParts(Batch& batch)
{
    for (std::size_t i; (i = batch.next.fetch_add(1, std::memory_order_relaxed)) < batch.count;)
        (*batch.part)(i);
}

struct State
{
    std::mutex mutex;
    std::condition_variable work;
    // The calls that helpers may still join, oldest first.
    std::deque<Batch*> batches;
    unsigned int workers = 0;
};

State* pool = nullptr;

void Serve(State& state)
{
    ThreadHandle::SetThreadName(QStringLiteral("Keel workers"));
    std::unique_lock lock(state.mutex);
    for (;;) {
        state.work.wait(lock, [&] { return !state.batches.empty(); });
        Batch& batch = *state.batches.front();
        ++batch.active;
        if (--batch.wanted == 0)
            state.batches.pop_front();
        lock.unlock();
        RunParts(batch);
        lock.lock();
        if (--batch.active == 0)
            batch.finished.notify_one();
    }
}

// The forking thread holds the lock across fork, so that the child's copy of the pool is
// whole; the child, whose workers are gone, starts over with a pool of its own.
void BeforeFork()
{
    pool->mutex.lock();
}

void AfterForkInParent()
{
    pool->mutex.unlock();
}

void AfterForkInChild()
{
    pool = new State;
}

} // namespace

WorkerPool::WorkerPool()
{
    pool = new State;
    ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
}

WorkerPool& WorkerPool::Instance()
{
    // Never destroyed: workers may still wait on it while the process ends.
    static WorkerPool* instance = new WorkerPool;
    return *instance;
}

unsigned int WorkerPool::Workers() const
{
    const std::lock_guard lock(pool->mutex);
    return pool->workers;
}

void WorkerPool::Run(std::size_t count, unsigned int helpers, const std::function<void(std::size_t)>& part)
{
    if (count == 0)
        return;
    State& state = *pool;
    Batch batch;
    batch.part = &part;
    batch.count = count;
    helpers = unsigned(std::min<std::size_t>({helpers, count - 1, MostWorkers}));
    if (helpers > 0) {
        {
            const std::lock_guard lock(state.mutex);
            try {
                for (; state.workers < helpers; ++state.workers)
                    std::thread(Serve, std::ref(state)).detach();
            } catch (const std::system_error&) {
                // The workers that did start help.
            }
            batch.wanted = std::min(helpers, state.workers);
            if (batch.wanted > 0)
                state.batches.push_back(&batch);
        }
        if (batch.wanted == 1)
            state.work.notify_one();
        else if (batch.wanted > 1)
            state.work.notify_all();
    }
    RunParts(batch);
    std::unique_lock lock(state.mutex);
    // No helper joins once the call has left the list.
    if (const auto at = std::find(state.batches.begin(), state.batches.end(), &batch); at != state.batches.end())
        state.batches.erase(at);
    batch.finished.wait(lock, [&] { return batch.active == 0; });
}

} // namespace RTE
