#pragma once

// For the tests whose objects report through Qt's event loop: an application object for the
// length of one test, and a wait that runs the loop until a condition holds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>

namespace EventLoopTest {

class Application
{
public:
    Application() : m_application(std::make_unique<QCoreApplication>(m_argc, m_argv)) {}

private:
    static inline int m_argc = 1;
    static inline char m_name[] = "CohortTests";
    static inline char* m_argv[] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_application;
};

// Runs the event loop of this thread until the condition holds or the time is up; whether it holds.
inline bool RunUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop of this thread for the whole time.
inline void RunFor(int milliseconds)
{
    RunUntil([] { return false; }, milliseconds);
}

} // namespace EventLoopTest
