#pragma once

#include <QEventLoop>
#include <QObject>

#include <atomic>
#include <functional>

namespace Common {

// Blocks the calling thread, while it goes on processing that thread's Qt events, until the
// first of the connected signals has come; one wait per object until reset. An optional
// action runs on every pass of the wait. There is no time limit.
class MultiSignalWaiter : public QObject
{
    Q_OBJECT

public:
    MultiSignalWaiter();

    // Connects the sender's signal (in the text form that SIGNAL() makes); false, and nothing
    // changed, when Qt refuses the connection.
    bool addSignal(const QObject* sender, const char* signal);
    void setWaitAction(std::function<void()> action);
    // Returns at once when no signal was connected. Throws RTE::InvalidRequest when called
    // a second time without reset.
    void waitForSignal(QEventLoop::ProcessEventsFlags flags) const;
    void reset();

private slots:
    void signalCaught();

private:
    std::atomic<bool> m_signalCaught{false};
    bool m_hasSignal = false;
    mutable std::atomic<bool> m_waitStarted{false};
    std::function<void()> m_waitAction;
};

} // namespace Common
