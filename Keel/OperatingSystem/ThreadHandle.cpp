#include "Keel/OperatingSystem/ThreadHandle.h"

#include "Keel/OperatingSystem/SystemInfo.h"

#include <QStringList>

#include <algorithm>
#include <atomic>

namespace RTE::ThreadHandle {

namespace {

long long mainThreadId = 0;

} // namespace

long long GetMainThreadId()
{
    return mainThreadId;
}

bool IsMainThread()
{
    return GetThreadId() == mainThreadId;
}

bool SetProcessCoreAffinity(int firstProcessor, int processorCount, int group)
{
    if (group >= 0 && !SetProcessGroupAffinity(group))
        return false;
    std::uint64_t current = 0;
    if (!Private::processAffinityMask(current))
        return false;
    std::uint64_t mask = 0;
    for (int i = 0; i < processorCount; ++i)
    {
        const long long position = ((static_cast<long long>(firstProcessor) + i) % 64 + 64) % 64;
        mask |= std::uint64_t{1} << position;
    }
    return mask != 0 && Private::setProcessAffinityMask(mask);
}

bool SetProcessGroupAffinity(int group)
{
    return group == 0;
}

QString dumpCoreAndProcessAffinity()
{
    QStringList processors;
    QStringList groups;
    std::uint64_t mask = 0;
    if (Private::processAffinityMask(mask))
    {
        for (int position = 0; position < 64; ++position)
        {
            if (mask & (std::uint64_t{1} << position))
                processors << QString::number(position);
        }
        groups << QStringLiteral("0");
    }
    const auto listOrNone = [](const QStringList& list) {
        return list.isEmpty() ? QStringLiteral("none") : list.join(QLatin1Char(','));
    };
    return QStringLiteral("cpu affinity: %1 / group affinity: %2").arg(listOrNone(processors), listOrNone(groups));
}

void Private::recordMainThread()
{
    mainThreadId = GetThreadId();
}

} // namespace RTE::ThreadHandle

namespace RTE {

namespace {

std::atomic<int> maxThreadCount{1};

} // namespace

void setMaxThreadCount(int count)
{
    maxThreadCount.exchange(count < 2 ? 1 : count);
}

int getMaxThreadCount(bool)
{
    return std::min(maxThreadCount.load(), 1);
}

int getMaxThreadCount(int requested, bool)
{
    return std::min({std::max(requested, 1), maxThreadCount.load(), 1});
}

int getProcessorCount()
{
    return static_cast<int>(C_SystemInfo::GetInstance().GetProcessorNumber());
}

} // namespace RTE
