// Threads and processes on Linux: identifiers from gettid and getpid, priorities as
// nice values, affinity through sched_setaffinity on every thread of the process.
#include "Keel/OperatingSystem/ThreadHandle.h"

#include <QByteArray>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace RTE::ThreadHandle {

namespace {

constexpr int maxThreadNameBytes = 15;

void* handleOf(long long id)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

// Applies f to every thread of this process; true when it succeeded for each of them.
// Linux keeps nice values and affinity per thread.
template <class F>
bool forEachThread(F f)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return f(gettid());
    bool all = true;
    while (const dirent* entry = readdir(tasks))
    {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        // A thread that ended since the listing is no failure.
        if (tid > 0 && *end == '\0' && !f(static_cast<pid_t>(tid)) && errno != ESRCH)
            all = false;
    }
    closedir(tasks);
    return all;
}

} // namespace

void* GetProcessHandle()
{
    return handleOf(GetProcessId());
}

long long GetProcessId()
{
    return static_cast<long long>(getpid());
}

void* GetThreadHandle()
{
    return handleOf(GetThreadId());
}

long long GetThreadId()
{
    return static_cast<long long>(gettid());
}

bool SetAppPriorityClass(int priorityClass)
{
    return forEachThread([priorityClass](pid_t tid) {
        return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), priorityClass) == 0;
    });
}

bool SetPriority(int priority, void* threadHandle)
{
    const auto tid = reinterpret_cast<std::intptr_t>(threadHandle);
    return tid > 0 && setpriority(PRIO_PROCESS, static_cast<id_t>(tid), priority) == 0;
}

void SetThreadName(const QString& name)
{
    QByteArray text = name.toUtf8();
    if (text.size() > maxThreadNameBytes)
    {
        int length = maxThreadNameBytes;
        // Never cut inside a character: step back over continuation bytes.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
        text.truncate(length);
    }
    pthread_setname_np(pthread_self(), text.constData());
}

bool Private::processAffinityMask(std::uint64_t& mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof(set), &set) != 0)
        return false;
    mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
    {
        if (CPU_ISSET(cpu, &set))
            mask |= std::uint64_t{1} << cpu;
    }
    return true;
}

bool Private::setProcessAffinityMask(std::uint64_t mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
    {
        if (mask & (std::uint64_t{1} << cpu))
            CPU_SET(cpu, &set);
    }
    return forEachThread([&set](pid_t tid) { return sched_setaffinity(tid, sizeof(set), &set) == 0; });
}

} // namespace RTE::ThreadHandle
