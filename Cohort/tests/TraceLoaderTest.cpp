/*
 * Loads the traces of a set in the background and checks what the caller sees of it. The test set
 * supplies the traces, a failure, or a gate function that runs inside the load and holds it up.
 * The loader reports each end by a signal that needs the event loop to run, and its list and error
 * are read after that.
 */
#include "Cohort/TraceLoader.h"

#include "EventLoopSupport.h"
#include "RecordingTestSet.h"

#include "Tessera/Trace.h"

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace trace_loader_test_file {

namespace {

using SetApi::TraceLoader;
using SetTest::RecordingTestSet;

// The single sample keeps the trace from being empty; the tests look at its name only.
std::shared_ptr<DataObjects::I_Trace> NamedTrace(const QString& name)
{
    auto trace = std::make_shared<DataObjects::Trace>(name);
    trace->append(0.0, 1.0);
    return trace;
}

class TraceLoading : public ::testing::Test
{
protected:
    // Built before the test body runs and destroyed after it, so it is there for the whole life of
    // each loader.
    EventLoopTest::Application application;
};

TEST_F(TraceLoading, DeliversTheTracesThroughTheEventLoop)
{
    auto set = std::make_shared<RecordingTestSet>(1);
    set->traces = {NamedTrace(QStringLiteral("Pressure")), NamedTrace(QStringLiteral("Voltage"))};
    std::unique_ptr<TraceLoader> loader = TraceLoader::create(nullptr);
    int finished = 0;
    // The lambda is connected without a receiver object, so Qt runs it in whichever thread emits
    // the signal. A signal sent straight from the loading thread would raise the count during the
    // sleep below.
    QObject::connect(loader.get(), &TraceLoader::loadFinished, [&] { ++finished; });

    loader->load(set);
    // Without the event loop running nothing arrives, although the load ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(finished, 0);

    ASSERT_TRUE(EventLoopTest::RunUntil([&] { return finished == 1; }, 5000));
    const DataObjects::TraceList traces = loader->getTraceList();
    ASSERT_EQ(traces.getTraceCount(), 2u);
    EXPECT_EQ(traces[0]->name(), QStringLiteral("Pressure"));
    EXPECT_EQ(traces[1]->name(), QStringLiteral("Voltage"));
    EXPECT_TRUE(loader->getError().isEmpty());
}

// The end of a failed load is delivered as well, with the reason kept for the caller.
TEST_F(TraceLoading, AFailedLoadStillFinishesAndKeepsTheError)
{
    auto set = std::make_shared<RecordingTestSet>(1);
    set->traceFailure = QStringLiteral("Set has no analog data trace.");
    std::unique_ptr<TraceLoader> loader = TraceLoader::create(nullptr);
    int finished = 0;
    QObject::connect(loader.get(), &TraceLoader::loadFinished, [&] { ++finished; });

    loader->load(set);
    ASSERT_TRUE(EventLoopTest::RunUntil([&] { return finished == 1; }, 5000));
    // The signal is the same for success and failure, so a caller has to look at the error to tell
    // a failed load from one without traces.
    EXPECT_TRUE(loader->getTraceList().isEmpty());
    EXPECT_EQ(loader->getError(), QStringLiteral("Set has no analog data trace."));

    // The next load starts clean.
    set->traceFailure.reset();
    set->traces = {NamedTrace(QStringLiteral("Pressure"))};
    loader->load(set);
    ASSERT_TRUE(EventLoopTest::RunUntil([&] { return finished == 2; }, 5000));
    EXPECT_TRUE(loader->getError().isEmpty());
    EXPECT_EQ(loader->getTraceList().getTraceCount(), 1u);
}

TEST_F(TraceLoading, DestroyingTheLoaderWaitsForTheRunningLoad)
{
    auto set = std::make_shared<RecordingTestSet>(1);
    std::atomic<bool> entered{false};
    std::atomic<bool> ended{false};
    set->traceGate = [&] {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ended = true;
    };
    std::unique_ptr<TraceLoader> loader = TraceLoader::create(nullptr);
    loader->load(set);
    // Waits until the load is inside the gate. Without this the loader could be destroyed before
    // the load had begun, and the test would say nothing about a running one.
    while (!entered)
        std::this_thread::yield();
    // Must block for the rest of the 200 ms. The gate writes to variables of this test, so a load
    // that outlived the loader could write to them after they are gone.
    loader.reset();
    EXPECT_TRUE(ended);
    // The end queued for the destroyed loader is dropped.
    EventLoopTest::RunFor(50);
}

TEST_F(TraceLoading, ASecondLoadWaitsForTheFirstBeforeClearingTheList)
{
    auto set = std::make_shared<RecordingTestSet>(1);
    set->traces = {NamedTrace(QStringLiteral("Pressure"))};
    std::atomic<int> loads{0};
    set->traceGate = [&] {
        ++loads;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    std::unique_ptr<TraceLoader> loader = TraceLoader::create(nullptr);
    int finished = 0;
    QObject::connect(loader.get(), &TraceLoader::loadFinished, [&] { ++finished; });
    loader->load(set);
    loader->load(set);
    // The second call returns only after the first load has passed its gate, which makes the count
    // at least 1. It may already be 2 if the second load has started.
    EXPECT_GE(loads.load(), 1);
    ASSERT_TRUE(EventLoopTest::RunUntil([&] { return finished == 2; }, 5000));
    EXPECT_EQ(loads.load(), 2);
    // Both loads deliver the same trace. A list that was not cleared in between would hold 2.
    EXPECT_EQ(loader->getTraceList().getTraceCount(), 1u);
}

} // namespace

} // namespace trace_loader_test_file
