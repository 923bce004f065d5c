/*
 * Exercises the callbacks and signal handlers of the one OperatingSystem instance. Callback
 * registration is tested inside the test process, so the test has to clear what it registers.
 * Installing signal handlers and dying from a signal happen in death-test children, which report
 * back through their exit code, the signal that ended them, or a marker file.
 */
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/OperatingSystem.h"

#include "ChildProcessTestSupport.h"
#include "ExceptionTestSupport.h"
#include "FileTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <unistd.h>

namespace operating_system_events_test_file {

namespace {

using RTE::OperatingSystem;

// The instance is shared by the tests of a process, so a registration left behind would reach
// whichever test runs next.
OperatingSystem& os()
{
    return OperatingSystem::GetInstance();
}

TEST(OperatingSystemEvents, EachKindTakesOneCallback)
{
    // Gives the four kinds of callback one signature so that a single loop can test them.
    struct Kind
    {
        const char* message;
        std::function<void(std::function<void()>)> registerCallback;
        std::function<void()> call;
    };
    const Kind kinds[] = {
        {"Don't register for SignalApplicationCrash twice.",
         [](std::function<void()> f) {
             // An empty function has to be passed on as empty. Wrapped in the lambda it would
             // count as a callback, so the registration would not be cleared and calling it would
             // throw.
             os().registerForApplicationCrash(f ? std::function<void(void*)>([f](void*) { f(); }) : nullptr);
         },
         [] { os().callSignalApplicationCrash(nullptr); }},
        {"Don't register for SignalShutdown twice.", [](std::function<void()> f) { os().registerForShutdownSignal(f); },
         [] { os().callSignalShutdown(); }},
        {"Don't register for SignalResume twice.", [](std::function<void()> f) { os().registerForResumeSignal(f); },
         [] { os().callSignalResume(); }},
        {"Don't register for SignalSuspend twice.", [](std::function<void()> f) { os().registerForSuspendSignal(f); },
         [] { os().callSignalSuspend(); }},
    };
    for (const Kind& kind : kinds) {
        QStringList calls;
        // Calling with nothing registered must do nothing.
        kind.call();
        kind.registerCallback([&] { calls << "first"; });
        // The refused registration must leave the first one in place, which the next call
        // confirms.
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { kind.registerCallback([&] { calls << "second"; }); }),
                  kind.message);
        kind.call();
        // An empty callback clears the registration, after which another one is taken.
        kind.registerCallback(nullptr);
        kind.call();
        kind.registerCallback([&] { calls << "third"; });
        kind.call();
        // The callbacks refer to the local list, so they must be gone before it is destroyed at
        // the end of the iteration.
        kind.registerCallback(nullptr);
        EXPECT_EQ(calls, (QStringList{"first", "third"})) << kind.message;
    }
}

TEST(OperatingSystemEvents, OnlyTheMainThreadRegistersSystemEvents)
{
    QString message;
    // The exception is caught inside the thread, because one that escaped it would terminate the
    // process. The message may be read just after the join.
    std::thread other([&] { message = thrownMessage<RTE::VerificationFailed>([] { os().registerSystemEvents(); }); });
    other.join();
    EXPECT_EQ(message, "Must be called from main thread.");
}

// The Qt application object of a death test's child.
struct ChildApplication
{
    // QCoreApplication keeps referring to argc and argv, so they are members declared before it:
    // they are initialised first and destroyed last.
    int argc = 1;
    char name[10] = "KeelTests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

bool handled(int signal)
{
    // With a null new action, sigaction just reports the current one and changes nothing.
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    // With SA_SIGINFO set, the handler is stored in the other member, so sa_handler is not
    // consulted.
    return (current.sa_flags & SA_SIGINFO) || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
}

TEST(OperatingSystemEvents, ProcessHandlersComeFirstAndOnce)
{
    const ChildrenWithTheirOwnSignals children;
    // The exit code tells which step failed: 1 if handlers were present beforehand, 2 for the
    // wrong message without an application, 3 if handlers are missing afterwards. The first call
    // throws but must already have installed them. With an application, two calls in a row must
    // both succeed.
    EXPECT_EXIT(
        {
            if (handled(SIGSEGV) || handled(SIGTERM))
                _exit(1);
            const QString message = thrownMessage<RTE::Exception>([] { os().registerSystemEvents(); });
            if (message != "Qt event loop not running.")
                _exit(2);
            if (!handled(SIGSEGV) || !handled(SIGBUS) || !handled(SIGABRT) || !handled(SIGTERM) || !handled(SIGHUP))
                _exit(3);
            const ChildApplication application;
            os().registerSystemEvents();
            os().registerSystemEvents();
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Static storage lets the shutdown callback, which captures nothing, find the path.
char shutdownMarker[4096];

TEST(OperatingSystemEvents, TheEndOfTheSessionCallsTheShutdownCallbackAndStillEnds)
{
    useFreshChildProcesses();
    const SharedScratch scratch;
    for (int endSignal : {SIGTERM, SIGHUP}) {
        // A marker per signal, so the second round cannot pass on the file left by the first.
        const QString marker = scratch.filePath(QStringLiteral("shutdown-%1").arg(endSignal));
        qstrncpy(shutdownMarker, QFile::encodeName(marker).constData(), sizeof shutdownMarker);
        // The child must die from the signal itself, not exit. Sleeping gives the callback's
        // thread time to finish, and reaching exit code 3 after 20 seconds means the signal did
        // not end the process. The file is the evidence, since the child's memory is gone by the
        // time the parent checks.
        EXPECT_EXIT(
            {
                const ChildApplication application;
                os().registerForShutdownSignal([] { FileTest::write(QFile::decodeName(shutdownMarker), "called"); });
                os().registerSystemEvents();
                raise(endSignal);
                // The callback runs on a thread of its own, then the signal ends the process.
                std::this_thread::sleep_for(std::chrono::seconds(20));
                _exit(3);
            },
            testing::KilledBySignal(endSignal), "");
        EXPECT_EQ(FileTest::read(marker), "called") << endSignal;
    }
}

} // namespace

} // namespace operating_system_events_test_file
