#include "Keel/OperatingSystem/ThreadHandle.h"

#include <unistd.h>

namespace RTE::ThreadHandle {

namespace {

long long mainThreadId = 0;

} // namespace

long long GetThreadId()
{
    return static_cast<long long>(gettid());
}

long long GetMainThreadId()
{
    return mainThreadId;
}

bool IsMainThread()
{
    return GetThreadId() == mainThreadId;
}

void Private::recordMainThread()
{
    mainThreadId = GetThreadId();
}

} // namespace RTE::ThreadHandle
