#pragma once

#include <QEventLoop>
#include <QObject>

#include <atomic>

namespace RTE {

// Blocks the calling thread, while it goes on processing that thread's Qt events, until one
// signal of one sender has come. Serves one wait; there is no time limit.
class SignalWaiter : public QObject
{
    Q_OBJECT

public:
    // The signal in the text form that SIGNAL() makes.
    SignalWaiter(const QObject* sender, const char* signal);

    void wait(QEventLoop::ProcessEventsFlag flag);

private slots:
    void catchSignal();

private:
    std::atomic<bool> m_caught{false};
};

} // namespace RTE
