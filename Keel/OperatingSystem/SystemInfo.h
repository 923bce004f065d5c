#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace RTE {

class CPU_Thread;

// The process-wide system-information service: counter, memory, processors, user and
// host, processes, external commands and the processor load. No operation throws on a
// failed system call; each gives its neutral value (0, an empty text, false).
class C_SystemInfo
{
public:
    // One running process.
    struct procinfo_t
    {
        long long processId = 0;
        // The full path of its program file; empty when it cannot be read.
        QString filePath;
    };

    static C_SystemInfo& GetInstance();

    // The high-resolution counter; without one the frequency and every reading are 0.
    bool IsHighResTimeAvail() const;
    double GetHighResSystemFrequency() const;
    std::uint64_t GetHighResSystemCounter64() const;
    double GetHighResSystemCounter() const;
    double GetHighResSystemMicroSec() const;

    // Memory in KiB, the load in percent.
    std::uint64_t GetMemoryTotal() const;
    // The smaller of the free physical memory and the free address space of the process.
    std::uint64_t GetMemoryAvail() const;
    unsigned int GetMemoryUsage() const;
    // The process's working set.
    std::uint64_t GetMemoryProcess() const;

    unsigned int GetProcessorNumber() const;
    // The nominal speed; 0 (and read again next time) when it cannot be found.
    unsigned int GetProcessorSpeedMHz() const;

    // The logged-on user, else "USERNAME", else "unknown".
    QString getUserName() const;
    // "USERDOMAIN"; empty when unset.
    QString GetDomainName() const;
    // "COMPUTERNAME", else the machine's host name.
    QString GetHostName() const;

    QString GetExecutableFile(long long processId) const;
    // The processes whose program file is named so (compared without case), in process order.
    std::vector<procinfo_t> GetProcessInfos(const QString& programFileName) const;
    // False when another process of this program file runs from the same installation folder.
    bool IsUniqueProcessOfCurrentExecutable() const;

    // Standard output and standard error of the program, each decoded from UTF-8. A time-out
    // below 1 starts it detached and returns at once; a program that does not start gives
    // its error text second; one that outlives the time-out is ended. Both texts are empty then.
    QStringList RunCommandAndReturnOutput(const QString& program, const QStringList& arguments,
                                          int timeoutMs) const;
    // The same for a command of the platform's shell; each argument arrives whole.
    QStringList RunCommandInShellAndReturnOutput(const QString& command, const QStringList& arguments,
                                                 int timeoutMs) const;
    // Ends the process and all its descendants.
    void killProcess(std::uint64_t processId) const;
    bool isRemoteDesktop() const;

    // The processor load in percent, refreshed every 100 ms by a sampler that the first
    // call starts; that call blocks until one interval has been measured.
    unsigned int GetSystemLoad();
    void StopCPUThread();

private:
    C_SystemInfo();
    ~C_SystemInfo();
    C_SystemInfo(const C_SystemInfo&) = delete;
    C_SystemInfo& operator=(const C_SystemInfo&) = delete;

    bool InitHighResTime() const;
    void StartCPUThread();

    // Caches written by whichever thread asks first; each writer stores the same value.
    mutable std::atomic<bool> m_highResTimeSetUp{false};
    mutable std::atomic<bool> m_highResTimeAvail{false};
    mutable std::atomic<double> m_highResFrequency{1.0};
    mutable std::atomic<unsigned int> m_processorCount{0};
    mutable std::atomic<unsigned int> m_processorSpeed{0};
    // Guards starting and stopping the sampler, so that concurrent first calls start one.
    std::mutex m_samplerMutex;
    std::unique_ptr<CPU_Thread> m_sampler;
};

namespace Private {

struct MemoryStatus
{
    std::uint64_t totalPhysical = 0;
    std::uint64_t availablePhysical = 0;
    std::uint64_t availableAddressSpace = 0;
    unsigned int load = 0;
};

// The platform's part, in bytes and system units; false or empty when the system cannot tell.
QString loggedOnUserName();
QString loggedOnUserHome();
QString machineHostName();
bool highResolutionCounter(std::uint64_t& counts, double& frequency);
bool memoryStatus(MemoryStatus& status);
std::uint64_t processWorkingSet();
unsigned int processorCount();
unsigned int processorSpeedMHz();
QString executableFileOf(long long processId);
// Every process with its program file name, in ascending process identifiers.
std::vector<std::pair<long long, QString>> processEntries();
// The shell program and its arguments that run the command with the further arguments.
QStringList shellCommandLine(const QString& command, const QStringList& arguments);
void killProcessTree(std::uint64_t processId);
bool remoteSession();
// Idle time summed over all processors, and a steady clock, both in 100-ns units.
bool systemIdleTime(std::uint64_t& idle);
std::uint64_t systemTime();

// Whether no other process than the given one runs the program file's name from its installation.
bool isUniqueProcessOf(long long processId, const QString& programFile);

// Readers of the system's text files, for the values above.
unsigned int processorSpeedFromTexts(const QByteArray& cpufreqMaximum, const QByteArray& cpuinfo);
bool idleTicksFromStat(const QByteArray& stat, std::uint64_t& ticks);

} // namespace Private

} // namespace RTE
