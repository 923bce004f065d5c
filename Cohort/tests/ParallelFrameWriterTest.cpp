// The parallel frame writer: every frame through its own sink exactly once, failures collected
// per image, refusals before any frame is handed over, and shutdown.
#include "RecordingTestSupport.h"

#include "Cohort/ParallelFrameWriter.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "Tessera/RecordedFrameWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace parallel_frame_writer_test_file {

namespace {

using DataObjects::RecordedImage;
using SetApi::ParallelFrameWriter;

// Records the frames it is given and the thread that gave them; throws when asked to.
class Sink : public DataObjects::RecordedFrameWriter
{
public:
    // Rte throws the library's exception with the given text, and Other throws a standard one. The
    // writer reports these differently: the first with its text, the second as an unknown error.
    enum Failure
    {
        None,
        Rte,
        Other
    };
    explicit Sink(Failure failure = None, QString text = QString()) : m_failure(failure), m_text(std::move(text)) {}

    void write(const RTE::MemoryBlock& encodedFrame) override
    {
        std::lock_guard lock(m_mutex);
        // Noted before a possible throw, so threads counts attempts while frames counts successes.
        // The tests read both lists without the lock, which relies on the writer having finished
        // with the sinks when its call returns.
        threads.push_back(std::this_thread::get_id());
        if (m_failure == Rte)
            throw RTE::Exception(m_text);
        if (m_failure == Other)
            throw std::runtime_error("other");
        const auto* bytes = static_cast<const unsigned char*>(encodedFrame.get());
        // Copies the bytes, so they can be compared after the image is gone.
        frames.emplace_back(bytes, bytes + encodedFrame.size());
    }

    std::vector<std::vector<unsigned char>> frames;
    std::vector<std::thread::id> threads;

private:
    std::mutex m_mutex;
    Failure m_failure;
    QString m_text;
};

// A failing sink costs its own frame and nothing else. The errors come back as a list instead of
// an exception, and the writer stays usable.
TEST(ParallelFrameWriter, FailedFramesAreCollectedAndTheOthersWritten)
{
    auto sink0 = std::make_shared<Sink>(Sink::Rte, QStringLiteral("disk 0 full"));
    auto sink1 = std::make_shared<Sink>();
    auto sink2 = std::make_shared<Sink>(Sink::Rte, QStringLiteral("disk 2 full"));
    ParallelFrameWriter writer({sink0, sink1, sink2});

    const QSize size(3, 2);
    const QList<QString> errors = writer.write(RecordingTest::Raw16Image(3, size));
    ASSERT_EQ(errors.size(), 2);
    // The sinks are served by different threads, so the order in which the two errors arrive isn't
    // fixed. Sorting makes the comparison stable.
    QList<QString> sorted = errors;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (QList<QString>{QStringLiteral("Failed to write image: disk 0 full"),
                                      QStringLiteral("Failed to write image: disk 2 full")}));
    ASSERT_EQ(sink1->frames.size(), 1u);
    // Frame 1 of the image belongs to sink 1, between the two that fail.
    EXPECT_EQ(sink1->frames[0], RecordingTest::Raw16Bytes(RecordingTest::FramePixels(1, size)));

    // The next image starts with an empty list; the failing sinks stay in use.
    auto sink3 = std::make_shared<Sink>(Sink::Other);
    ParallelFrameWriter other({std::make_shared<Sink>(), sink3});
    EXPECT_EQ(other.write(RecordingTest::Raw16Image(2, size)),
              QList<QString>{QStringLiteral("Failed to write image: Unknown error")});
    EXPECT_EQ(other.write(RecordingTest::Raw16Image(2, size)),
              QList<QString>{QStringLiteral("Failed to write image: Unknown error")});
    // Two attempts were recorded, so a sink that failed once is still given the frame of the next
    // image.
    EXPECT_EQ(sink3->threads.size(), 2u);
    EXPECT_EQ(writer.write(RecordingTest::Raw16Image(3, size)).size(), 2);
    EXPECT_EQ(sink1->frames.size(), 2u);
}

// Many images: each frame exactly once, through the sink of its index, on that sink's own
// thread, and the images in order.
TEST(ParallelFrameWriter, EachFrameOnceByItsOwnWorkerInOrder)
{
    const unsigned int streams = 4;
    std::vector<std::shared_ptr<Sink>> sinks;
    // Both lists point to the same sinks: the writer needs the base type, while the test needs the
    // recorded frames and threads after shutdown.
    std::vector<std::shared_ptr<DataObjects::RecordedFrameWriter>> writers;
    for (unsigned int i = 0; i < streams; ++i) {
        sinks.push_back(std::make_shared<Sink>());
        writers.push_back(sinks.back());
    }
    ParallelFrameWriter writer(writers);
    const unsigned int images = 50;
    for (unsigned int n = 0; n < images; ++n) {
        RecordedImage image;
        // Gives each frame its own number, so a swapped, repeated or lost one is noticed. Image 3,
        // stream 2 gets 3 * 4 + 2 = 14.
        for (unsigned int i = 0; i < streams; ++i)
            image.append(RecordingTest::Raw16Frame(n * streams + i, QSize(2, 1)));
        EXPECT_TRUE(writer.write(image).isEmpty());
    }
    writer.shutdown();
    std::vector<std::thread::id> seen;
    for (unsigned int i = 0; i < streams; ++i) {
        // Stops the test if a count is wrong, as the loop below indexes up to the number of
        // images.
        ASSERT_EQ(sinks[i]->frames.size(), images);
        for (unsigned int n = 0; n < images; ++n)
            EXPECT_EQ(sinks[i]->frames[n],
                      RecordingTest::Raw16Bytes(RecordingTest::FramePixels(n * streams + i, QSize(2, 1))));
        const std::thread::id thread = sinks[i]->threads.front();
        // The frames mustn't be written on the calling thread. Below, a sink has to see the same
        // thread throughout, and one that differs from those of the sinks before it.
        EXPECT_NE(thread, std::this_thread::get_id());
        for (const auto& id : sinks[i]->threads)
            EXPECT_EQ(id, thread);
        for (const auto& id : seen)
            EXPECT_NE(id, thread);
        seen.push_back(thread);
    }
}

// Processor time of the whole process, with its worker threads included, in seconds: 1 s and
// 500000000 ns give 1.5. Wall time would be of no use here, since it passes during a sleep too.
double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Between images the workers wait without using the processor: four idle streams for 300 ms
// cost the process next to no processor time, where polling workers would cost hundreds of ms.
TEST(ParallelFrameWriter, IdleWorkersLeaveTheProcessorsFree)
{
    std::vector<std::shared_ptr<DataObjects::RecordedFrameWriter>> sinks;
    for (int i = 0; i < 4; ++i)
        sinks.push_back(std::make_shared<Sink>());
    ParallelFrameWriter writer(sinks);
    // The first write starts the worker threads. Without it there would be nothing idle to
    // measure.
    EXPECT_TRUE(writer.write(RecordingTest::Raw16Image(4, QSize(2, 2))).isEmpty());
    const double before = ProcessorSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Allows 50 ms of processor time for the 300 ms pause, which leaves room for ordinary
    // background work but not for even one thread that keeps polling.
    EXPECT_LT(ProcessorSeconds() - before, 0.05);
    // The sleeping workers must also wake up again for the next image.
    EXPECT_TRUE(writer.write(RecordingTest::Raw16Image(4, QSize(2, 2))).isEmpty());
}

TEST(ParallelFrameWriter, RefusalsComeBeforeAnyFrame)
{
    auto sink = std::make_shared<Sink>();
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { ParallelFrameWriter({}); }),
              QStringLiteral("Invalid argument: 'writers.empty()'"));
    // A null writer is refused even when it follows a valid one.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { ParallelFrameWriter({sink, nullptr}); }),
              QStringLiteral("Invalid argument: '!currWriter'"));
    // The worker's constructor needs a callback object, and this one merely satisfies the
    // interface. The null writer is refused at construction, so the answers given here don't
    // matter.
    struct Idle : SetApi::ParallelFrameWorkerCallback
    {
        const RecordedImage* image(std::uint32_t) override { return nullptr; }
        bool isShutDown() const override { return true; }
        void imageWritten(std::uint32_t) override {}
        void workerError(std::uint32_t, const QString&) override {}
        void workerDone(std::uint32_t) override {}
    } idle;
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { SetApi::ParallelFrameWriterWorker(nullptr, idle, 0); }),
              QStringLiteral("Invalid argument: '!writer'"));

    ParallelFrameWriter writer({sink, std::make_shared<Sink>(), std::make_shared<Sink>()});
    // Two frames for three writers. The count is checked before anything is handed out, so sink 0
    // gets nothing although a frame for it was there.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>(
                  [&] { writer.write(RecordingTest::Raw16Image(2, QSize(2, 2))); }),
              QStringLiteral("Invalid argument: 'frameCount != unsigned(m_writers.size())'"));
    EXPECT_TRUE(sink->frames.empty());
    EXPECT_TRUE(writer.write(RecordingTest::Raw16Image(3, QSize(2, 2))).isEmpty());
    // One frame, from the valid image alone: the refused one left nothing behind to be written
    // later.
    EXPECT_EQ(sink->frames.size(), 1u);

    writer.shutdown();
    // The sinks are released: only the test holds this one now.
    EXPECT_EQ(sink.use_count(), 1);
    // The frame count is compared first, also after shutdown. An image without frames matches the
    // writers left, which are none, and so reaches the message about the shutdown.
    EXPECT_EQ(thrownMessage<RTE::InvalidRequest>([&] { writer.write(RecordedImage()); }),
              QStringLiteral("Parallel frame writer already shut down"));
    // One frame against no writers fails the count check, so the caller gets the argument error
    // here and not the one about the shutdown.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>(
                  [&] { writer.write(RecordingTest::Raw16Image(1, QSize(2, 2))); }),
              QStringLiteral("Invalid argument: 'frameCount != unsigned(m_writers.size())'"));
    // A second shutdown has nothing left to stop and must return without throwing or waiting
    // forever.
    writer.shutdown();
}

// A writer that never wrote starts no thread and is gone at once.
TEST(ParallelFrameWriter, NeverUsedWriterEndsAtOnce)
{
    auto sink = std::make_shared<Sink>();
    {
        ParallelFrameWriter writer({sink});
        // One reference is held by the test and one by the writer; the temporary list passed to
        // the constructor is already gone.
        EXPECT_EQ(sink.use_count(), 2);
    }
    // The destructor alone gives the sink back, without a call to shutdown.
    EXPECT_EQ(sink.use_count(), 1);
    EXPECT_TRUE(sink->threads.empty());
}

} // namespace

} // namespace parallel_frame_writer_test_file
