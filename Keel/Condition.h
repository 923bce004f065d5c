#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace RTE {

// A manual-reset event between threads: Signal and Broadcast set it, Reset clears it, waits
// never clear it.
class Condition
{
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Sets the event and wakes one waiting thread.
    void Signal();
    // Sets the event and wakes every waiting thread.
    void Broadcast();
    void Reset();
    bool IsSignaled() const;
    void Wait();
    // Whether the event is set within the time; 0 or less only looks.
    bool TimedWait(int milliseconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    // Written under the mutex; atomic because IsSignaled reads it without.
    std::atomic<bool> m_signaled{false};
};

} // namespace RTE
