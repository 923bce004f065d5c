/*
 * Checks what the system information singleton reports on a running Linux system: clock, memory,
 * processor speed, idle time, processes, command runs and load. Text parsing is tested with fixed
 * samples, while the process tests start real children and compare their paths, output and states.
 * The load tests share one background sampler thread behind the singleton, so they stop it before
 * they measure and again at the end. Waits that must happen are checked with lower time bounds,
 * calls that must not block with upper ones.
 */
#include "Keel/OperatingSystem/SystemInfo.h"
#include "Keel/OperatingSystem/ThreadHandle.h"

#include "QStringPrinter.h"
#include "ThreadTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace system_info_test_file {

namespace {

using namespace ThreadTest;
using Clock = std::chrono::steady_clock;

RTE::C_SystemInfo& info()
{
    return RTE::C_SystemInfo::GetInstance();
}

TEST(SystemInfo, CounterRunsInNanoseconds)
{
    ASSERT_TRUE(info().IsHighResTimeAvail());
    EXPECT_EQ(info().GetHighResSystemFrequency(), 1e9);
    const double before = info().GetHighResSystemMicroSec();
    const std::uint64_t counts = info().GetHighResSystemCounter64();
    std::this_thread::sleep_for(20ms);
    // The sleep lasts at least 20 ms, which is 20000000 counts of a nanosecond or 20000
    // microseconds. Only lower bounds are checked, since a busy machine may sleep longer.
    EXPECT_GE(info().GetHighResSystemCounter64() - counts, 20000000u);
    EXPECT_GE(info().GetHighResSystemMicroSec() - before, 20000.0);
    EXPECT_GE(info().GetHighResSystemCounter(), static_cast<double>(counts));
}

TEST(SystemInfo, MemoryFiguresAreConsistent)
{
    const std::uint64_t total = info().GetMemoryTotal();
    EXPECT_GT(total, 0u);
    EXPECT_LE(info().GetMemoryAvail(), total);
    EXPECT_LE(info().GetMemoryUsage(), 100u);
    EXPECT_GT(info().GetMemoryProcess(), 0u);
    EXPECT_LT(info().GetMemoryProcess(), total);
}

TEST(SystemInfo, AvailableMemoryIsBoundByTheAddressSpaceLeft)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
    // The first field of statm is the size of the address space in pages, so it is multiplied by
    // the page size to get bytes, the unit of RLIMIT_AS.
    const std::uint64_t used = statm.readAll().split(' ').value(0).toULongLong() * sysconf(_SC_PAGESIZE);
    constexpr std::uint64_t room = std::uint64_t{256} << 20;
    rlimit tight = saved;
    // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
    // limit, which makes the restore below possible.
    tight.rlim_cur = used + room;
    if (saved.rlim_max != RLIM_INFINITY && tight.rlim_cur > saved.rlim_max)
        GTEST_SKIP() << "the hard limit leaves no room";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const std::uint64_t available = info().GetMemoryAvail();
    // The limit is lifted before any expectation runs, so that neither a failure message nor a
    // later test has to allocate under it.
    setrlimit(RLIMIT_AS, &saved);
    // The heap may give pages back between the two readings of the process's size.
    constexpr std::uint64_t givenBack = std::uint64_t{1} << 20;
    // The shift turns bytes into KiB, the unit of the reported figure: 256 MiB of room plus 1 MiB
    // of tolerance gives an upper bound of 263168.
    EXPECT_LE(available, (room + givenBack) >> 10);
    EXPECT_GT(available, 0u);
}

TEST(SystemInfo, ProcessorSpeedComesFromCpufreqElseFromCpuinfo)
{
    const QByteArray cpuinfo = "processor\t: 0\nmodel name\t: Example\ncpu MHz\t\t: 2199.998\ncache size\t: 512 KB\n";
    struct Case
    {
        QByteArray cpufreq;
        QByteArray cpuinfo;
        unsigned int mHz;
    };
    // The cpufreq text is in kHz and wins when it holds a number; otherwise the "cpu MHz" line
    // counts. Both round to the nearest MHz: 2899999 kHz gives 2900 and 2199.998 MHz gives 2200.
    // With no usable number in either text the result is 0.
    const Case cases[] = {
        {"3600000\n", cpuinfo, 3600},
        {"2899999\n", QByteArray(), 2900},
        {QByteArray(), cpuinfo, 2200},
        {"garbage", cpuinfo, 2200},
        {QByteArray(), "processor\t: 0\nBogoMIPS\t: 50.00\n", 0},
        {QByteArray(), "cpu MHz\t\t: unknown\n", 0},
        {QByteArray(), QByteArray(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RTE::Private::processorSpeedFromTexts(c.cpufreq, c.cpuinfo), c.mHz) << c.cpufreq.constData() << "|" << c.cpuinfo.constData();
}

TEST(SystemInfo, IdleTimeIsIdlePlusIoWaitOfAllProcessors)
{
    struct Case
    {
        QByteArray stat;
        bool ok;
        std::uint64_t ticks;
    };
    // Idle is the fourth number after "cpu" and I/O wait the fifth: 3699 + 23 = 3722. A missing
    // fifth number counts as zero, a missing fourth fails, and a "cpu0" line does not stand in for
    // the line of totals.
    const Case cases[] = {
        {"cpu  4705 356 584 3699 23 0 0 0 0 0\ncpu0 1393 32 253 1811 20 0 0 0 0 0\n", true, 3722},
        {"cpu 1 2 3 400\n", true, 400},
        {"cpu0 1 2 3 400 5\n", false, 0},
        {"cpu 1 2 3\n", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        std::uint64_t ticks = 0;
        EXPECT_EQ(RTE::Private::idleTicksFromStat(c.stat, ticks), c.ok) << c.stat.constData();
        if (c.ok)
        {
            EXPECT_EQ(ticks, c.ticks) << c.stat.constData();
        }
    }
}

TEST(SystemInfo, DomainNameComesFromTheEnvironment)
{
    // A null result means the variable was not set, while one set to nothing gives an empty but
    // non-null array. The isNull check below therefore puts back just what was there.
    const QByteArray saved = qgetenv("USERDOMAIN");
    qputenv("USERDOMAIN", "LAB");
    EXPECT_EQ(info().GetDomainName(), "LAB");
    qunsetenv("USERDOMAIN");
    EXPECT_EQ(info().GetDomainName(), QString());
    if (!saved.isNull())
        qputenv("USERDOMAIN", saved);
}

TEST(SystemInfo, ExecutableFilesOfProcesses)
{
    EXPECT_EQ(info().GetExecutableFile(getpid()), QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    // Identifiers that lead to no executable give an empty string, not an error.
    EXPECT_EQ(info().GetExecutableFile(0), QString());
    EXPECT_EQ(info().GetExecutableFile(-1), QString());
    EXPECT_EQ(info().GetExecutableFile(4194305), QString());
}

// Two installations of one program (a copy of sleep), one of them running.
class Installations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* installation : {"a", "b"})
        {
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("%1/bin").arg(installation)));
            // QFile::copy carries the permissions over, so the copy can be started as a program.
            ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program(installation)));
        }
        // Only installation "a" runs; "b" exists on disk as the counterexample. Sixty seconds is
        // meant to outlast the test, and TearDown ends the process early.
        m_running.start(program("a"), {QStringLiteral("60")});
        ASSERT_TRUE(m_running.waitForStarted(20000));
    }

    void TearDown() override
    {
        // Tests run in one process share the program name, so the child must be ended and
        // collected before the next test counts its matches.
        m_running.kill();
        m_running.waitForFinished(20000);
    }

    // Unique per test process, so that parallel runs do not see each other's copies.
    QString name() const { return QStringLiteral("probe%1").arg(getpid()); }
    QString program(const char* installation) const
    {
        return m_root.path() + QStringLiteral("/%1/bin/").arg(installation) + name();
    }

    // Members are destroyed in reverse order, so the process object goes before the folder that
    // holds its program.
    QTemporaryDir m_root;
    QProcess m_running;
};

TEST_F(Installations, ProcessesAreFoundByProgramFileNameWithoutCase)
{
    // The upper-case name must still match, but the name with an "x" added must not: case is
    // ignored, the rest of the name is not.
    const auto found = info().GetProcessInfos(name().toUpper());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].processId, m_running.processId());
    EXPECT_EQ(found[0].filePath, program("a"));
    EXPECT_TRUE(info().GetProcessInfos(name() + "x").empty());
}

TEST_F(Installations, AnotherProcessOfTheSameInstallationIsNoUniqueProcess)
{
    // The process named by the first argument is left out of the search. The test process
    // therefore sees the running copy as a second one for "a" and none for "b", while the running
    // copy does not count itself.
    EXPECT_FALSE(RTE::Private::isUniqueProcessOf(getpid(), program("a")));
    EXPECT_TRUE(RTE::Private::isUniqueProcessOf(getpid(), program("b")));
    EXPECT_TRUE(RTE::Private::isUniqueProcessOf(m_running.processId(), program("a")));
}

// Gone, or ended and waiting to be collected.
bool ended(long long processId)
{
    // A killed process stays listed as a zombie, state Z, until its parent collects it, so waiting
    // for the entry to vanish would be too strict.
    const char state = schedulerState(QStringLiteral("/proc/%1/stat").arg(processId));
    return state == 0 || state == 'Z' || state == 'X';
}

TEST(SystemInfo, CommandsReturnStandardOutputAndError)
{
    // The shell's printf turns the octal escapes into the two UTF-8 bytes of one letter, which
    // shows that output is decoded as UTF-8. The result holds standard output first, then standard
    // error.
    const QStringList output = info().RunCommandAndReturnOutput(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf 'out \\303\\244'; printf err >&2")}, 20000);
    EXPECT_EQ(output, (QStringList{QStringLiteral("out \u00e4"), QStringLiteral("err")}));
}

TEST(SystemInfo, ShellArgumentsArriveWhole)
{
    // The command is shell text, but its arguments must reach it literally. printf repeats its
    // format for each argument, so four arguments give four bars; a dropped empty one would show
    // as a missing bar.
    const QStringList output = info().RunCommandInShellAndReturnOutput(
        QStringLiteral("printf '%s|'"),
        {QStringLiteral("a b"), QStringLiteral("$HOME"), QStringLiteral("'q'; echo x"), QString()}, 20000);
    EXPECT_EQ(output, (QStringList{QStringLiteral("a b|$HOME|'q'; echo x||"), QString()}));
}

TEST(SystemInfo, MissingProgramGivesTheStartError)
{
    const QStringList output =
        info().RunCommandAndReturnOutput(QStringLiteral("/nonexistent/brindle-program"), {}, 20000);
    // The size is asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(output.size(), 2);
    EXPECT_EQ(output[0], QString());
    EXPECT_FALSE(output[1].isEmpty());
}

TEST(SystemInfo, ZeroTimeOutStartsDetachedAndReturnsAtOnce)
{
    QTemporaryDir folder;
    const QString marker = folder.path() + QStringLiteral("/marker");
    const auto start = Clock::now();
    // After "sh -c" the argument behind the script becomes $0, so the path needs no quoting inside
    // the script. The one-second sleep makes a call that waited break the time bound.
    const QStringList output = info().RunCommandAndReturnOutput(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 1; echo done > \"$0\""), marker}, 0);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(output, (QStringList{QString(), QString()}));
    // The marker proves that the command went on after the call returned. Waiting for it also
    // keeps the temporary folder alive until it is written.
    EXPECT_TRUE(eventually([&] { return QFile::exists(marker); }));
}

TEST(SystemInfo, CommandThatOutlivesItsTimeOutIsEnded)
{
    QTemporaryDir folder;
    const QString pidFile = folder.path() + QStringLiteral("/pid");
    const auto start = Clock::now();
    // The shell writes its own identifier and then becomes the sleep through exec, so the file
    // names the very process that must be ended. The text "early" is printed before the time-out
    // and is still not returned.
    const QStringList output = info().RunCommandAndReturnOutput(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; echo early; exec sleep 60"), pidFile},
        1000);
    EXPECT_LT(Clock::now() - start, 50s);
    EXPECT_EQ(output, (QStringList{QString(), QString()}));
    QFile file(pidFile);
    if (file.open(QIODevice::ReadOnly))
    {
        // Checked without waiting: the process must already have ended when the call returns.
        EXPECT_TRUE(ended(file.readAll().trimmed().toLongLong()));
    }
}

TEST(SystemInfo, KillProcessEndsTheWholeTree)
{
    QProcess shell;
    // The shell prints the identifier of each background child and then waits, which gives a tree
    // of one parent and two sleeps.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $!; sleep 60 & echo $!; wait")});
    ASSERT_TRUE(shell.waitForStarted(20000));
    QList<long long> children;
    const auto deadline = Clock::now() + patience;
    while (children.size() < 2 && Clock::now() < deadline)
    {
        // The two lines may arrive in separate pieces. Only complete lines are read, so a
        // half-written identifier is not taken for a number.
        shell.waitForReadyRead(100);
        while (shell.canReadLine())
            children << shell.readLine().trimmed().toLongLong();
    }
    ASSERT_EQ(children.size(), 2);
    info().killProcess(static_cast<std::uint64_t>(shell.processId()));
    EXPECT_TRUE(shell.waitForFinished(20000));
    // The children are not this process's own to collect, so their end is polled for instead of
    // waited on.
    for (const long long child : children)
        EXPECT_TRUE(eventually([&] { return ended(child); })) << child;
}

TEST(SystemInfoDeathTest, KillProcessRefusesIdentifiersThatAddressGroups)
{
    // This style runs the test program afresh for the child, which avoids a bare fork while other
    // threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // To kill(), process 0 means the caller's whole group. Were it passed on, the child would die
    // by a signal and not reach exit code 0.
    EXPECT_EXIT(
        {
            // A group of its own, so that a wrong kill can end no one else.
            setpgid(0, 0);
            info().killProcess(0);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The number of threads of this process.
int threadCount()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(SystemInfo, LoadBlocksOnlyUntilTheSamplerHasMeasured)
{
    // A sampler left by an earlier test could answer at once, so it is stopped to make the next
    // call the first one.
    info().StopCPUThread();
    auto start = Clock::now();
    EXPECT_LE(info().GetSystemLoad(), 100u);
    EXPECT_GE(Clock::now() - start, 100ms);

    // The fastest of five calls is judged, so that one badly scheduled call does not fail the
    // test.
    auto fastest = Clock::duration::max();
    for (int i = 0; i < 5; ++i)
    {
        start = Clock::now();
        EXPECT_LE(info().GetSystemLoad(), 100u);
        fastest = std::min(fastest, Clock::now() - start);
    }
    EXPECT_LT(fastest, 50ms);

    // After a stop the next call must measure again and block once more, not hand out the old
    // figure.
    info().StopCPUThread();
    start = Clock::now();
    EXPECT_LE(info().GetSystemLoad(), 100u);
    EXPECT_GE(Clock::now() - start, 100ms);
    info().StopCPUThread();
}

TEST(SystemInfo, ConcurrentFirstCallsStartOneSampler)
{
    info().StopCPUThread();
    // Counted with the sampler stopped, so one sampler gives exactly one thread more and two would
    // give two.
    const int before = threadCount();
    unsigned int loads[2] = {};
    std::thread first([&] { loads[0] = info().GetSystemLoad(); });
    std::thread second([&] { loads[1] = info().GetSystemLoad(); });
    first.join();
    second.join();
    // The sampler alone stays, once the two callers, joined, are gone from the list.
    EXPECT_TRUE(eventually([&] { return threadCount() == before + 1; })) << threadCount();
    EXPECT_LE(loads[0], 100u);
    EXPECT_LE(loads[1], 100u);
    info().StopCPUThread();
    // A joined thread may stay listed for a moment: the kernel wakes the joiner before it lets the thread go.
    EXPECT_TRUE(eventually([&] { return threadCount() == before; })) << threadCount();
}

} // namespace

} // namespace system_info_test_file
