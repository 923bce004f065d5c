#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace RTE {

// The processor-load sampler: a thread that measures the share of non-idle time of all
// processors every 100 ms.
class CPU_Thread
{
public:
    explicit CPU_Thread(double processorCount);
    virtual ~CPU_Thread();
    CPU_Thread(const CPU_Thread&) = delete;
    CPU_Thread& operator=(const CPU_Thread&) = delete;

    // Starts sampling; throws std::system_error when the thread cannot be created.
    void Start();
    // Ends sampling and joins the thread.
    void Stop();
    // Set once a full interval has been measured.
    bool IsReady() const { return m_ready.load(); }
    unsigned int GetLoad() const { return m_load.load(); }

private:
    void Sample();
    void Run();

    std::uint64_t m_previousIdle = 0;
    std::uint64_t m_previousWallTime = 0;
    std::atomic<unsigned int> m_load{0};
    double m_processorCount = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_ready{false};
    std::unique_ptr<std::thread> m_thread;
};

} // namespace RTE
