/*
 * Subtracts a stored start from the current steady clock reading, both in whole nanoseconds, so
 * adjusting the system time does not disturb a running measurement.
 */
#include "Keel/Timer.h"

#include <chrono>

namespace RTE {

namespace {

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

Timer::Timer() : m_startNs(NowNs()) {}

void Timer::restart()
{
    m_startNs = NowNs();
}

double Timer::elapsed() const
{
    return double(NowNs() - m_startNs) / 1e9;
}

double Timer::elapsedMsec() const
{
    return double(NowNs() - m_startNs) / 1e6;
}

} // namespace RTE
