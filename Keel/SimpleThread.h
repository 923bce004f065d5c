#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace RTE {

class I_ActivityControl;

// Base of a thread whose body a subclass writes, with a stop flag, the caller's control and
// the first exception that escaped the body kept for the owner. The owner or subclass must
// join before the object is destroyed.
class SimpleThread
{
public:
    explicit SimpleThread(const I_ActivityControl& control);
    virtual ~SimpleThread();
    SimpleThread(const SimpleThread&) = delete;
    SimpleThread& operator=(const SimpleThread&) = delete;

    bool isCanceled() const;
    bool exceptionOccured() const;
    // Throws the kept exception on the calling thread; returns when there is none.
    void rethrow() const;

protected:
    // Does nothing while the thread is joinable (running, or ended and not joined).
    void start();
    void stop();
    bool isStopped() const;
    void join();
    virtual void threadFunction() = 0;
    // Called, with the exception lock held, after an exception escaped the body.
    virtual void onExceptionOccured();

private:
    void run();
    void setException(std::exception_ptr exception);

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::exception_ptr m_exception;
    const I_ActivityControl& m_control;
    std::atomic<bool> m_stop{false};
};

} // namespace RTE
