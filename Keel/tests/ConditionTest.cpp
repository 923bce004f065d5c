#include "Keel/Condition.h"
#include "Keel/OperatingSystem/ThreadHandle.h"

#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace condition_test_file {

namespace {

using namespace ThreadTest;
using Clock = std::chrono::steady_clock;

// A thread that waits on the condition and tells when it has passed.
class Waiter
{
public:
    explicit Waiter(RTE::Condition& condition)
        : m_condition(condition), m_thread([this, &condition] {
              m_id = RTE::ThreadHandle::GetThreadId();
              condition.Wait();
              m_passed = true;
          })
    {
    }
    // Releases the thread whatever the test found, so that joining it cannot hang.
    ~Waiter()
    {
        m_condition.Broadcast();
        m_thread.join();
    }

    bool blocked() const { return eventually([this] { return m_id.load() != 0; }) && waitUntilBlocked(m_id.load()); }
    bool passed() const { return m_passed.load(); }

private:
    RTE::Condition& m_condition;
    std::atomic<long long> m_id{0};
    std::atomic<bool> m_passed{false};
    std::thread m_thread;
};

TEST(Condition, TimedWaitOfZeroOnlyLooks)
{
    RTE::Condition condition;
    const auto start = Clock::now();
    EXPECT_FALSE(condition.TimedWait(0));
    EXPECT_FALSE(condition.TimedWait(-5));
    EXPECT_LT(Clock::now() - start, 5s);
    condition.Signal();
    EXPECT_TRUE(condition.TimedWait(0));
    EXPECT_TRUE(condition.IsSignaled());
    condition.Reset();
    EXPECT_FALSE(condition.IsSignaled());
}

TEST(Condition, TimedWaitEndsFalseAfterItsTime)
{
    RTE::Condition condition;
    const auto start = Clock::now();
    EXPECT_FALSE(condition.TimedWait(50));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 50ms);
    EXPECT_LT(waited, 10s);
}

TEST(Condition, TimedWaitSeesASignalWithinItsTime)
{
    // A loaded machine may deliver the signal too late; only runs where it came in time count.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        RTE::Condition condition;
        std::atomic<long long> waiterId{0};
        std::atomic<Clock::time_point> signalled{};
        std::thread signaller([&] {
            eventually([&] { return waiterId.load() != 0; });
            waitUntilBlocked(waiterId.load());
            std::this_thread::sleep_for(10ms);
            signalled = Clock::now();
            condition.Signal();
        });
        waiterId = RTE::ThreadHandle::GetThreadId();
        const auto start = Clock::now();
        const bool result = condition.TimedWait(50);
        signaller.join();
        if (signalled.load() - start < 40ms)
        {
            EXPECT_TRUE(result);
            return;
        }
    }
    GTEST_SKIP() << "the machine was too busy to signal within the time";
}

TEST(Condition, SignalReleasesOneWaiterAndBroadcastAll)
{
    RTE::Condition condition;
    {
        Waiter first(condition);
        Waiter second(condition);
        ASSERT_TRUE(first.blocked());
        ASSERT_TRUE(second.blocked());
        // Let both settle into the wait proper.
        std::this_thread::sleep_for(50ms);

        condition.Signal();
        ASSERT_TRUE(eventually([&] { return first.passed() || second.passed(); }));
        std::this_thread::sleep_for(100ms);
        EXPECT_NE(first.passed(), second.passed());

        condition.Broadcast();
        EXPECT_TRUE(eventually([&] { return first.passed() && second.passed(); }));
    }
    {
        condition.Reset();
        Waiter first(condition);
        Waiter second(condition);
        ASSERT_TRUE(first.blocked());
        ASSERT_TRUE(second.blocked());
        condition.Broadcast();
        EXPECT_TRUE(eventually([&] { return first.passed() && second.passed(); }));
    }
    // Still set: a new wait passes at once.
    Waiter late(condition);
    EXPECT_TRUE(eventually([&] { return late.passed(); }));
}

} // namespace

} // namespace condition_test_file
