#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace RTE {

// Writes crash reports of the running process into the folder "log" of the program-data
// settings folder, named by the local date and time: automatically for the first fatal
// signal of the process once the handlers are registered, and on request.
class MemoryDumpManager
{
public:
    // How much a report holds, chosen by "NORIX_CRASH_DUMP_LEVEL" ("Minimal", "Medium" or
    // "Full" in any case; anything else is Minimal). The values are the dump types of the
    // Windows build. Minimal: signal, address, thread and backtrace; Medium adds the memory
    // map; Full also lets the system keep a core file of the crash.
    enum class DumpLevel : unsigned
    {
        Minimal = 0x1064,
        Medium = 0x1065,
        Full = 0x21067,
    };

    static MemoryDumpManager& getInstance();

    MemoryDumpManager(const MemoryDumpManager&) = delete;
    MemoryDumpManager& operator=(const MemoryDumpManager&) = delete;

    // Installs the handlers of SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate
    // stack. The first fatal signal writes one report, then the signal goes on to the handler
    // installed before, or ends the process as it would have.
    void registerHandlers();
    // Writes a report about the crash (an untyped pointer to the signal's siginfo_t, or null)
    // and returns the file's path, also when it could not be written.
    QString createMemoryDump(void* crashInfo);
    // Writes a report about the calling thread on request.
    QString createMemoryDump();
    // The path of the last report written or attempted.
    std::optional<QString> getLastCrashDumpFilePath() const;

    static DumpLevel getDumpLevel();

private:
    MemoryDumpManager() = default;
    ~MemoryDumpManager();

    mutable std::mutex m_lock;
    std::optional<QString> m_lastPath;
};

namespace Private {

// The process's last resort for a crash, called on the crashing thread with the untyped crash
// information after the report; replaces the filter and returns the one before.
using CrashFilter = long (*)(void* crashInfo);
CrashFilter SetUnhandledCrashFilter(CrashFilter filter);

// The clock that names requested reports; an empty function restores the real one.
void SetDumpClock(std::function<QDateTime()> clock);

} // namespace Private

} // namespace RTE
