/*
 * Drives a calculator that sums folder sizes in the background and checks what it reports and
 * remembers. The fixture puts Gate::pass in place of the slow pace's pause, so a test can close
 * the gate, wait with holdsOne until a worker is stuck inside a sum, change things and open it
 * again. Results arrive through recorder, which counts calls and keeps sizes under a mutex. With
 * one worker, the report for a folder named later shows that the earlier jobs are done.
 */
#include "Keel/FolderSizeCalculator.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include "FileTestSupport.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <condition_variable>
#include <map>
#include <mutex>

namespace folder_size_calculator_test_file {

namespace {

namespace FS = RTE::FileSystem;
using RTE::FolderSizeCalculator;

// Stands in for the slow pace's pause: passes at once while open; while closed, holds the
// summing worker (within the test's patience) until it is opened.
struct Gate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
    int waiting = 0;

    static Gate& instance()
    {
        static Gate gate;
        return gate;
    }

    static void pass(std::chrono::milliseconds)
    {
        Gate& gate = instance();
        std::unique_lock lock(gate.mutex);
        ++gate.waiting;
        // With the gate open the condition holds at once and the mutex is not released, so nobody
        // sees this pass in waiting. The time limit keeps a test that leaves early with the gate
        // closed from hanging.
        gate.opened.wait_for(lock, ThreadTest::patience, [&] { return gate.open; });
        --gate.waiting;
    }

    void set(bool isOpen)
    {
        {
            // Changed under the mutex, so that a worker cannot miss it between testing open and
            // going to sleep.
            std::lock_guard lock(mutex);
            open = isOpen;
        }
        opened.notify_all();
    }

    bool holdsOne()
    {
        return ThreadTest::eventually([this] {
            std::lock_guard lock(mutex);
            return waiting > 0;
        });
    }
};

class FolderSizeCalculatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        previousPause = FS::Private::SetDirSizePause(&Gate::pass);
        Gate::instance().set(true);
        for (const char* name : {"a", "b", "c"}) {
            QDir().mkpath(folder(name));
            // The letter gives the length: a has 1 * 10 = 10 bytes, b 20 and c 30.
            FileTest::write(folder(name) + "/data", QByteArray(int(name[0] - 'a' + 1) * 10, 'x'));
        }
    }

    void TearDown() override
    {
        Gate::instance().set(true);
        FS::Private::SetDirSizePause(previousPause);
    }

    QString folder(const char* name) const { return scratch.filePath(QString::fromLatin1(name)); }

    FolderSizeCalculator::Callback recorder()
    {
        return [this](const QString& path, std::int64_t size) {
            std::lock_guard lock(mutex);
            ++calls[path];
            sizes[path] = size;
        };
    }

    int callsFor(const QString& path)
    {
        std::lock_guard lock(mutex);
        return calls[path];
    }

    bool reported(const QString& path)
    {
        return ThreadTest::eventually([&] { return callsFor(path) > 0; });
    }

    QTemporaryDir scratch;
    FS::Private::PauseFunction previousPause = nullptr;
    std::mutex mutex;
    std::map<QString, int> calls;
    std::map<QString, std::int64_t> sizes;
};

TEST_F(FolderSizeCalculatorTest, ReportsTheSizeOfANamedFolder)
{
    FolderSizeCalculator calculator(recorder(), 2);
    EXPECT_EQ(calculator.getSize(folder("b")), -1);
    calculator.update(folder("b"));
    ASSERT_TRUE(reported(folder("b")));
    // The size must be known as soon as the callback has been seen, so it has to be stored before
    // the callback runs.
    EXPECT_EQ(calculator.getSize(folder("b")), 20);
    std::lock_guard lock(mutex);
    EXPECT_EQ(sizes[folder("b")], 20);
}

TEST_F(FolderSizeCalculatorTest, AFolderNamedTwiceBeforeItsJobRunsIsSummedOnce)
{
    FolderSizeCalculator calculator(recorder(), 0);
    Gate::instance().set(false);
    calculator.update(folder("a"));
    // The only worker is now held inside a, so both requests for b have to wait and b still has no
    // size.
    ASSERT_TRUE(Gate::instance().holdsOne());
    calculator.update(folder("b"));
    calculator.update(folder("b"));
    EXPECT_EQ(calculator.getSize(folder("b")), -1);
    Gate::instance().set(true);
    // One worker takes the jobs in order: once c is reported, every job for b has run.
    calculator.update(folder("c"));
    ASSERT_TRUE(reported(folder("c")));
    EXPECT_EQ(callsFor(folder("a")), 1);
    EXPECT_EQ(callsFor(folder("b")), 1);
    // A known size is worked out again on request.
    calculator.update(folder("b"));
    EXPECT_TRUE(ThreadTest::eventually([&] { return callsFor(folder("b")) == 2; }));
}

TEST_F(FolderSizeCalculatorTest, AFolderRemovedWhileSummedKeepsItsOldSize)
{
    FolderSizeCalculator calculator(recorder(), 1);
    calculator.setSize(folder("a"), 5);
    Gate::instance().set(false);
    calculator.update(folder("a"));
    ASSERT_TRUE(Gate::instance().holdsOne());
    calculator.remove(folder("a"));
    EXPECT_TRUE(calculator.isRemoved(folder("a")));
    Gate::instance().set(true);
    calculator.update(folder("c"));
    ASSERT_TRUE(reported(folder("c")));
    EXPECT_EQ(callsFor(folder("a")), 0);
    // The folder holds 10 bytes, so the 5 set earlier shows that the sum under way at remove was
    // dropped. The report for c proves that the job for a is over, which makes the 0 calls final.
    EXPECT_EQ(calculator.getSize(folder("a")), 5);
    EXPECT_FALSE(calculator.isRemoved(folder("never named")));
}

TEST_F(FolderSizeCalculatorTest, WhileDisabledFoldersWaitForEnabling)
{
    FolderSizeCalculator calculator(recorder(), 1);
    calculator.enable(false);
    calculator.update(folder("a"));
    // No further update follows, so the request made while disabled must have been kept.
    calculator.enable(true);
    ASSERT_TRUE(reported(folder("a")));
    EXPECT_EQ(calculator.getSize(folder("a")), 10);
}

TEST_F(FolderSizeCalculatorTest, AfterStopNoSizeAndNoCallbackFollow)
{
    {
        FolderSizeCalculator calculator(recorder(), 1);
        Gate::instance().set(false);
        calculator.update(folder("a"));
        ASSERT_TRUE(Gate::instance().holdsOne());
        calculator.stop();
        // Opened before the block ends, as the destructor has to end a worker that is still held
        // at the gate.
        Gate::instance().set(true);
        calculator.update(folder("b"));
        EXPECT_TRUE(calculator.isRemoved(folder("a")));
        // The folder a was known when stop came and counts as removed; b, named afterwards, is not
        // taken in.
        EXPECT_FALSE(calculator.isRemoved(folder("b")));
        // Destroying the calculator ends its workers: whatever was to come has come.
    }
    EXPECT_EQ(callsFor(folder("a")), 0);
    EXPECT_EQ(callsFor(folder("b")), 0);
}

TEST_F(FolderSizeCalculatorTest, SizesSetFromOutsideAreKnown)
{
    FolderSizeCalculator calculator(recorder(), 1);
    calculator.remove(folder("x"));
    EXPECT_EQ(calculator.getSize(folder("x")), -1);
    // No folder x exists on disk, so 42 can come only from setSize, which also lifts the earlier
    // removal.
    calculator.setSize(folder("x"), 42);
    EXPECT_EQ(calculator.getSize(folder("x")), 42);
    EXPECT_FALSE(calculator.isRemoved(folder("x")));
}

} // namespace

} // namespace folder_size_calculator_test_file
