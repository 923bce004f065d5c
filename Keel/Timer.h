#pragma once

#include <cstdint>

namespace RTE {

// Elapsed time on the monotonic clock since construction or the last restart.
class Timer
{
public:
    Timer();
    void restart();
    double elapsed() const;
    double elapsedMsec() const;

private:
    std::int64_t m_startNs;
};

} // namespace RTE
