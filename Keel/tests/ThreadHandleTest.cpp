/*
 * Tests thread counts, processor affinity, thread names and priorities by setting them through the
 * library and reading them back from the library or the Linux kernel. Linux keeps affinity and
 * nice values per thread, so tests of process-wide settings hold a second thread alive and check
 * that it changed too. Settings that would outlast a test are restored by the fixture, or made on
 * a short-lived thread or in a child process.
 */
#include "Keel/OperatingSystem/SystemInfo.h"
#include "Keel/OperatingSystem/ThreadHandle.h"

#include "QStringPrinter.h"
#include "ThreadTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace thread_handle_test_file {

namespace {

using namespace ThreadTest;

TEST(ThreadCounts, TheSystemGrantsOneThread)
{
    RTE::setMaxThreadCount(8);
    // Neither a configured maximum of 8 or 0, nor a request for 4 or -3, moves the answer away
    // from one.
    EXPECT_EQ(RTE::getMaxThreadCount(4, false), 1);
    EXPECT_EQ(RTE::getMaxThreadCount(true), 1);
    EXPECT_EQ(RTE::getMaxThreadCount(-3, true), 1);
    RTE::setMaxThreadCount(0);
    EXPECT_EQ(RTE::getMaxThreadCount(4, false), 1);
    RTE::setMaxThreadCount(1);
    EXPECT_EQ(RTE::getProcessorCount(), static_cast<int>(RTE::C_SystemInfo::GetInstance().GetProcessorNumber()));
    EXPECT_GE(RTE::getProcessorCount(), 1);
}

// The processors that one thread may run on, 0 to 63.
std::uint64_t threadMask(long long threadId)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(static_cast<pid_t>(threadId), sizeof(set), &set) != 0)
        return 0;
    // Folds the set into one number so that two threads compare with a single check: processors 0
    // and 1 give 3. A failed query gives 0.
    std::uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
    {
        if (CPU_ISSET(cpu, &set))
            mask |= std::uint64_t{1} << cpu;
    }
    return mask;
}

// Keeps a second thread alive during an affinity test and restores the process's affinity.
class ProcessAffinity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(sched_getaffinity(0, sizeof(m_saved), &m_saved), 0);
        // The expected texts name processors 0 and 1, so the tests mean nothing without both.
        // TearDown still runs after the skip, which is why it checks whether the helper was
        // started.
        if (!CPU_ISSET(0, &m_saved) || !CPU_ISSET(1, &m_saved))
            GTEST_SKIP() << "processors 0 and 1 are not both available";
        m_helper = std::thread([this] {
            m_helperId = RTE::ThreadHandle::GetThreadId();
            // The wait is bounded, so the helper ends even if the release does not come.
            m_release.get_future().wait_for(patience);
        });
        // Zero stands for "not yet known"; the tests need the identifier to look up the helper's
        // mask.
        ASSERT_TRUE(eventually([this] { return m_helperId.load() != 0; }));
    }

    void TearDown() override
    {
        if (m_helper.joinable())
        {
            m_release.set_value();
            m_helper.join();
        }
        // A call for one thread leaves the others as they are, so each listed thread gets the
        // saved set back.
        for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            sched_setaffinity(static_cast<pid_t>(task.toInt()), sizeof(m_saved), &m_saved);
    }

    cpu_set_t m_saved;
    std::thread m_helper;
    std::atomic<long long> m_helperId{0};
    std::promise<void> m_release;
};

struct AffinityCase
{
    int first;
    int count;
    int group;
    const char* dump;
};

TEST_F(ProcessAffinity, CoreRunsApplyToEveryThread)
{
    const AffinityCase cases[] = {
        {0, 2, -1, "cpu affinity: 0,1 / group affinity: 0"},
        {1, 1, 0, "cpu affinity: 1 / group affinity: 0"},
        // Positions wrap modulo 64; processors that do not exist are left out by the system.
        {62, 4, -1, "cpu affinity: 0,1 / group affinity: 0"},
    };
    for (const AffinityCase& c : cases)
    {
        SCOPED_TRACE(c.dump);
        ASSERT_TRUE(RTE::ThreadHandle::SetProcessCoreAffinity(c.first, c.count, c.group));
        // The run of four from 62 covers 62, 63, 0 and 1. Where processor 62 exists, the text
        // would name more than 0 and 1, so only success is checked there.
        if (c.first == 62 && RTE::C_SystemInfo::GetInstance().GetProcessorNumber() > 62)
            continue;
        EXPECT_EQ(RTE::ThreadHandle::dumpCoreAndProcessAffinity(), c.dump);
        // The helper was running before the call, so equal masks show that existing threads are
        // changed as well.
        EXPECT_EQ(threadMask(m_helperId.load()), threadMask(RTE::ThreadHandle::GetThreadId()));
    }
}

TEST_F(ProcessAffinity, RefusedRunsChangeNothing)
{
    ASSERT_TRUE(RTE::ThreadHandle::SetProcessCoreAffinity(0, 2, -1));
    const QString before = RTE::ThreadHandle::dumpCoreAndProcessAffinity();
    // Refused are a count of zero, a negative count, and any group here other than 0 or, for core
    // runs, -1. Group 0 is accepted and leaves the processors as they were.
    EXPECT_FALSE(RTE::ThreadHandle::SetProcessCoreAffinity(0, 0, -1));
    EXPECT_FALSE(RTE::ThreadHandle::SetProcessCoreAffinity(5, -2, -1));
    EXPECT_FALSE(RTE::ThreadHandle::SetProcessCoreAffinity(1, 1, 1));
    EXPECT_FALSE(RTE::ThreadHandle::SetProcessGroupAffinity(-1));
    EXPECT_TRUE(RTE::ThreadHandle::SetProcessGroupAffinity(0));
    EXPECT_EQ(RTE::ThreadHandle::dumpCoreAndProcessAffinity(), before);
}

TEST(ThreadHandle, ThreadNamesAreCutToFifteenBytesOnCharacterBoundaries)
{
    // The last letter takes two bytes in UTF-8. After 14 letters it would end at byte 16 and is
    // dropped whole; after 13 it ends at byte 15 and stays.
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("FolderSizeCalculatorThread"), "FolderSizeCalcu"},
        {QStringLiteral("Sampler"), "Sampler"},
        {QStringLiteral("abcdefghijklmn\u00e4"), "abcdefghijklmn"},
        {QStringLiteral("abcdefghijklm\u00e4"), "abcdefghijklm\xc3\xa4"},
    };
    for (const auto& [name, expected] : cases)
    {
        char given[64] = {};
        // A thread of its own takes each name, so the test thread keeps its own. The copy in the
        // capture is needed because C++17 lambdas cannot capture structured bindings.
        std::thread([&, name = name] {
            RTE::ThreadHandle::SetThreadName(name);
            pthread_getname_np(pthread_self(), given, sizeof(given));
        }).join();
        EXPECT_EQ(QByteArray(given), expected) << name.toStdString();
    }
}

TEST(ThreadHandle, PriorityIsTheNiceValueOfTheThreadBehindTheHandle)
{
    int before = 0;
    int after = 0;
    bool set = false;
    // Without privileges a raised nice value cannot be lowered again, so a thread that ends right
    // away takes it. The target is capped at 19, the highest value: 0 becomes 2, and 18 becomes
    // 19.
    std::thread([&] {
        const id_t self = static_cast<id_t>(RTE::ThreadHandle::GetThreadId());
        before = getpriority(PRIO_PROCESS, self);
        set = RTE::ThreadHandle::SetPriority(std::min(before + 2, 19), RTE::ThreadHandle::GetThreadHandle());
        after = getpriority(PRIO_PROCESS, self);
    }).join();
    EXPECT_TRUE(set);
    EXPECT_EQ(after, std::min(before + 2, 19));
    EXPECT_FALSE(RTE::ThreadHandle::SetPriority(0, nullptr));
    EXPECT_EQ(RTE::ThreadHandle::GetProcessHandle(),
              reinterpret_cast<void*>(static_cast<std::intptr_t>(RTE::ThreadHandle::GetProcessId())));
}

TEST(ThreadHandleDeathTest, PriorityClassAppliesToEveryThreadOfTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole process changes its priority, so this happens in a child that reports through its
    // exit code. The helper is released only after both nice values are read, because a finished
    // thread has none to read.
    EXPECT_EXIT(
        {
            std::promise<void> release;
            std::atomic<long long> helper{0};
            std::thread other([&] {
                helper = RTE::ThreadHandle::GetThreadId();
                release.get_future().wait_for(patience);
            });
            eventually([&] { return helper.load() != 0; });
            const int target = std::min(getpriority(PRIO_PROCESS, 0) + 3, 19);
            const bool set = RTE::ThreadHandle::SetAppPriorityClass(target);
            const bool both = getpriority(PRIO_PROCESS, 0) == target
                              && getpriority(PRIO_PROCESS, static_cast<id_t>(helper.load())) == target;
            release.set_value();
            other.join();
            _exit(set && both ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace thread_handle_test_file
