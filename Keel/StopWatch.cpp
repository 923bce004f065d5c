/*
 * Measures time as the difference of two readings of the system counter, divided by the counter
 * frequency that is fetched once at construction.
 */
#include "Keel/StopWatch.h"

#include "Keel/OperatingSystem/SystemInfo.h"

#include <iostream>

namespace RTE {

// m_frequency is declared before m_start and so is set first, which keeps the frequency query out
// of the measured time.
StopWatch::StopWatch() :
    m_frequency(C_SystemInfo::GetInstance().GetHighResSystemFrequency()), m_start(GetPerformanceCounter())
{
}

void StopWatch::Restart()
{
    m_start = GetPerformanceCounter();
}

std::uint64_t StopWatch::GetElapsedTimeTicks() const
{
    return GetPerformanceCounter() - m_start;
}

double StopWatch::GetElapsedTimeSec() const
{
    // With a frequency of 1000 ticks per second, 500 ticks give 0.5 s.
    return double(GetElapsedTimeTicks()) / m_frequency;
}

double StopWatch::GetResolutionSec() const
{
    return 1.0 / m_frequency;
}

double StopWatch::PrintElapsedTimeToCout(const std::string& name) const
{
    const double seconds = GetElapsedTimeSec();
    std::cout << name << " took " << seconds << " s" << std::endl;
    return seconds;
}

std::uint64_t StopWatch::GetPerformanceCounter()
{
    return C_SystemInfo::GetInstance().GetHighResSystemCounter64();
}

std::uint64_t StopWatch::GetPerformanceFrequency() const
{
    return std::uint64_t(m_frequency);
}

} // namespace RTE
