/*
 * Checks the crash reports a process writes about itself, both on request and from a fatal signal.
 * The fixture directs the program data folders into a scratch folder and makes the log folder
 * there, where the reports are then counted and read. Cases that depend on process-wide state or
 * end in a signal run in a child process, and the parent judges the exit status and the files left
 * behind. An environment variable sets how much a report contains.
 */
#include "Keel/Exception.h"
#include "Keel/Locations.h"
#include "Keel/MemoryDumpManager.h"
#include "Keel/OperatingSystem/OperatingSystem.h"

#include "ChildProcessTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "FileTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace memory_dump_manager_test_file {

namespace {

using RTE::MemoryDumpManager;
using Level = MemoryDumpManager::DumpLevel;

// An address the compiler cannot see through, so the access really faults.
volatile std::uintptr_t faultingAddress = 8;

// Address 8 lies in the first page, which is not mapped, so the write raises SIGSEGV. The same
// value turns up in the report as address 0x8.
void fault()
{
    *reinterpret_cast<volatile int*>(faultingAddress) = 1;
}

// Setting the soft and the hard limit to zero stops the system from writing a core file for the
// deliberate crash. It is called only in the child, because an ordinary process cannot raise a
// hard limit again.
void noCoreFiles()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// The program-data folders point into a scratch folder shared with the death tests' children.
class CrashReports : public testing::Test
{
protected:
    // The members have already set the environment when this runs, so the reset makes the next
    // getter work from the scratch paths. The log folder is made here because writing a report
    // does not create it.
    void SetUp() override
    {
        RTE::Locations::Private::reset();
        logFolder = RTE::Locations::getProgramDataSettingsPath() + "log/";
        ASSERT_TRUE(QDir().mkpath(logFolder));
    }

    void TearDown() override
    {
        // An empty function takes away the fixed clock that some tests install, so it does not
        // leak into the next one.
        RTE::Private::SetDumpClock({});
        RTE::Locations::Private::reset();
    }

    QStringList reports() const { return QDir(logFolder).entryList({"*_crash.dmp"}, QDir::Files); }

    static std::string under(const SharedScratch& scratch, const char* name)
    {
        return scratch.filePath(name).toStdString();
    }

    const ChildrenWithTheirOwnSignals children;
    // Must stay above the variables below, since their initializers build paths from it. They are
    // also destroyed before it, so the environment is restored while the folder still exists.
    SharedScratch scratch;
    ScopedVariable home{"HOME", under(scratch, "home")};
    ScopedVariable appData{"APPDATA", under(scratch, "appdata")};
    ScopedVariable publicFolder{"PUBLIC", under(scratch, "public")};
    ScopedVariable programData{"ALLUSERSPROFILE", under(scratch, "programdata")};
    ScopedVariable configHome{"XDG_CONFIG_HOME", std::nullopt};
    ScopedVariable dataHome{"XDG_DATA_HOME", std::nullopt};
    ScopedVariable level{"NORIX_CRASH_DUMP_LEVEL", std::nullopt};
    QString logFolder;
};

// Upper and lower case do not matter, but the word must match in full: an unknown word, an empty
// value or a trailing space gives Minimal, as does an unset variable.
TEST_F(CrashReports, TheLevelComesFromTheEnvironmentInAnyCase)
{
    EXPECT_EQ(MemoryDumpManager::getDumpLevel(), Level::Minimal);
    const std::pair<const char*, Level> cases[] = {{"full", Level::Full},       {"FULL", Level::Full},
                                                   {"Medium", Level::Medium},   {"mEdIuM", Level::Medium},
                                                   {"Minimal", Level::Minimal}, {"big", Level::Minimal},
                                                   {"", Level::Minimal},        {"Full ", Level::Minimal}};
    for (const auto& [value, expected] : cases) {
        const ScopedVariable set("NORIX_CRASH_DUMP_LEVEL", std::string(value));
        EXPECT_EQ(MemoryDumpManager::getDumpLevel(), expected) << value;
    }
    // Pins the numeric values of two levels, so that changing the enumeration by accident is
    // noticed.
    EXPECT_EQ(static_cast<unsigned>(Level::Full), 0x21067u);
    EXPECT_EQ(static_cast<unsigned>(Level::Minimal), 0x1064u);
}

// The fixed clock makes the file name predictable: 2 May 2025, 14:03:07 becomes
// 2025-05-02_14-03-07_crash.dmp.
TEST_F(CrashReports, ARequestedReportIsNamedByTheLocalTime)
{
    RTE::Private::SetDumpClock([] { return QDateTime(QDate(2025, 5, 2), QTime(14, 3, 7)); });
    const QString expected = logFolder + "2025-05-02_14-03-07_crash.dmp";
    EXPECT_EQ(MemoryDumpManager::getInstance().createMemoryDump(), expected);
    EXPECT_EQ(MemoryDumpManager::getInstance().getLastCrashDumpFilePath(), expected);
    const QByteArray report = FileTest::read(expected);
    EXPECT_TRUE(report.startsWith("Crash report\nprocess: " + QByteArray::number(getpid()) + "\nthread: "));
    EXPECT_TRUE(report.contains("\nsignal: none (requested report)\nlevel: Minimal\nbacktrace:\n"));
    EXPECT_FALSE(report.contains("memory map:"));

    // A second request in the same second replaces the file.
    const ScopedVariable medium("NORIX_CRASH_DUMP_LEVEL", std::string("medium"));
    EXPECT_EQ(MemoryDumpManager::getInstance().createMemoryDump(), expected);
    EXPECT_EQ(reports(), QStringList{"2025-05-02_14-03-07_crash.dmp"});
    EXPECT_TRUE(FileTest::read(expected).contains("level: Medium"));
}

// The levels build on each other: Minimal has neither section, Medium adds the memory map, and
// Full adds the core entry as well. The clock is fixed, so each round overwrites the same file.
TEST_F(CrashReports, HigherLevelsAddTheMemoryMapAndTheCore)
{
    RTE::Private::SetDumpClock([] { return QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)); });
    struct Case
    {
        const char* level;
        bool memoryMap, core;
    };
    for (const Case& c : {Case{"Minimal", false, false}, Case{"Medium", true, false}, Case{"Full", true, true}}) {
        const ScopedVariable set("NORIX_CRASH_DUMP_LEVEL", std::string(c.level));
        const QByteArray report = FileTest::read(MemoryDumpManager::getInstance().createMemoryDump());
        EXPECT_EQ(report.contains("\nmemory map:\n"), c.memoryMap) << c.level;
        EXPECT_EQ(report.contains("\ncore: "), c.core) << c.level;
        if (c.memoryMap) {
            // Linux labels the main thread's stack this way in a process's memory map, so finding
            // it shows that real content follows the heading.
            EXPECT_TRUE(report.contains("[stack]")) << c.level;
        }
    }
}

// The path is stored even when the file cannot be written, so a caller has to check that the file
// exists before using it.
TEST_F(CrashReports, WithoutLogFolderNothingIsWrittenButThePathIsKept)
{
    ASSERT_TRUE(QDir(logFolder).removeRecursively());
    const QString path = MemoryDumpManager::getInstance().createMemoryDump();
    EXPECT_TRUE(path.startsWith(logFolder)) << path.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(MemoryDumpManager::getInstance().getLastCrashDumpFilePath(), path);
}

// The last path is kept for the whole process, and an earlier test may have set it here. The check
// therefore runs in a child, which exits with 0 only if the path is missing before the first
// report and present after it.
TEST_F(CrashReports, NoPathBeforeTheFirstReport)
{
    EXPECT_EXIT(
        {
            const bool before = MemoryDumpManager::getInstance().getLastCrashDumpFilePath().has_value();
            MemoryDumpManager::getInstance().createMemoryDump();
            const bool after = MemoryDumpManager::getInstance().getLastCrashDumpFilePath().has_value();
            _exit(!before && after ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A fixed global buffer, because the callback receives nothing but the crash information and must
// not allocate memory inside a signal handler.
char callbackMarker[4096];

// Uses only open, write and close, which may be called from a signal handler. It leaves S for a
// segmentation fault and a question mark for another signal or a null pointer.
void markCrashCallback(void* crashInfo)
{
    const int fd = open(callbackMarker, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto* info = static_cast<const siginfo_t*>(crashInfo);
    const char signal = info && info->si_signo == SIGSEGV ? 'S' : '?';
    [[maybe_unused]] const ssize_t written = write(fd, &signal, 1);
    close(fd);
}

TEST_F(CrashReports, AFatalSignalAfterRegisteringSystemEventsWritesOneReportAndStillKills)
{
    const QByteArray marker = QFile::encodeName(scratch.filePath("crash-callback"));
    // Filled before the child starts its crash, as the handler cannot work out the path itself.
    qstrncpy(callbackMarker, marker.constData(), sizeof callbackMarker);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_EXIT(
        {
            noCoreFiles();
            RTE::OperatingSystem::GetInstance().registerForApplicationCrash(&markCrashCallback);
            try {
                RTE::OperatingSystem::GetInstance().registerSystemEvents();
            } catch (const RTE::Exception&) {
                // No Qt event loop here; the crash handlers are in place all the same.
            }
            fault();
        },
        testing::KilledBySignal(SIGSEGV), "");
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_EQ(reports().size(), 1);
    // Named by the local time of the crash, worked out inside the signal handler.
    const QDateTime named = QDateTime::fromString(reports().first().left(19), "yyyy-MM-dd_hh-mm-ss");
    // File names carry whole seconds, so the lower bound loses its milliseconds: a start at
    // 14:03:07.400 has to accept a report named 14-03-07.
    EXPECT_TRUE(named >= before.addMSecs(-before.time().msec()) && named <= after) << reports().first().toStdString();
    const QByteArray report = FileTest::read(logFolder + reports().first());
    // Signal 11 is SIGSEGV on this platform, and code 1 means that the address was not mapped.
    EXPECT_TRUE(report.contains("\nsignal: 11 (SIGSEGV)\ncode: 1\naddress: 0x8\nlevel: Minimal\nbacktrace:\n"))
        << report.left(300).toStdString();
    EXPECT_EQ(FileTest::read(scratch.filePath("crash-callback")), "S");
}

sigjmp_buf recovery;

// Jumps out of the handler, since returning would run the faulting write again. The jump point was
// saved with its signal mask, so SIGSEGV is unblocked again and the second fault can be delivered
// as well.
void recover(int, siginfo_t*, void*)
{
    siglongjmp(recovery, 1);
}

// The child installs its own handler first and registers the crash handlers over it, so each fault
// must still arrive at recover. Renaming the first report empties the list, which makes a second
// one visible. Exit codes 1, 2 and 3 tell which step failed.
TEST_F(CrashReports, OnlyTheFirstFatalSignalWritesAReport)
{
    EXPECT_EXIT(
        {
            struct sigaction action {};
            action.sa_sigaction = &recover;
            action.sa_flags = SA_SIGINFO;
            sigaction(SIGSEGV, &action, nullptr);
            MemoryDumpManager::getInstance().registerHandlers();

            // The signal still reaches the handler installed before.
            if (sigsetjmp(recovery, 1) == 0)
                fault();
            if (reports().size() != 1)
                _exit(1);
            QFile::rename(logFolder + reports().first(), logFolder + "first.txt");
            if (sigsetjmp(recovery, 1) == 0)
                fault();
            if (!reports().isEmpty())
                _exit(2);
            // Requests are still answered.
            MemoryDumpManager::getInstance().createMemoryDump();
            _exit(reports().size() == 1 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    // Read in the parent: the renamed report outlives the child because both use the same scratch
    // folder.
    EXPECT_TRUE(FileTest::read(logFolder + "first.txt").contains("(SIGSEGV)"));
}

} // namespace

} // namespace memory_dump_manager_test_file
