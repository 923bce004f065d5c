#pragma once

#include <cstddef>
#include <functional>

namespace RTE {

// Worker threads that live across calls, for work that falls into parts that can run at
// once (the slices of a block): a call runs its parts on the calling thread and on up to
// the helpers it asks for, and returns when every part has run. Workers start when first
// asked for and then wait for later calls, which calls from several threads share; a call
// never waits for a worker to come free, since its own thread takes every part left over.
// A child process made by fork starts without workers and makes its own.
class WorkerPool
{
public:
    // The pool of the process; it lives until the process ends.
    static WorkerPool& Instance();

    // Runs part(i) once for every i below count, each on one of the threads, and returns when
    // all have run. part must not throw. Without workers (they cannot be started) the calling
    // thread runs every part.
    void Run(std::size_t count, unsigned int helpers, const std::function<void(std::size_t)>& part);

    // The workers started so far.
    unsigned int Workers() const;

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

private:
    WorkerPool();
    ~WorkerPool() = default;
};

} // namespace RTE
