/*
 * Answers questions about the machine, its user and its running processes through one shared
 * instance, and runs external commands for callers. The platform functions in the Private
 * namespace supply the raw values, and the methods here convert units, add fallbacks or keep a
 * result for later calls. The counter setup and the processor values sit in atomics, so several
 * threads may ask first at the same time without a lock. The load sampler is guarded by a mutex
 * instead: the first load query creates it, and it stays until it is stopped or the instance is
 * destroyed.
 */
#include "Keel/OperatingSystem/SystemInfo.h"

#include "Keel/OperatingSystem/CPU_Thread.h"
#include "Keel/OperatingSystem/ThreadHandle.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <thread>

namespace RTE {

namespace {

// How long a killed program may take to be reaped.
constexpr int reapTimeoutMs = 30000;

// A value read once and kept; 0 counts as not read, so it is read again next time.
unsigned int cachedUnlessZero(std::atomic<unsigned int>& cache, unsigned int (*read)())
{
    // Two threads that both find 0 here both call the reader. That costs a second read but does no
    // harm, as the later store just replaces the earlier one.
    if (const unsigned int cached = cache.load())
        return cached;
    const unsigned int value = read();
    cache = value;
    return value;
}

} // namespace

C_SystemInfo::C_SystemInfo() = default;

C_SystemInfo::~C_SystemInfo()
{
    StopCPUThread();
}

C_SystemInfo& C_SystemInfo::GetInstance()
{
    static C_SystemInfo instance;
    return instance;
}

bool C_SystemInfo::InitHighResTime() const
{
    if (m_highResTimeSetUp.load())
        return m_highResTimeAvail.load();
    std::uint64_t counts = 0;
    double frequency = 0;
    const bool available = Private::highResolutionCounter(counts, frequency) && frequency > 0;
    // The setup flag is stored last, so a thread that sees it set also sees the final frequency
    // and availability. Stored earlier, it could let that thread divide by the initial 1.0. A
    // failed probe is kept too and is not repeated.
    m_highResFrequency = available ? frequency : 0.0;
    m_highResTimeAvail = available;
    m_highResTimeSetUp = true;
    return available;
}

bool C_SystemInfo::IsHighResTimeAvail() const
{
    return InitHighResTime();
}

double C_SystemInfo::GetHighResSystemFrequency() const
{
    InitHighResTime();
    return m_highResFrequency.load();
}

std::uint64_t C_SystemInfo::GetHighResSystemCounter64() const
{
    if (!InitHighResTime())
        return 0;
    std::uint64_t counts = 0;
    double frequency = 0;
    return Private::highResolutionCounter(counts, frequency) ? counts : 0;
}

double C_SystemInfo::GetHighResSystemCounter() const
{
    return static_cast<double>(GetHighResSystemCounter64());
}

double C_SystemInfo::GetHighResSystemMicroSec() const
{
    if (!InitHighResTime())
        return 0;
    // Counts divided by counts per second give seconds, then microseconds: 2,500,000 counts at 1e9
    // per second are 0.0025 s, so 2500.
    return GetHighResSystemCounter() / m_highResFrequency.load() * 1000000.0;
}

std::uint64_t C_SystemInfo::GetMemoryTotal() const
{
    Private::MemoryStatus status;
    return Private::memoryStatus(status) ? status.totalPhysical >> 10 : 0;
}

std::uint64_t C_SystemInfo::GetMemoryAvail() const
{
    Private::MemoryStatus status;
    if (!Private::memoryStatus(status))
        return 0;
    return std::min(status.availablePhysical, status.availableAddressSpace) >> 10;
}

unsigned int C_SystemInfo::GetMemoryUsage() const
{
    Private::MemoryStatus status;
    return Private::memoryStatus(status) ? status.load : 0;
}

std::uint64_t C_SystemInfo::GetMemoryProcess() const
{
    return Private::processWorkingSet() >> 10;
}

unsigned int C_SystemInfo::GetProcessorNumber() const
{
    return cachedUnlessZero(m_processorCount, &Private::processorCount);
}

unsigned int C_SystemInfo::GetProcessorSpeedMHz() const
{
    return cachedUnlessZero(m_processorSpeed, &Private::processorSpeedMHz);
}

QString C_SystemInfo::getUserName() const
{
    QString name = Private::loggedOnUserName();
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = QStringLiteral("unknown");
    return name;
}

QString C_SystemInfo::GetDomainName() const
{
    return qEnvironmentVariable("USERDOMAIN");
}

QString C_SystemInfo::GetHostName() const
{
    const QString name = qEnvironmentVariable("COMPUTERNAME");
    return name.isEmpty() ? Private::machineHostName() : name;
}

QString C_SystemInfo::GetExecutableFile(long long processId) const
{
    return Private::executableFileOf(processId);
}

std::vector<C_SystemInfo::procinfo_t> C_SystemInfo::GetProcessInfos(const QString& programFileName) const
{
    std::vector<procinfo_t> infos;
    for (const auto& [processId, name] : Private::processEntries())
    {
        // The path is looked up after the list was taken, so a process that ended in between can
        // still be listed, with an empty path.
        if (name.compare(programFileName, Qt::CaseInsensitive) == 0)
            infos.push_back({processId, GetExecutableFile(processId)});
    }
    return infos;
}

bool C_SystemInfo::IsUniqueProcessOfCurrentExecutable() const
{
    const long long self = ThreadHandle::GetProcessId();
    return Private::isUniqueProcessOf(self, GetExecutableFile(self));
}

QStringList C_SystemInfo::RunCommandAndReturnOutput(const QString& program, const QStringList& arguments,
                                                    int timeoutMs) const
{
    if (timeoutMs < 1)
    {
        QProcess::startDetached(program, arguments);
        return {QString(), QString()};
    }
    QProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    // Starting and finishing may each use the whole time-out. With 1000 ms a call can take almost
    // 2 s before the program is killed, plus the wait for it to be reaped.
    if (!process.waitForStarted(timeoutMs))
        return {QString(), process.errorString()};
    if (process.waitForFinished(timeoutMs))
    {
        return {QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    // Ended here rather than by the destructor, which would complain on the console.
    process.kill();
    process.waitForFinished(reapTimeoutMs);
    return {QString(), QString()};
}

QStringList C_SystemInfo::RunCommandInShellAndReturnOutput(const QString& command, const QStringList& arguments,
                                                           int timeoutMs) const
{
    // The first element is the shell program itself and the rest are its arguments, so the list
    // must not be empty.
    QStringList commandLine = Private::shellCommandLine(command, arguments);
    const QString shell = commandLine.takeFirst();
    return RunCommandAndReturnOutput(shell, commandLine, timeoutMs);
}

void C_SystemInfo::killProcess(std::uint64_t processId) const
{
    Private::killProcessTree(processId);
}

bool C_SystemInfo::isRemoteDesktop() const
{
    return Private::remoteSession();
}

unsigned int C_SystemInfo::GetSystemLoad()
{
    // The lock is held while the first sample is awaited, so other callers queue here and then
    // find a sampler that is ready.
    std::lock_guard lock(m_samplerMutex);
    StartCPUThread();
    return m_sampler->GetLoad();
}

void C_SystemInfo::StartCPUThread()
{
    // The caller must hold m_samplerMutex, since the pointer is tested and set without any lock of
    // its own.
    if (m_sampler)
        return;
    m_sampler = std::make_unique<CPU_Thread>(static_cast<double>(GetProcessorNumber()));
    // A sampler whose thread cannot be created stays in place and reports 0 from now on.
    m_sampler->Start();
    while (!m_sampler->IsReady())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void C_SystemInfo::StopCPUThread()
{
    std::lock_guard lock(m_samplerMutex);
    // With the pointer empty again, the next load query starts a new sampler and waits for its
    // first interval.
    m_sampler.reset();
}

bool Private::isUniqueProcessOf(long long processId, const QString& programFile)
{
    // The installation folder of a program is the parent of the folder that holds it.
    const auto installationOf = [](const QString& file) {
        // For /opt/tool/bin/run the folder is /opt/tool/bin and the installation is /opt/tool.
        QDir folder = QFileInfo(file).dir();
        folder.cdUp();
        return folder;
    };
    const QDir installation = installationOf(programFile);
    for (const C_SystemInfo::procinfo_t& info :
         C_SystemInfo::GetInstance().GetProcessInfos(QFileInfo(programFile).fileName()))
    {
        // The given process would otherwise match itself. One whose path cannot be read counts as
        // no rival, because its installation is unknown.
        if (info.filePath.isEmpty() || info.processId == processId)
            continue;
        if (installationOf(info.filePath) == installation)
            return false;
    }
    return true;
}

} // namespace RTE
