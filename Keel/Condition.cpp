/*
 * Implements an event flag that threads set, clear and wait for. The flag changes only under the
 * mutex, and waiters test it again after each wake-up, so spurious wake-ups do no harm.
 */
#include "Keel/Condition.h"

#include <algorithm>
#include <chrono>

namespace RTE {

namespace {

// The longest single wait; longer times wait again.
constexpr std::chrono::milliseconds longestWait(86400000);

} // namespace

void Condition::Signal()
{
    // Without the lock, a waiter between its test and its sleep would miss the notification.
    std::lock_guard lock(m_mutex);
    m_signaled = true;
    m_condition.notify_one();
}

void Condition::Broadcast()
{
    std::lock_guard lock(m_mutex);
    m_signaled = true;
    m_condition.notify_all();
}

void Condition::Reset()
{
    std::lock_guard lock(m_mutex);
    m_signaled = false;
}

bool Condition::IsSignaled() const
{
    return m_signaled.load();
}

void Condition::Wait()
{
    std::unique_lock lock(m_mutex);
    m_condition.wait(lock, [this] { return m_signaled.load(); });
}

bool Condition::TimedWait(int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        if (m_signaled.load())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        // Rounding up keeps a remainder below one millisecond from becoming a zero wait that
        // spins.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        m_condition.wait_for(lock, std::min(remaining, longestWait));
    }
}

} // namespace RTE
