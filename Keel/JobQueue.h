#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace RTE {

class ActivityControl;

// Runs jobs on a fixed set of worker threads, started at construction, from a first-in,
// first-out list of bounded length; a producer blocks while the list is full. The first
// exception that escapes a job is kept and cancels the queue through the control.
class JobQueue
{
public:
    // A capacity of 0 means 1, a worker count of 0 means 1. The control must outlive the queue.
    // Throws std::system_error when a worker cannot be started; the ones started are ended first.
    JobQueue(unsigned int maxQueuedJobs, unsigned int workerCount, ActivityControl& control,
             const QString& threadName);
    // Lets the queued jobs run out; never rethrows.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Dropped unrun when the queue is canceled; an empty function ends one worker.
    void Enqueue(std::function<void()> job);
    // Runs the queued jobs out, then ends and joins every worker.
    void WaitUntilFinished();
    void Cancel();
    // Removes the queued jobs, unrun.
    void Clear();
    bool ExceptionOccured() const;
    // Throws the kept exception on the calling thread; returns when there is none.
    void Rethrow();

private:
    void SetException(std::exception_ptr exception);
    void SetCapacity(std::uint64_t capacity);
    void ThreadedFunction();

    ActivityControl& m_control;
    std::deque<std::function<void()>> m_jobs;
    std::mutex m_jobMutex;
    std::condition_variable m_jobAvailable;
    std::condition_variable m_spaceAvailable;
    std::uint64_t m_capacity;
    std::vector<std::thread> m_workers;
    std::exception_ptr m_exception;
    mutable std::mutex m_exceptionMutex;
    QString m_threadName;
};

} // namespace RTE
