#pragma once

// The library calls that Python threads are making, so that the interpreter's exit waits for
// them. A daemon thread left inside the library when the process ends would run on while the
// process destroys the libraries' static objects under it, or be ended by the interpreter in the
// middle of a destructor: either corrupts the heap or aborts the process. Every public function
// of the extension modules that reaches the library holds a LibraryCall for its whole run; the
// modules' exit handler (drainLibraryCalls, run by atexit) lets the running calls finish, and a
// call that another thread starts from then on waits for the process to end without entering the
// library. The thread that ends the interpreter still makes its calls, from other exit handlers.

#include <Python.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace brindle::io {

namespace detail {

struct LibraryCalls
{
    std::mutex mutex;
    std::condition_variable idle;
    unsigned running = 0;
    bool draining = false;
    std::thread::id drainer;
};

// Never destroyed: the exit's static destructors must not take it from threads parked on it.
inline LibraryCalls& libraryCalls()
{
    static LibraryCalls* const calls = new LibraryCalls;
    return *calls;
}

// How deep the thread is in calls of the modules: a call made inside another one counts once.
inline unsigned& callDepth()
{
    thread_local unsigned depth = 0;
    return depth;
}

} // namespace detail

// Declared at the start of a public function, and entered with the interpreter lock held before
// anything else runs: the call counts from then until the function returns.
class LibraryCall
{
public:
    LibraryCall() = default;
    ~LibraryCall()
    {
        if (!m_entered || --detail::callDepth() > 0)
            return;
        detail::LibraryCalls& calls = detail::libraryCalls();
        const std::lock_guard lock(calls.mutex);
        --calls.running;
        if (calls.draining)
            calls.idle.notify_all();
    }
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;

    void enter()
    {
        m_entered = true;
        if (detail::callDepth()++ > 0)
            return;
        detail::LibraryCalls& calls = detail::libraryCalls();
        std::unique_lock lock(calls.mutex);
        if (calls.draining && std::this_thread::get_id() != calls.drainer) {
            lock.unlock();
            // The process is ending: this thread gives up the interpreter lock and waits for the end.
            PyEval_SaveThread();
            for (;;)
                ::pause();
        }
        ++calls.running;
    }

private:
    bool m_entered = false;
};

// Called with the interpreter lock held, by the exit handler: waits, without the lock, until no
// other thread is inside a call.
inline void drainLibraryCalls()
{
    detail::LibraryCalls& calls = detail::libraryCalls();
    PyThreadState* const state = PyEval_SaveThread();
    {
        std::unique_lock lock(calls.mutex);
        calls.draining = true;
        calls.drainer = std::this_thread::get_id();
        // The ending thread's own call, when it exits from inside one, is not waited for.
        const unsigned own = detail::callDepth() > 0 ? 1 : 0;
        calls.idle.wait(lock, [&] { return calls.running <= own; });
    }
    PyEval_RestoreThread(state);
}

} // namespace brindle::io
