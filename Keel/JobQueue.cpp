/*
 * Passes jobs from producers to worker threads through a bounded list. Enqueue waits for room,
 * ThreadedFunction takes from the front, and an empty function tells a worker to end. m_jobMutex
 * guards the list and its capacity, m_exceptionMutex the kept exception. Workers look at the
 * cancellation between jobs, so a running job is not interrupted from here.
 */
#include "Keel/JobQueue.h"

#include "Keel/ActivityControl.h"
#include "Keel/CapturedException.h"
#include "Keel/OperatingSystem/ThreadHandle.h"

#include <limits>

namespace RTE {

namespace {

constexpr std::uint64_t unbounded = std::numeric_limits<std::uint64_t>::max();

} // namespace

JobQueue::JobQueue(unsigned int maxQueuedJobs, unsigned int workerCount, ActivityControl& control,
                   const QString& threadName)
    : m_control(control), m_capacity(maxQueuedJobs == 0 ? 1 : maxQueuedJobs), m_threadName(threadName)
{
    const unsigned int count = workerCount == 0 ? 1 : workerCount;
    m_workers.reserve(count);
    try
    {
        for (unsigned int i = 0; i < count; ++i)
            m_workers.emplace_back(&JobQueue::ThreadedFunction, this);
    }
    catch (...)
    {
        // Joinable threads must not be destroyed: end the ones that run before giving up.
        WaitUntilFinished();
        throw;
    }
}

JobQueue::~JobQueue()
{
    WaitUntilFinished();
}

void JobQueue::Enqueue(std::function<void()> job)
{
    if (m_control.isCanceled())
        return;
    {
        std::unique_lock lock(m_jobMutex);
        m_spaceAvailable.wait(lock, [this] { return m_jobs.size() < m_capacity; });
        m_jobs.push_back(std::move(job));
    }
    m_jobAvailable.notify_one();
}

void JobQueue::WaitUntilFinished()
{
    SetCapacity(unbounded);
    // One empty entry per worker goes behind the queued jobs: with 3 workers and 5 jobs, the 5 are
    // taken first. Idle workers need the entry after a cancellation too, since their wait tests
    // the list and not the control.
    for (std::size_t i = 0; i < m_workers.size(); ++i)
    {
        {
            std::lock_guard lock(m_jobMutex);
            m_jobs.emplace_back();
        }
        m_jobAvailable.notify_one();
    }
    for (std::thread& worker : m_workers)
    {
        // False on a second call, such as the destructor's after an explicit one.
        if (worker.joinable())
            worker.join();
    }
}

void JobQueue::Cancel()
{
    m_control.cancel();
}

void JobQueue::Clear()
{
    {
        std::lock_guard lock(m_jobMutex);
        m_jobs.clear();
    }
    m_spaceAvailable.notify_all();
}

bool JobQueue::ExceptionOccured() const
{
    std::lock_guard lock(m_exceptionMutex);
    return static_cast<bool>(m_exception);
}

void JobQueue::Rethrow()
{
    std::exception_ptr exception;
    {
        std::lock_guard lock(m_exceptionMutex);
        // Copied, not moved, so a later call throws it again; the lock is released before the
        // throw.
        exception = m_exception;
    }
    if (exception)
        std::rethrow_exception(exception);
}

void JobQueue::SetException(std::exception_ptr exception)
{
    std::lock_guard lock(m_exceptionMutex);
    if (m_exception)
        return;
    m_exception = std::move(exception);
    m_control.cancel();
}

void JobQueue::SetCapacity(std::uint64_t capacity)
{
    bool grown = false;
    {
        std::lock_guard lock(m_jobMutex);
        grown = capacity > m_capacity;
        m_capacity = capacity;
    }
    if (grown)
        m_spaceAvailable.notify_all();
}

void JobQueue::ThreadedFunction()
{
    if (!m_threadName.isEmpty())
        ThreadHandle::SetThreadName(m_threadName);
    while (!m_control.isCanceled())
    {
        std::function<void()> job;
        {
            std::unique_lock lock(m_jobMutex);
            m_jobAvailable.wait(lock, [this] { return !m_jobs.empty(); });
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        m_spaceAvailable.notify_one();
        // An empty function ends this worker; a job taken before a cancellation seen here is
        // discarded unrun.
        if (m_control.isCanceled() || !job)
            break;
        try
        {
            job();
        }
        catch (...)
        {
            // An exception leaving the thread function would terminate the program.
            SetException(Private::CaptureCurrentException());
        }
    }
    // A canceled worker takes no further jobs, so producers waiting for room are released here.
    if (m_control.isCanceled())
        SetCapacity(unbounded);
}

} // namespace RTE
