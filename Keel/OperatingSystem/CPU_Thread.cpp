#include "Keel/OperatingSystem/CPU_Thread.h"

#include "Keel/OperatingSystem/SystemInfo.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace RTE {

namespace {

constexpr std::chrono::milliseconds interval(100);

} // namespace

CPU_Thread::CPU_Thread(double processorCount) : m_processorCount(processorCount) {}

CPU_Thread::~CPU_Thread()
{
    Stop();
}

void CPU_Thread::Start()
{
    m_running = true;
    m_thread = std::make_unique<std::thread>(&CPU_Thread::Run, this);
}

void CPU_Thread::Stop()
{
    m_running = false;
    if (m_thread && m_thread->joinable())
        m_thread->join();
    m_thread.reset();
}

void CPU_Thread::Sample()
{
    const std::uint64_t now = Private::systemTime();
    std::uint64_t idle = 0;
    if (!Private::systemIdleTime(idle))
        return;
    // A clock that has not moved gives no interval to measure.
    if (now > m_previousWallTime && m_processorCount > 0)
    {
        const double idleShare = (static_cast<double>(idle) - static_cast<double>(m_previousIdle))
                                 / static_cast<double>(now - m_previousWallTime);
        const double load = std::trunc(100.0 - idleShare * 100.0 / m_processorCount + 0.5);
        m_load = static_cast<unsigned int>(std::clamp(load, 0.0, 100.0));
    }
    m_previousIdle = idle;
    m_previousWallTime = now;
}

void CPU_Thread::Run()
{
    try
    {
        Sample();
        std::this_thread::sleep_for(interval);
        Sample();
        while (m_running)
        {
            m_ready = true;
            std::this_thread::sleep_for(interval);
            Sample();
        }
    }
    catch (...)
    {
        // The sampler ends quietly; the last load stays.
    }
    // Whoever waits for the first interval must not wait for ever.
    m_ready = true;
}

} // namespace RTE
