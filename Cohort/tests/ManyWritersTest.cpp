// Copies, moves and list copies onto one set or into one folder from two processes at once: every
// call succeeds, logs nothing, and what is left is one whole set (or one whole set per copy), with
// nothing hidden beside it.
#include "ReplacedSetFixtures.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/SetReplacement.h"
#include "Cohort/SetTools.h"
#include "Keel/Exception.h"
#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/tests/QStringPrinter.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace many_writers_test_file {

namespace {

using ReplacedSetFixtures::Digests;
using ReplacedSetFixtures::Kind;
using Clock = std::chrono::steady_clock;

// What the Qt message handler got in a child: every warning is a fault here.
QString& ChildLog()
{
    static QString log;
    return log;
}

void CollectInChild(QtMsgType, const QMessageLogContext&, const QString& message)
{
    ChildLog() += message + QLatin1Char('\n');
}

// Keeps the process on two of the processors that it may use: the two writers then cut into each
// other's calls at every step, as on a loaded machine.
void OnTwoProcessors()
{
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    ::sched_setaffinity(0, sizeof two, &two);
}

// Runs `work` in two child processes at once until the deadline; each round answers what went
// wrong ("" when nothing did). Gives back, per child, its rounds and the first failure with what
// was logged.
struct Outcome
{
    int rounds = 0;
    std::string failure;
};

std::vector<Outcome> InTwoProcesses(Clock::duration length, const std::function<std::string(int, int)>& work)
{
    const Clock::time_point deadline = Clock::now() + length;
    std::vector<std::pair<pid_t, int>> children;
    for (int child = 0; child < 2; ++child) {
        int pipe[2];
        EXPECT_EQ(::pipe(pipe), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipe[0]);
            OnTwoProcessors();
            qInstallMessageHandler(&CollectInChild);
            int rounds = 0;
            std::string failure;
            for (; Clock::now() < deadline && failure.empty(); ++rounds) {
                failure = work(child, rounds);
                if (failure.empty() && !ChildLog().isEmpty())
                    failure = "logged";
            }
            const std::string report =
                std::to_string(rounds) + '\n' + failure + (failure.empty() ? "" : ": ") + ChildLog().toStdString();
            (void)!::write(pipe[1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(pipe[1]);
        children.emplace_back(pid, pipe[0]);
    }
    std::vector<Outcome> outcomes;
    for (const auto& [pid, from] : children) {
        std::string report;
        char bytes[4096];
        for (ssize_t got; (got = ::read(from, bytes, sizeof bytes)) > 0;)
            report.append(bytes, std::size_t(got));
        ::close(from);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::size_t line = report.find('\n');
        Outcome outcome;
        outcome.rounds = line == std::string::npos ? 0 : std::stoi(report.substr(0, line));
        outcome.failure = line == std::string::npos ? "no report" : report.substr(line + 1);
        outcomes.push_back(outcome);
    }
    return outcomes;
}

void ExpectAllSucceeded(const std::vector<Outcome>& outcomes)
{
    for (const Outcome& outcome : outcomes) {
        EXPECT_GT(outcome.rounds, 1);
        EXPECT_EQ(outcome.failure, "");
    }
}

class ManyWriters : public testing::TestWithParam<Kind>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetApi::C_SetFactory::Instance().EnableCache(false);
        for (const auto& [name, items, width, base] : {std::tuple{"B", 5u, 6u, 200u}, std::tuple{"C", 4u, 5u, 300u}}) {
            ReplacedSetFixtures::MakeSet(GetParam(), in(QLatin1String(name)), items, width, base);
            sources[in(QLatin1String(name))] = Digests(*factory.Open(in(QLatin1String(name)), false));
        }
        ReplacedSetFixtures::MakeSet(GetParam(), a, 3, 4, 100);
    }
    void TearDown() override { factory.EnableCache(true); }

    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // The source that the child copies in the round: the two children start apart.
    QString source(int child, int round) const { return in(QLatin1String((child + round) % 2 == 0 ? "B" : "C")); }
    // The set at the path is one of the sources, whole.
    void expectWholeSource(const QString& path) const
    {
        const std::vector<std::string> items = Digests(*factory.Open(path, false));
        EXPECT_TRUE(items == sources.at(in(QStringLiteral("B"))) || items == sources.at(in(QStringLiteral("C"))))
            << path.toStdString() << ": " << items.size() << " items";
    }
    // The folder holds a whole source for every round of the two children, and no part.
    void expectASetPerRoundIn(const QString& into, const std::vector<Outcome>& outcomes) const
    {
        const QStringList made = SetApi::GetSetNamesFromPath(into, false);
        EXPECT_EQ(made.size(), outcomes[0].rounds + outcomes[1].rounds);
        for (const QString& set : made)
            expectWholeSource(set);
        EXPECT_EQ(QDir(into).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")), QStringList());
    }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
    }

    QTemporaryDir dir;
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    const QString a = in(QStringLiteral("A"));
    std::map<QString, std::vector<std::string>> sources;
    const QStringList setsOnly{"A", "A.set", "B", "B.set", "C", "C.set"};
};

std::string Result(bool succeeded, const SetApi::C_SetFactory& factory)
{
    return succeeded ? std::string() : "false, result " + std::to_string(int(factory.getLastCopyResult()));
}

// The looks at a target that every copy, move and store takes before it writes see the set as a swap
// leaves it, while another process copies sets onto it: a set whole, never a file, a plain folder or
// no set.
TEST_P(ManyWriters, LooksAtTheTargetNeverMeetTheMiddleOfASwap)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(1);
    const pid_t copies = ::fork();
    ASSERT_GE(copies, 0);
    if (copies == 0) {
        for (int round = 0; Clock::now() < end; ++round)
            if (!factory.Copy(source(0, round), a, false, true))
                ::_exit(1);
        ::_exit(0);
    }
    // Each look runs on its own, so that none waits for a swap that another one met.
    const std::vector<std::pair<const char*, std::function<bool()>>> looks{
        {"RefuseSetPlace",
         [&] {
             try {
                 SetApi::Private::RefuseSetPlace(a);
                 return true;
             } catch (const RTE::Exception&) {
                 return false;
             }
         }},
        {"Exists", [&] { return factory.Exists(a); }},
        {"PlainFolderAt", [&] { return !SetApi::Private::PlainFolderAt(a); }},
        {"SetPlaceBlocked", [&] { return !SetApi::Private::SetPlaceBlocked(a); }},
        {"NoSetAt", [&] { return !SetApi::Private::NoSetAt(a); }},
    };
    std::map<std::string, int> failures;
    for (const auto& [name, look] : looks) {
        const Clock::time_point next = Clock::now() + std::chrono::milliseconds(200);
        while (Clock::now() < next)
            if (!look())
                ++failures[name];
    }
    int status = 0;
    ASSERT_EQ(::waitpid(copies, &status, 0), copies);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy failed";
    EXPECT_EQ(failures, (std::map<std::string, int>{}));
}

TEST_P(ManyWriters, CopiesOntoOneSetAllSucceed)
{
    ExpectAllSucceeded(InTwoProcesses(std::chrono::milliseconds(1500), [&](int child, int round) {
        return Result(factory.Copy(source(child, round), a, false, true), factory);
    }));
    expectWholeSource(a);
    EXPECT_EQ(entries(), setsOnly);
}

TEST_P(ManyWriters, MovesOntoOneSetAllSucceed)
{
    ExpectAllSucceeded(InTwoProcesses(std::chrono::milliseconds(1500), [&](int child, int round) {
        const QString own = in(QStringLiteral("X%1").arg(child));
        if (!factory.Copy(source(child, round), own, false, true))
            return Result(false, factory);
        return factory.Move(own, a, false) ? std::string() : std::string("the move answered false");
    }));
    expectWholeSource(a);
    EXPECT_EQ(entries(), setsOnly);
}

// Each list copy takes a name of its own in the folder, which the other one's copies do not take.
TEST_P(ManyWriters, ListCopiesIntoOneFolderAllSucceed)
{
    const QString into = in(QStringLiteral("into"));
    ASSERT_TRUE(QDir().mkpath(into));
    const std::vector<Outcome> outcomes = InTwoProcesses(std::chrono::milliseconds(1500), [&](int child, int round) {
        RTE::DummyActivityControl control;
        RTE::ActivityFeedback feedback;
        const bool copied = factory.Copy(QStringList{source(child, round)}, into, control, feedback, false).success;
        return copied ? std::string() : std::string("the list copy failed");
    });
    ExpectAllSucceeded(outcomes);
    expectASetPerRoundIn(into, outcomes);
}

TEST_P(ManyWriters, ListMovesIntoOneFolderAllSucceed)
{
    const QString into = in(QStringLiteral("into"));
    ASSERT_TRUE(QDir().mkpath(into));
    // Sets of one name in folders of their own, which the moves want to take in the folder.
    const std::vector<Outcome> outcomes = InTwoProcesses(std::chrono::milliseconds(1500), [&](int child, int round) {
        const QString own = in(QStringLiteral("from%1/S").arg(child));
        if (!factory.Copy(source(child, round), own, false, true))
            return Result(false, factory);
        RTE::DummyActivityControl control;
        RTE::ActivityFeedback feedback;
        return factory.Move(QStringList{own}, into, control, feedback, false) ? std::string()
                                                                             : std::string("the list move failed");
    });
    ExpectAllSucceeded(outcomes);
    expectASetPerRoundIn(into, outcomes);
}

std::string KindName(const testing::TestParamInfo<Kind>& info)
{
    return ReplacedSetFixtures::KindName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ManyWriters, testing::Values(Kind::Images, Kind::Streams), KindName);

} // namespace

} // namespace many_writers_test_file
