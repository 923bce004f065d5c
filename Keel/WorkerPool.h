#pragma once

#include <cstddef>
#include <functional>

namespace RTE {

// Worker threads that live across calls, for work that falls into parts that can run at
// once (the slices of a block): a call runs its parts on the calling thread and on up to
// the helpers it asks for, and returns when every part has run. Workers start when first
// asked for and then wait for later calls, which calls from several threads share; a call
// never waits for a worker to come free, since its own thread takes every part left over.
// A fork ends the workers first (they finish the parts they run), so that parent and child
// go on without them and start new ones when next asked.
class WorkerPool
{
public:
    // The pool of the process; it lives until the process ends.
    static WorkerPool& Instance();

    // Runs part(i) once for every i below count, each on one of the threads, and returns when
    // all have run. part must neither throw nor fork. Without workers (they cannot be started)
    // the calling thread runs every part.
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
