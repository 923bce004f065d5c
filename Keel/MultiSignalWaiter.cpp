/*
 * Waits by polling: the connected signals all lead to one slot that sets a flag, and the wait loop
 * processes events until it sees that flag. A signal caught before the wait counts too, so the
 * wait then ends at once. Signals are added first, and reset comes between two waits.
 */
#include "Keel/MultiSignalWaiter.h"

#include "Keel/Exception.h"

#include <QCoreApplication>
#include <QThread>

namespace Common {

MultiSignalWaiter::MultiSignalWaiter() = default;

bool MultiSignalWaiter::addSignal(const QObject* sender, const char* signal)
{
    if (!connect(sender, signal, this, SLOT(signalCaught())))
        return false;
    m_hasSignal = true;
    return true;
}

void MultiSignalWaiter::setWaitAction(std::function<void()> action)
{
    m_waitAction = std::move(action);
}

void MultiSignalWaiter::waitForSignal(QEventLoop::ProcessEventsFlags flags) const
{
    if (m_waitStarted.load())
    {
        RTE_THROW(RTE::InvalidRequest,
                  QStringLiteral("MultiSignalWaiter::waitForSignal must not be called twice on the same object!"));
    }
    m_waitStarted = true;
    if (!m_hasSignal)
        return;
    while (!m_signalCaught.load())
    {
        if (m_waitAction)
            m_waitAction();
        QCoreApplication::processEvents(flags);
        QThread::yieldCurrentThread();
    }
}

void MultiSignalWaiter::reset()
{
    // Connections, m_hasSignal and the wait action stay, so the object can wait again for the same
    // signals.
    m_signalCaught.exchange(false);
    m_waitStarted.exchange(false);
}

void MultiSignalWaiter::signalCaught()
{
    m_signalCaught = true;
}

} // namespace Common
