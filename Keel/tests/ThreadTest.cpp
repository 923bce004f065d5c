/*
 * Checks what becomes of exceptions that escape a thread body. A failing RTE::Thread passes the
 * text to its handler; threads built without one of their own file it in a shared report, which
 * Dump() lists by thread. A failing RTE::SimpleThread keeps the first exception until rethrow() is
 * called. The helper classes take a body or a handler from the test and join in their destructors.
 * The report outlives a test, so the fixture cleans it before and after.
 */
#include "Keel/ActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/ThreadHandle.h"
#include "Keel/SimpleThread.h"
#include "Keel/Thread.h"
#include "Keel/ThreadExceptionReport.h"

#include "QStringPrinter.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

namespace thread_test_file {

namespace {

using namespace ThreadTest;

// Runs a body once on a thread of its own.
class BodyThread : public RTE::Thread
{
public:
    explicit BodyThread(std::function<void()> body) : m_body(std::move(body)) {}
    // Joining here, before the members go, keeps m_body and the ThreadFunction override in place
    // until the thread has ended. After run() this is a second Join and has nothing left to wait
    // for.
    ~BodyThread() override { Join(); }

    // The identifier of the thread that ran the body.
    long long run()
    {
        // The new thread writes m_threadId; joining before the read below makes a plain member
        // sufficient.
        Create();
        Join();
        return m_threadId;
    }

private:
    void ThreadFunction() override
    {
        // Stored before the body runs, because a throwing body would skip later statements and
        // run() would return 0.
        m_threadId = RTE::ThreadHandle::GetThreadId();
        m_body();
    }

    std::function<void()> m_body;
    long long m_threadId = 0;
};

class ThreadExceptionReport : public ::testing::Test
{
protected:
    void SetUp() override { RTE::ThreadExceptionReport::Clean(); }
    void TearDown() override { RTE::ThreadExceptionReport::Clean(); }
};

TEST_F(ThreadExceptionReport, EmptyReportHasOnlyTheMainThreadLine)
{
    EXPECT_EQ(RTE::ThreadExceptionReport::Dump(), "Main thread: \n");
}

struct EscapingException
{
    const char* name;
    std::function<void()> body;
    // The line text; empty when nothing is reported.
    QString text;
};

void PrintTo(const EscapingException& c, std::ostream* os)
{
    *os << c.name;
}

// Uses WithParamInterface because the fixture already derives from ::testing::Test; TestWithParam
// would bring in a second such base.
class ThreadBodies : public ThreadExceptionReport, public ::testing::WithParamInterface<EscapingException>
{
};

TEST_P(ThreadBodies, ReportTheTextUnderTheThreadsIdentifier)
{
    BodyThread thread(GetParam().body);
    const long long id = thread.run();
    // The main thread has its own line in the report, so the text expected below holds only for a
    // different thread.
    ASSERT_NE(id, RTE::ThreadHandle::GetMainThreadId());
    QString expected = QStringLiteral("Main thread: \n");
    // With identifier 123 and text "x" the report is "Main thread: \nThread id=123: x\n". Without
    // a text there is no line for the thread at all.
    if (!GetParam().text.isEmpty())
        expected += QStringLiteral("Thread id=%1: ").arg(id) + GetParam().text + QLatin1Char('\n');
    EXPECT_EQ(RTE::ThreadExceptionReport::Dump(), expected);
}

// A line break inside a text is kept as it is, and a thrown type that carries no text, such as
// int, gets a fixed wording. The last two cases expect no thread line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadBodies,
    ::testing::Values(
        EscapingException{"standard", [] { throw std::runtime_error("x"); }, QStringLiteral("x")},
        EscapingException{"library", [] { RTE_THROW(RTE::LogicError, QStringLiteral("M\u00e4rz")); },
                          QStringLiteral("M\u00e4rz")},
        EscapingException{"text", [] { throw std::string("two\nlines"); }, QStringLiteral("two\nlines")},
        EscapingException{"integer", [] { throw 42; }, QStringLiteral("Unknown exception")},
        EscapingException{"emptyText", [] { throw std::runtime_error(""); }, QString()},
        EscapingException{"normalEnd", [] {}, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThreadExceptionReport, ThreadsAreListedByIdentifierAndKeepTheirLastText)
{
    BodyThread first([] {
        RTE::ThreadExceptionReport::Add(QStringLiteral("old"));
        RTE::ThreadExceptionReport::Add(QStringLiteral("new"));
    });
    BodyThread second([] { RTE::ThreadExceptionReport::Add(QStringLiteral("other")); });
    const long long a = first.run();
    const long long b = second.run();
    // Called on the test's own thread, so the text goes to the "Main thread" line.
    RTE::ThreadExceptionReport::Add(QStringLiteral("main"));
    const QString lineA = QStringLiteral("Thread id=%1: new\n").arg(a);
    const QString lineB = QStringLiteral("Thread id=%1: other\n").arg(b);
    // Identifiers need not grow with creation order, so both orders are allowed for. "old" is gone
    // because a second Add from the same thread replaces the first.
    EXPECT_EQ(RTE::ThreadExceptionReport::Dump(), QStringLiteral("Main thread: main\n") + (a < b ? lineA + lineB : lineB + lineA));

    // Unregistering drops the caller's text alone: the main line stays but is blank again, and the
    // lines of the two ended threads remain. The third thread has added nothing, so its call must
    // change nothing.
    RTE::ThreadExceptionReport::UnregisterThread();
    BodyThread third([] { RTE::ThreadExceptionReport::UnregisterThread(); });
    third.run();
    EXPECT_EQ(RTE::ThreadExceptionReport::Dump(), QStringLiteral("Main thread: \n") + (a < b ? lineA + lineB : lineB + lineA));
}

// Records the text instead of filing it.
class RecordingHandler : public RTE::I_ThreadExceptionHandler
{
public:
    void HandleException(const QString& text) override
    {
        // Runs on the failing thread without a lock; the test reads these members after the join.
        texts << text;
        threadId = RTE::ThreadHandle::GetThreadId();
    }

    QStringList texts;
    long long threadId = 0;
};

class HandledThread : public RTE::Thread
{
public:
    explicit HandledThread(std::shared_ptr<RTE::I_ThreadExceptionHandler> handler) : Thread(std::move(handler)) {}
    ~HandledThread() override { Join(); }

    void runTwice()
    {
        Create();
        // Waits for the first run before starting the second.
        Create();
        Join();
    }

    std::atomic<int> runs{0};
    std::atomic<long long> lastThread{0};

private:
    void ThreadFunction() override
    {
        lastThread = RTE::ThreadHandle::GetThreadId();
        // The counter is raised before it is printed, so the first run throws "run 1" and the
        // second "run 2".
        throw std::runtime_error("run " + std::to_string(++runs));
    }
};

TEST_F(ThreadExceptionReport, AnExchangedHandlerGetsTheTextOnTheFailingThread)
{
    auto handler = std::make_shared<RecordingHandler>();
    HandledThread thread(handler);
    thread.runTwice();
    EXPECT_EQ(handler->texts, (QStringList{QStringLiteral("run 1"), QStringLiteral("run 2")}));
    EXPECT_EQ(handler->threadId, thread.lastThread.load());
    // A handler passed to the constructor takes the place of the report, which therefore stays
    // empty.
    EXPECT_EQ(RTE::ThreadExceptionReport::Dump(), "Main thread: \n");
}

// A simple thread whose body the test hands in.
class TestSimpleThread : public RTE::SimpleThread
{
public:
    TestSimpleThread(const RTE::I_ActivityControl& control, std::function<void(TestSimpleThread&)> body)
        : SimpleThread(control), m_body(std::move(body))
    {
    }
    ~TestSimpleThread() override { join(); }

    using SimpleThread::isStopped;
    using SimpleThread::join;
    using SimpleThread::start;
    using SimpleThread::stop;

    // Counts the calls of the exception hook, which comes for a later failure too, although that
    // exception is not kept.
    std::atomic<int> hooks{0};

private:
    void threadFunction() override { m_body(*this); }
    void onExceptionOccured() override { ++hooks; }

    std::function<void(TestSimpleThread&)> m_body;
};

TEST(SimpleThread, KeepsTheFirstExceptionInTheKeptForm)
{
    RTE::ActivityControl control;
    std::atomic<int> runs{0};
    TestSimpleThread thread(control, [&](TestSimpleThread&) {
        if (++runs == 1)
            RTE_THROW(RTE::FileReadError, QStringLiteral("a.im7"));
        throw std::runtime_error("later");
    });
    EXPECT_FALSE(thread.exceptionOccured());
    // With nothing kept, rethrow() must simply return; an exception here would fail the test.
    thread.rethrow();

    thread.start();
    thread.join();
    thread.start();
    thread.join();
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(thread.hooks.load(), 2);
    EXPECT_TRUE(thread.exceptionOccured());
    try
    {
        // The kept form is the base class: FileReadError must arrive as RTE::Exception with its
        // message intact. The handler for the subclass stands first, since the base handler would
        // otherwise catch it and hide the difference.
        thread.rethrow();
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const RTE::FileReadError&)
    {
        ADD_FAILURE() << "the subclass came through";
    }
    catch (const RTE::Exception& e)
    {
        EXPECT_EQ(e.message(), RTE::FileReadError(QStringLiteral("a.im7")).message());
    }
}

TEST(SimpleThread, StartWhileJoinableDoesNothingAndStopIsPolled)
{
    RTE::ActivityControl control;
    std::atomic<int> runs{0};
    TestSimpleThread thread(control, [&](TestSimpleThread& self) {
        ++runs;
        // Holds the run open until stop() is seen. The bound in eventually() ends the body even if
        // that does not happen, so the join cannot hang.
        eventually([&] { return self.isStopped(); });
    });
    thread.start();
    thread.start();
    EXPECT_FALSE(thread.isStopped());
    thread.stop();
    thread.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(thread.exceptionOccured());

    // Stopping and canceling are separate: the earlier stop() leaves isCanceled() false, while
    // canceling the control shows at once, even after the thread has been joined.
    EXPECT_FALSE(thread.isCanceled());
    control.cancel();
    EXPECT_TRUE(thread.isCanceled());
}

} // namespace

} // namespace thread_test_file
