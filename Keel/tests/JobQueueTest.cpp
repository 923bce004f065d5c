/*
 * Drives a job queue with real worker threads and checks order, blocking, cancellation, exceptions
 * and shutdown. A queue is built from a capacity, a number of workers, an activity control and a
 * thread name; cancelling the queue cancels the control as well. The tests steer timing with a
 * gate that holds a worker inside a job, and with a producer's thread id, which tells when that
 * producer sleeps in Enqueue. Results are read after WaitUntilFinished. The control is declared
 * before the queue, so it outlives the workers that ask it.
 */
#include "Keel/ActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/JobQueue.h"
#include "Keel/OperatingSystem/ThreadHandle.h"

#include "QStringPrinter.h"
#include "ThreadTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace job_queue_test_file {

namespace {

using namespace ThreadTest;

// A job blocks on the gate until the test opens it (or the bound passes).
class Gate
{
public:
    // May be called once per gate: a second set_value on the same promise throws
    // std::future_error.
    void open() { m_promise.set_value(); }
    // The result of wait_for is ignored, so a gate that nobody opens delays the job but can't hang
    // the test run. Several threads may pass, before or after the opening.
    void pass() const { m_future.wait_for(patience); }

private:
    std::promise<void> m_promise;
    // Must stay below m_promise: members are initialised in the order of declaration, and this one
    // takes its future from the promise.
    std::shared_future<void> m_future = m_promise.get_future().share();
};

// The threads of this process that bear the name.
int threadsNamed(const QByteArray& name)
{
    // Linux keeps at most 15 characters of a thread name in comm, so a longer name would never
    // match; "JobQueueProbe" has 13. The file ends in a newline, hence the trimming.
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // A thread can end between the listing and this open. Its file is gone then, the open
        // fails and the thread isn't counted.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

// Passes 0 for capacity and workers and shows that both act as 1: job A occupies the single
// worker, B fills the list, and the producer of C has to sleep until A is through.
TEST(JobQueue, ZeroCapacityAndWorkersMeanOneOfEach)
{
    RTE::ActivityControl control;
    RTE::JobQueue queue(0, 0, control, QStringLiteral("JobQueueProbe"));
    Gate gate;
    std::promise<void> firstStarted;
    std::mutex orderMutex;
    std::vector<char> order;
    // The jobs run on the worker while the test thread owns the vector, so each entry is made
    // under the lock.
    const auto record = [&](char name) {
        std::lock_guard lock(orderMutex);
        order.push_back(name);
    };

    queue.Enqueue([&] {
        record('A');
        firstStarted.set_value();
        gate.pass();
    });
    // From here on A has left the list and holds the worker, so B will stay in the list instead of
    // being taken at once.
    ASSERT_EQ(firstStarted.get_future().wait_for(patience), std::future_status::ready);
    EXPECT_EQ(threadsNamed("JobQueueProbe"), 1);

    // The worker is busy: B fills the list of one, and C must wait for room.
    queue.Enqueue([&] { record('B'); });
    // Zero stands for "not started yet"; the thread stores its id just before it calls Enqueue.
    std::atomic<long long> producer{0};
    std::atomic<bool> thirdReturned{false};
    std::thread third([&] {
        producer = RTE::ThreadHandle::GetThreadId();
        queue.Enqueue([&] { record('C'); });
        thirdReturned = true;
    });
    ASSERT_TRUE(eventually([&] { return producer.load() != 0; }));
    // The id alone shows that the thread runs. Seeing it blocked is what makes the false flag on
    // the next line mean a waiting Enqueue and not a late thread.
    EXPECT_TRUE(waitUntilBlocked(producer.load()));
    EXPECT_FALSE(thirdReturned.load());

    // A ends, the worker takes B, and that frees the one place C waits for.
    gate.open();
    third.join();
    EXPECT_TRUE(thirdReturned.load());
    // Comes after the join, when C is surely queued; a wait before it could finish without C.
    queue.WaitUntilFinished();
    EXPECT_EQ(order, (std::vector<char>{'A', 'B', 'C'}));
    EXPECT_FALSE(queue.ExceptionOccured());
    // With nothing kept, Rethrow simply returns; an exception here would fail the test.
    queue.Rethrow();
}

// One way for a job to fail. The name becomes the suffix of the test name, so it must be unique
// and made of letters, digits or underscores.
struct ThrowingJob
{
    const char* name;
    std::function<void()> job;
    // Checks what Rethrow throws.
    std::function<void(RTE::JobQueue&)> check;
};

// GoogleTest finds this overload by the argument's namespace and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const ThrowingJob& c, std::ostream* os)
{
    *os << c.name;
}

class JobsThatThrow : public ::testing::TestWithParam<ThrowingJob>
{
};

// A job that throws cancels the queue: the control reports it, the job queued behind it is
// dropped, and the exception waits for Rethrow. One worker keeps the three jobs in sequence.
TEST_P(JobsThatThrow, CancelTheQueueAndAreRethrownInTheKeptForm)
{
    RTE::ActivityControl control;
    RTE::JobQueue queue(4, 1, control, QString());
    Gate gate;
    std::atomic<bool> laterRan{false};
    // Holds the worker until the other two jobs are queued. Without it the throwing job could
    // cancel the queue first, and the last one would be refused on entry instead of dropped from
    // the list.
    queue.Enqueue([&] { gate.pass(); });
    queue.Enqueue(GetParam().job);
    queue.Enqueue([&] { laterRan = true; });
    gate.open();
    queue.WaitUntilFinished();

    EXPECT_TRUE(queue.ExceptionOccured());
    EXPECT_TRUE(control.isCanceled());
    EXPECT_FALSE(laterRan.load());
    GetParam().check(queue);
    // The exception stays kept.
    EXPECT_TRUE(queue.ExceptionOccured());
}

// Must stay directly above ThrowReadError, and that function on one line, since the expected
// source line is computed as the line after this one.
constexpr unsigned int throwLine = __LINE__ + 1;
void ThrowReadError() { RTE_THROW(RTE::FileReadError, QStringLiteral("/data/B00001.im7")); }

// Each case fixes the form in which an exception comes back: a library exception as plain
// RTE::Exception with its message and source position, a standard one as std::exception with its
// text, anything else, here an int, unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobsThatThrow,
    ::testing::Values(
        ThrowingJob{"libraryException", &ThrowReadError,
                    [](RTE::JobQueue& queue) {
                        try
                        {
                            queue.Rethrow();
                            ADD_FAILURE() << "nothing thrown";
                        }
                        catch (const RTE::FileReadError&)
                        {
                            // This handler has to precede the one for the base class, which would
                            // also catch the subclass and hide the difference.
                            ADD_FAILURE() << "the subclass came through";
                        }
                        catch (const RTE::Exception& e)
                        {
                            EXPECT_EQ(e.message(), RTE::FileReadError(QStringLiteral("/data/B00001.im7")).message());
                            // Compares the end only, because the recorded file name may carry a
                            // folder in front.
                            EXPECT_TRUE(e.sourceFile().endsWith(QStringLiteral("JobQueueTest.cpp")))
                                << e.sourceFile().toStdString();
                            EXPECT_EQ(e.sourceLine(), throwLine);
                        }
                    }},
        ThrowingJob{"standardException", [] { throw std::runtime_error("disk full"); },
                    [](RTE::JobQueue& queue) {
                        try
                        {
                            queue.Rethrow();
                            ADD_FAILURE() << "nothing thrown";
                        }
                        catch (const std::runtime_error&)
                        {
                            ADD_FAILURE() << "the subclass came through";
                        }
                        catch (const std::exception& e)
                        {
                            EXPECT_STREQ(e.what(), "disk full");
                        }
                    }},
        ThrowingJob{"integer", [] { throw 42; },
                    [](RTE::JobQueue& queue) {
                        try
                        {
                            queue.Rethrow();
                            ADD_FAILURE() << "nothing thrown";
                        }
                        catch (int value)
                        {
                            EXPECT_EQ(value, 42);
                        }
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs two workers, since both jobs must be running together: the first waits for the second to
// start, and the second waits for the first one's exception to be kept.
TEST(JobQueue, OnlyTheFirstExceptionIsKept)
{
    RTE::ActivityControl control;
    RTE::JobQueue queue(4, 2, control, QString());
    Gate secondMayStart;
    queue.Enqueue([&] {
        secondMayStart.pass();
        throw std::runtime_error("first");
    });
    queue.Enqueue([&] {
        // Opened from inside the second job, so that it is already running when the first throws.
        // Were it still in the list, the cancellation would drop it and no second exception would
        // arise.
        secondMayStart.open();
        // Throws only once the first one is kept.
        eventually([&] { return queue.ExceptionOccured(); });
        throw std::runtime_error("second");
    });
    queue.WaitUntilFinished();
    try
    {
        queue.Rethrow();
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ(e.what(), "first");
    }
}

// Cancels before anything is queued. Enqueue then returns without storing the job, and the
// cancellation by itself doesn't count as an exception.
TEST(JobQueue, CanceledQueueDropsNewJobs)
{
    RTE::ActivityControl control;
    RTE::JobQueue queue(1, 1, control, QString());
    queue.Cancel();
    EXPECT_TRUE(control.isCanceled());
    std::atomic<bool> ran{false};
    // Would block for ever on a full list if it were queued.
    queue.Enqueue([&] { ran = true; });
    queue.Enqueue([&] { ran = true; });
    queue.WaitUntilFinished();
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(queue.ExceptionOccured());
}

// The jobs add 1 and 10, so the sum tells which of them ran: 10 means the blocked one alone, 11
// would mean that Clear dropped nothing.
TEST(JobQueue, ClearDropsQueuedJobsAndFreesABlockedProducer)
{
    RTE::ActivityControl control;
    RTE::JobQueue queue(1, 1, control, QString());
    Gate gate;
    std::promise<void> started;
    queue.Enqueue([&] {
        started.set_value();
        gate.pass();
    });
    ASSERT_EQ(started.get_future().wait_for(patience), std::future_status::ready);
    std::atomic<int> ran{0};
    queue.Enqueue([&] { ran += 1; });
    std::atomic<long long> producer{0};
    std::thread blocked([&] {
        producer = RTE::ThreadHandle::GetThreadId();
        queue.Enqueue([&] { ran += 10; });
    });
    ASSERT_TRUE(eventually([&] { return producer.load() != 0; }));
    // Clear must meet a producer that really sleeps. If it came earlier, the producer would find
    // room by itself and the sum would be 10 all the same.
    ASSERT_TRUE(waitUntilBlocked(producer.load()));
    queue.Clear();
    // Joined while the gate is still shut: the worker can't have taken a job, so the room came
    // from Clear.
    blocked.join();
    gate.open();
    queue.WaitUntilFinished();
    // The first queued job was cleared; the blocked one got its place.
    EXPECT_EQ(ran.load(), 10);
}

TEST(JobQueue, EmptyJobEndsOneWorkerAndTheOthersGoOn)
{
    RTE::ActivityControl control;
    RTE::JobQueue queue(8, 2, control, QStringLiteral("JobQueueEnds"));
    // An empty function is the signal for the worker that takes it to end; it is not called as a
    // job.
    queue.Enqueue({});
    ASSERT_TRUE(eventually([] { return threadsNamed("JobQueueEnds") == 1; }));
    std::atomic<int> ran{0};
    for (int i = 0; i < 5; ++i)
        queue.Enqueue([&] { ++ran; });
    queue.WaitUntilFinished();
    EXPECT_EQ(ran.load(), 5);
}

// Waits for three named threads before cancelling; otherwise the final count of zero could also
// come from workers that had not started yet.
TEST(JobQueue, DestructionEndsIdleWorkersOfACanceledQueue)
{
    RTE::ActivityControl control;
    {
        RTE::JobQueue queue(4, 3, control, QStringLiteral("JobQueueIdle"));
        ASSERT_TRUE(eventually([] { return threadsNamed("JobQueueIdle") == 3; }));
        queue.Cancel();
    }
    // A joined thread may stay listed for a moment: the kernel wakes the joiner before it lets the thread go.
    EXPECT_TRUE(eventually([] { return threadsNamed("JobQueueIdle") == 0; })) << threadsNamed("JobQueueIdle");
}

// Counts the threads that asked it, so that a test can see which workers ran.
class CountingControl : public RTE::ActivityControl
{
public:
    // Enters the calling thread's id in the first free slot without a lock. A failed exchange
    // writes the slot's content into expected: if that is the own id, the thread is known already,
    // else the next slot is tried. So thread 71 takes slot 0, and thread 72 finds 71 there and
    // takes slot 1. expected must be reset to 0 for each slot. A ninth thread would go unrecorded.
    bool isCanceled() const override
    {
        const long long self = RTE::ThreadHandle::GetThreadId();
        for (auto& slot : m_askers)
        {
            long long expected = 0;
            if (slot.compare_exchange_strong(expected, self) || expected == self)
                break;
        }
        return ActivityControl::isCanceled();
    }

    int askers() const
    {
        int count = 0;
        for (const auto& slot : m_askers)
            count += slot.load() != 0;
        return count;
    }

private:
    // Zero marks a free slot. Mutable because isCanceled is const; atomic because the workers ask
    // at the same time.
    mutable std::atomic<long long> m_askers[8] = {};
};

// Limits the address space so that starting the second of four workers fails, and runs in a child
// process because the limit affects everything in it. The exit code names the outcome: 0 as
// expected, 2 for another system error, 3 if the constructor didn't throw, 4 if no worker had
// asked the control.
TEST(JobQueueDeathTest, WorkersStartedBeforeAFailedStartAreEndedFirst)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers need more address space than the test leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    GTEST_SKIP() << "sanitizers need more address space than the test leaves";
#endif
#endif
    // In this style the child runs the test program afresh instead of just forking, so threads and
    // memory of earlier tests don't enter the measurement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Room for the stack of one more thread, not of two.
            pthread_attr_t attributes;
            std::size_t stack = 0;
            pthread_getattr_default_np(&attributes);
            pthread_attr_getstacksize(&attributes, &stack);
            QFile statm(QStringLiteral("/proc/self/statm"));
            statm.open(QIODevice::ReadOnly);
            const std::uint64_t used = statm.readAll().split(' ').value(0).toULongLong() * sysconf(_SC_PAGESIZE);
            rlimit saved{};
            getrlimit(RLIMIT_AS, &saved);
            rlimit tight = saved;
            tight.rlim_cur = used + stack + stack / 2;
            setrlimit(RLIMIT_AS, &tight);

            CountingControl control;
            int code = 3;
            try
            {
                // With stacks of 8 MiB the limit leaves 12: the first worker takes 8, and the
                // remaining 4 are too little for the next.
                RTE::JobQueue queue(1, 4, control, QString());
            }
            catch (const std::system_error& e)
            {
                // This is the code std::system_error carries when the system lacks the resources
                // for another thread.
                code = e.code() == std::errc::resource_unavailable_try_again ? 0 : 2;
            }
            setrlimit(RLIMIT_AS, &saved);
            // Only workers ask, each before it ends: one of them must have run before the failure.
            if (code == 0 && control.askers() < 1)
                code = 4;
            _exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace job_queue_test_file
