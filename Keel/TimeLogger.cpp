/*
 * Takes the system time when a logger is made and again when it is destroyed; the difference is
 * computed and then dropped.
 */
#include "Keel/TimeLogger.h"

#include <chrono>

namespace RTE::Profiling {

namespace {

std::int64_t Ticks()
{
    using Tick = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    // One tick is 1/10000000 s, so 1.5 s are 15000000 ticks.
    return std::chrono::duration_cast<Tick>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

TimeLogger::TimeLogger(const QString& name, bool) : m_name(name), m_start(Ticks()) {}

TimeLogger::~TimeLogger()
{
    [[maybe_unused]] const std::int64_t elapsed = Ticks() - m_start;
}

} // namespace RTE::Profiling
