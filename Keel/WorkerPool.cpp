#include "Keel/WorkerPool.h"

#include "Keel/OperatingSystem/ThreadHandle.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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
    std::vector<std::thread> workers;
    // Set while a fork waits for the workers to end.
    bool ending = false;
};

State* pool = nullptr;

void Serve(State& state)
{
    ThreadHandle::SetThreadName(QStringLiteral("Keel workers"));
    std::unique_lock lock(state.mutex);
    for (;;) {
        state.work.wait(lock, [&] { return state.ending || !state.batches.empty(); });
        if (state.ending)
            return;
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

// A process is forked without the workers: they finish the parts they run and end, and the
// forking thread holds the lock across the fork, so that the copy of the pool in the child is
// whole and has no threads that the child lacks. Both start workers again when next asked.
void BeforeFork()
{
    State& state = *pool;
    std::unique_lock lock(state.mutex);
    state.ending = true;
    state.work.notify_all();
    std::vector<std::thread> workers;
    workers.swap(state.workers);
    // A worker takes the lock to see that it is to end: it is let go meanwhile.
    lock.unlock();
    for (std::thread& worker : workers)
        worker.join();
    lock.lock();
    state.ending = false;
    lock.release();
}

void AfterForkInParent()
{
    pool->mutex.unlock();
}

void AfterForkInChild()
{
    // The calls under way belong to the parent's threads, which the child does not have.
    pool->batches.clear();
    pool->mutex.unlock();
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
    return unsigned(pool->workers.size());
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
        // The workers change what the batch still wants as they join: the count is kept here.
        unsigned int wanted = 0;
        {
            const std::lock_guard lock(state.mutex);
            // While a fork ends the workers, none starts.
            try {
                if (!state.ending)
                    for (state.workers.reserve(helpers); state.workers.size() < helpers;)
                        state.workers.emplace_back(Serve, std::ref(state));
            } catch (const std::exception&) {
                // The workers that did start help.
            }
            wanted = batch.wanted = std::min(helpers, unsigned(state.workers.size()));
            if (wanted > 0)
                state.batches.push_back(&batch);
        }
        if (wanted == 1)
            state.work.notify_one();
        else if (wanted > 1)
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
