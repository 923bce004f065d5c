/*
 * Turns the awaited signal into an atomic flag that wait polls, processing events between checks
 * so that a queued delivery can arrive.
 */
#include "Keel/SignalWaiter.h"

#include <QCoreApplication>
#include <QThread>

namespace RTE {

SignalWaiter::SignalWaiter(const QObject* sender, const char* signal)
{
    connect(sender, signal, this, SLOT(catchSignal()));
}

void SignalWaiter::wait(QEventLoop::ProcessEventsFlag flag)
{
    while (!m_caught.load())
    {
        QCoreApplication::processEvents(flag);
        QThread::yieldCurrentThread();
    }
}

void SignalWaiter::catchSignal()
{
    m_caught = true;
}

} // namespace RTE
