/*
 * Tests two classes that block a thread until a Qt signal arrives. Waits that depend on a signal
 * run through runBounded on a separate Qt thread, so a missed signal shows as a false result
 * instead of a hanging test run. The objects a worker uses live on the test's stack and are
 * captured by reference, so the worker has to end before the test returns.
 */
#include "Keel/Exception.h"
#include "Keel/MultiSignalWaiter.h"
#include "Keel/SignalWaiter.h"

#include "QStringPrinter.h"
#include "ThreadTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace signal_waiter_test_file {

namespace {

using namespace ThreadTest;

// Runs the function on a Qt thread, which has an event dispatcher; false when it has not
// returned within the bound (the thread is then ended).
bool runBounded(std::function<void()> function, const std::function<void()>& meanwhile = {})
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(function)));
    thread->start();
    // Runs on the calling thread while the worker is already going, and its time does not count
    // towards the bound below.
    if (meanwhile)
        meanwhile();
    if (thread->wait(QDeadlineTimer(std::chrono::duration_cast<std::chrono::milliseconds>(patience))))
        return true;
    // The second wait is needed because destroying a QThread that still runs is fatal, and the
    // function may still refer to the caller's locals.
    thread->terminate();
    thread->wait();
    return false;
}

TEST(SignalWaiter, SignalBeforeTheWaitEndsItAtOnce)
{
    QObject sender;
    EXPECT_TRUE(runBounded([&] {
        RTE::SignalWaiter waiter(&sender, SIGNAL(objectNameChanged(QString)));
        sender.setObjectName(QStringLiteral("ready"));
        // The signal came before this call, so the waiter must have remembered it. The second wait
        // shows that the first one does not use it up.
        waiter.wait(QEventLoop::AllEvents);
        waiter.wait(QEventLoop::AllEvents);
    }));
}

TEST(SignalWaiter, SignalFromAnotherThreadArrivesAsAnEvent)
{
    // Qt delivers events between threads only while an application object exists.
    int argc = 1;
    char name[] = "KeelTests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QObject sender;
    std::atomic<bool> waiting{false};
    EXPECT_TRUE(runBounded(
        [&] {
            RTE::SignalWaiter waiter(&sender, SIGNAL(objectNameChanged(QString)));
            // Set only after the waiter exists; otherwise the name could change before anyone
            // listens, and the wait would run out.
            waiting = true;
            waiter.wait(QEventLoop::AllEvents);
        },
        [&] {
            // A failed ASSERT leaves only this lambda, so the name stays unset and runBounded then
            // reports the timeout as well.
            ASSERT_TRUE(eventually([&] { return waiting.load(); }));
            sender.setObjectName(QStringLiteral("go"));
        }));
}

TEST(MultiSignalWaiter, WithoutSignalsTheWaitReturnsAndASecondOneThrows)
{
    Common::MultiSignalWaiter waiter;
    int actions = 0;
    waiter.setWaitAction([&] { ++actions; });
    waiter.waitForSignal(QEventLoop::AllEvents);
    // With no signal added there is nothing to wait for, so the wait returns before running the
    // action even once.
    EXPECT_EQ(actions, 0);
    try
    {
        waiter.waitForSignal(QEventLoop::AllEvents);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const RTE::InvalidRequest& e)
    {
        EXPECT_EQ(e.message(), "MultiSignalWaiter::waitForSignal must not be called twice on the same object!");
        EXPECT_TRUE(e.sourceFile().contains(QStringLiteral("MultiSignalWaiter"))) << e.sourceFile().toStdString();
    }
    waiter.reset();
    waiter.waitForSignal(QEventLoop::AllEvents);
}

TEST(MultiSignalWaiter, FirstOfSeveralSignalsEndsTheWaitAndResetAllowsAnother)
{
    QObject first;
    QObject second;
    EXPECT_TRUE(runBounded([&] {
        Common::MultiSignalWaiter waiter;
        EXPECT_TRUE(waiter.addSignal(&first, SIGNAL(objectNameChanged(QString))));
        EXPECT_TRUE(waiter.addSignal(&second, SIGNAL(objectNameChanged(QString))));
        int passes = 0;
        // The action runs on every pass until the signal has come.
        waiter.setWaitAction([&] {
            // The third pass emits the signal, and no fourth pass follows.
            if (++passes == 3)
                second.setObjectName(QStringLiteral("second"));
        });
        waiter.waitForSignal(QEventLoop::AllEvents);
        EXPECT_EQ(passes, 3);

        // The reset forgets the signal that has arrived but keeps the connections: first is not
        // added again, yet it ends the next wait after one pass.
        waiter.reset();
        passes = 0;
        waiter.setWaitAction([&] {
            ++passes;
            first.setObjectName(QStringLiteral("first"));
        });
        waiter.waitForSignal(QEventLoop::AllEvents);
        EXPECT_EQ(passes, 1);
    }));
}

} // namespace

} // namespace signal_waiter_test_file
