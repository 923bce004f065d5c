/*
 * Checks how reports on growing result sets become update signals, and how the data of a partial
 * set is stored with it. A report made through notifyOnPartialResult goes to a single worker,
 * which refreshes the set and has updatePartialResult delivered to the test's thread. The Observer
 * fixture collects these signals, so a test must run the event loop before it looks at them. The
 * PartialSetInfo tests need no worker: they write a text through the factory and read it back.
 */
#include "Cohort/PartialResultSetTools.h"

#include "EventLoopSupport.h"
#include "RecordingTestSet.h"
#include "SetFactoryTestSupport.h"

#include "Cohort/C_SetFactory.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <vector>

namespace partial_result_set_tools_test_file {

namespace {

using SetApi::C_SetFactory;
using SetApi::PartialResultSetTools;
using SetTest::RecordingTestSet;

struct Update
{
    QUuid jobID;
    bool isLastOp;
    QString path;
    int setIndex;
    int progress;

    // Compares all five fields, so an update that mixes values of two reports does not match.
    friend bool operator==(const Update& a, const Update& b)
    {
        return a.jobID == b.jobID && a.isLastOp == b.isLastOp && a.path == b.path && a.setIndex == b.setIndex &&
               a.progress == b.progress;
    }
    // Used by the test framework to print a mismatch. The job id is left out, so two updates that
    // differ only in it print alike.
    friend std::ostream& operator<<(std::ostream& stream, const Update& u)
    {
        return stream << u.path.toStdString() << " index " << u.setIndex << " progress " << u.progress
                      << (u.isLastOp ? " last" : "");
    }
};

// Receives the updates on the test's thread, through its event loop, and the factory's
// announcements of new sets in the same list.
class Observer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetFactoryTest::RegisterTestKinds();
        // The receiver is the context object, so the connections end with the fixture. The tools
        // and the factory are shared instances that outlive it, and a later signal would otherwise
        // reach a lambda whose fixture is gone.
        QObject::connect(&tools, &PartialResultSetTools::updatePartialResult, &receiver,
                         [this](QUuid jobID, bool isLastOp, QString path, int setIndex, int progress) {
                             updates.push_back({jobID, isLastOp, path, setIndex, progress});
                             events.push_back(QStringLiteral("update ") + path);
                         });
        QObject::connect(&C_SetFactory::Instance(), &C_SetFactory::SetCreated, &receiver,
                         [this](const QString& path) { events.push_back(QStringLiteral("created ") + path); });
    }
    void TearDown() override
    {
        // The factory's cache is shared by the tests, so sets left in it would stay there after
        // their directory is gone.
        for (const auto& set : pinned)
            C_SetFactory::Instance().RemoveFromPersistantCache(set);
    }

    // A set of the tests' kind in the factory's persistent cache, as an open result set is.
    std::shared_ptr<RecordingTestSet> Pinned(const QString& name)
    {
        // The cache holds this very object under its path, so a report that names the path reaches
        // the set whose counter and failure switch the test uses.
        auto set = std::make_shared<RecordingTestSet>(3, dir.path() + QLatin1Char('/') + name);
        C_SetFactory::Instance().AddToPersistentCache(set);
        pinned.push_back(set);
        return set;
    }

    // Waits for the update of the marker set, which the single worker serves after every report
    // made before it.
    bool WaitForMarker()
    {
        // Reports to the worker are served in order, so once the marker is the newest update, the
        // earlier reports are done, including those that gave no update.
        const QString marker = Pinned(QStringLiteral("marker"))->GetPath();
        tools.notifyOnPartialResult(QUuid(), true, marker, 0, 100);
        const bool arrived = EventLoopTest::RunUntil(
            [&] { return !updates.empty() && updates.back().path == marker; }, 15000);
        // Takes the marker out again so that tests can compare updates with just their own
        // reports. Its entry in events stays.
        if (arrived)
            updates.pop_back();
        return arrived;
    }

    EventLoopTest::Application application;
    QTemporaryDir dir;
    QObject receiver;
    PartialResultSetTools& tools = PartialResultSetTools::instance();
    std::vector<Update> updates;
    QStringList events;
    std::vector<std::shared_ptr<SetApi::I_Set>> pinned;
};

TEST_F(Observer, RapidReportsForOneSetGiveOneUpdateWithTheLastValues)
{
    auto set = Pinned(QStringLiteral("result"));
    const QUuid job = QUuid::createUuid();
    // Reports run from index 0 with progress 10 to index 9 with progress 100, and only the tenth
    // is flagged as last.
    for (int i = 0; i < 10; ++i)
        tools.notifyOnPartialResult(job, i == 9, set->GetPath(), i, 10 * (i + 1));
    ASSERT_TRUE(WaitForMarker());
    EXPECT_EQ(updates, (std::vector<Update>{{job, true, set->GetPath(), 9, 100}}));
    // The reports are merged before the refresh, not just before the signal, so the set updates
    // its size once for all ten.
    EXPECT_EQ(set->sizeUpdateCount(), 1);
}

TEST_F(Observer, ReportsForTwoSetsGiveOneUpdateEach)
{
    auto first = Pinned(QStringLiteral("first"));
    auto second = Pinned(QStringLiteral("second"));
    const QUuid job = QUuid::createUuid();
    tools.notifyOnPartialResult(job, false, first->GetPath(), 4, 40);
    tools.notifyOnPartialResult(job, false, second->GetPath(), 7, 70);
    ASSERT_TRUE(WaitForMarker());
    // Merging goes by set path, not by job: both reports carry the same job and still give their
    // own updates, in the order they were made.
    EXPECT_EQ(updates, (std::vector<Update>{{job, false, first->GetPath(), 4, 40},
                                            {job, false, second->GetPath(), 7, 70}}));
}

TEST_F(Observer, ASetNotYetOpenIsOpenedAndAnnouncedBeforeTheUpdate)
{
    const QString path = dir.path() + QStringLiteral("/fresh");
    SetFactoryTest::WriteNumberedSet(path);
    // The counter is shared with other tests, so the check below looks at the increase and not at
    // the total.
    const int opens = SetFactoryTest::Calls().opens;
    tools.notifyOnPartialResult(QUuid(), false, path, 0, 5);
    // Waits for the set's own update instead of the marker, whose update would add another entry
    // to events.
    ASSERT_TRUE(EventLoopTest::RunUntil([&] { return !updates.empty(); }, 15000));
    EXPECT_EQ(SetFactoryTest::Calls().opens, opens + 1);
    EXPECT_EQ(events, (QStringList{"created " + path, "update " + path}));
}

// A report whose refresh fails is dropped and logged; the worker serves the reports after it.
TEST_F(Observer, AFailingReportLeavesTheWorkerServing)
{
    auto failing = Pinned(QStringLiteral("failing"));
    auto healthy = Pinned(QStringLiteral("healthy"));
    failing->failUpdate = true;
    tools.notifyOnPartialResult(QUuid(), false, failing->GetPath(), 1, 10);
    tools.notifyOnPartialResult(QUuid(), false, healthy->GetPath(), 2, 20);
    ASSERT_TRUE(WaitForMarker());
    EXPECT_EQ(updates, (std::vector<Update>{{QUuid(), false, healthy->GetPath(), 2, 20}}));
    // The refresh was tried once; the worker went on without repeating it.
    EXPECT_EQ(failing->sizeUpdateCount(), 1);

    // Changed only after the marker has arrived, when the worker is done with the first report for
    // this set.
    failing->failUpdate = false;
    tools.notifyOnPartialResult(QUuid(), true, failing->GetPath(), 3, 100);
    ASSERT_TRUE(WaitForMarker());
    // Updates still holds the healthy set's entry from the first round, so the retried set adds
    // the second one.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates.back(), (Update{QUuid(), true, failing->GetPath(), 3, 100}));
}

TEST(PartialSetInfo, RoundTripsThroughTheHiddenInformation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto set = std::make_shared<RecordingTestSet>(1, dir.path() + QStringLiteral("/partial"));

    // A set without hidden information gives a null job and size 0 instead of an error.
    const PartialResultSetTools::PartialSetInfo none = PartialResultSetTools::getPartialSetInfo(set);
    EXPECT_TRUE(none.jobID.isNull());
    EXPECT_EQ(none.approximatedSetSize, 0u);

    const QUuid job = QUuid::createUuid();
    // 4294967295 is the largest 32-bit unsigned value; it would come back changed if the size
    // passed through a signed int on the way.
    const QString text = PartialResultSetTools::createInfo({job, 4294967295u});
    EXPECT_TRUE(text.contains(job.toString(QUuid::WithBraces)));
    // The text is stored under the set's path, while the read below starts from the set object;
    // both must lead to the same information.
    C_SetFactory::Instance().makeHidden(set->GetPath(), text);
    const PartialResultSetTools::PartialSetInfo read = PartialResultSetTools::getPartialSetInfo(set);
    EXPECT_EQ(read.jobID, job);
    EXPECT_EQ(read.approximatedSetSize, 4294967295u);
}

TEST(PartialSetInfo, MissingOrUnreadableKeysKeepTheStartValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto set = std::make_shared<RecordingTestSet>(1, dir.path() + QStringLiteral("/partial"));
    // Covers two cases with one text: the job key is present but cannot be read as an id, and the
    // size key is absent.
    C_SetFactory::Instance().makeHidden(
        set->GetPath(), QStringLiteral("<root><JobID class=\"QString\" value=\"not a uuid\"/></root>"));
    const PartialResultSetTools::PartialSetInfo read = PartialResultSetTools::getPartialSetInfo(set);
    EXPECT_TRUE(read.jobID.isNull());
    EXPECT_EQ(read.approximatedSetSize, 0u);
}

} // namespace

} // namespace partial_result_set_tools_test_file
