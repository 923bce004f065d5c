#pragma once

#include <QString>

#include <cstdint>

namespace RTE::Profiling {

// A scope timer: reads the clock when made and again when destroyed. Nothing is written
// anywhere. Only a reference to the name is kept, so the name must outlive the logger.
class TimeLogger
{
public:
    TimeLogger(const QString& name, bool unused = false);
    TimeLogger(const TimeLogger&) = delete;
    TimeLogger& operator=(const TimeLogger&) = delete;
    ~TimeLogger();

private:
    // Kept for the log record, which has no output attached.
    [[maybe_unused]] const QString& m_name;
    // The system clock in units of 100 ns.
    std::int64_t m_start;
};

} // namespace RTE::Profiling
