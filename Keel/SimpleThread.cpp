/*
 * Runs a subclass's threadFunction on a std::thread and carries an escaped exception back to the
 * owner. The new thread enters run, which catches what the body throws and stores it under the
 * mutex, so the owner can join and then test for it or rethrow it. Stopping is cooperative: stop
 * just raises a flag that the body has to poll.
 */
#include "Keel/SimpleThread.h"

#include "Keel/CapturedException.h"
#include "Keel/I_ActivityControl.h"

namespace RTE {

SimpleThread::SimpleThread(const I_ActivityControl& control) : m_control(control) {}

SimpleThread::~SimpleThread() = default;

bool SimpleThread::isCanceled() const
{
    return m_control.isCanceled();
}

bool SimpleThread::exceptionOccured() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<bool>(m_exception);
}

void SimpleThread::rethrow() const
{
    std::exception_ptr exception;
    {
        std::lock_guard lock(m_mutex);
        exception = m_exception;
    }
    if (exception)
        std::rethrow_exception(exception);
}

void SimpleThread::start()
{
    if (m_thread.joinable())
        return;
    // Cleared before the launch, so the new thread cannot see a stop request left from an earlier
    // run.
    m_stop = false;
    m_thread = std::thread(&SimpleThread::run, this);
}

void SimpleThread::stop()
{
    m_stop = true;
}

bool SimpleThread::isStopped() const
{
    return m_stop.load();
}

void SimpleThread::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void SimpleThread::onExceptionOccured() {}

void SimpleThread::run()
{
    try
    {
        threadFunction();
    }
    catch (...)
    {
        setException(Private::CaptureCurrentException());
    }
}

void SimpleThread::setException(std::exception_ptr exception)
{
    std::lock_guard lock(m_mutex);
    // The first exception is kept, even across a later start, because nothing here clears it.
    if (!m_exception)
        m_exception = std::move(exception);
    onExceptionOccured();
}

} // namespace RTE
