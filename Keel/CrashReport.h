#pragma once

#include "Keel/MemoryDumpManager.h"

#include <QByteArray>

#include <cstddef>

// The platform's crash reports; everything here but installHandlers is async-signal-safe.
namespace RTE::Private::CrashReport {

struct LocalTime
{
    int year, month, day, hour, minute, second;
};

// "yyyy-MM-dd_hh-mm-ss_crash.dmp" behind folder (which ends with "/") into out; false when it does not fit.
bool composePath(char* out, std::size_t capacity, const char* folder, const LocalTime& time) noexcept;

// Writes the report to path; crashInfo is the signal's siginfo_t or null for a requested report.
void write(const char* path, const void* crashInfo, MemoryDumpManager::DumpLevel level) noexcept;

// Installs the signal handlers once; automatic reports go to logFolder (ending with "/").
void installHandlers(const QByteArray& logFolder, MemoryDumpManager::DumpLevel level);
// Puts back the handlers that were installed before.
void removeHandlers() noexcept;

} // namespace RTE::Private::CrashReport
