#pragma once

#include <cstdint>
#include <string>

namespace RTE {

// Elapsed time on the system information's high-resolution counter since construction or
// the last restart.
class StopWatch
{
public:
    StopWatch();
    void Restart();
    std::uint64_t GetElapsedTimeTicks() const;
    double GetElapsedTimeSec() const;
    // The duration of one tick.
    double GetResolutionSec() const;
    // Writes "<name> took <seconds> s" as one line to standard output; returns the seconds.
    double PrintElapsedTimeToCout(const std::string& name) const;

protected:
    static std::uint64_t GetPerformanceCounter();
    std::uint64_t GetPerformanceFrequency() const;

private:
    double m_frequency;
    std::uint64_t m_start;
};

} // namespace RTE
