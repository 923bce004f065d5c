// The queued recording writer: order, the worker's states, the error text and the written set.
#include "RecordingTestSupport.h"
#include "SideStreamTestSupport.h"

#include "Cohort/I_Set.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"
#include "Cohort/StreamSetWriter.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "Tessera/ImageBufferVariant.h"
#include "Tessera/RecordedImage.h"

#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace stream_set_writer_test_file {

namespace {

using SetApi::StreamSetWriter;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;

// An image of one 16-bit frame, k pixels wide, so that the width tells the images apart.
std::shared_ptr<const DataObjects::RecordedImage> Tagged(int k)
{
    // A single row is enough: HeldSink reads the width of frame 0 back, so Tagged(2) is logged as
    // "R2" when stored as recorded. Stored decoded, it is logged as "D1", since the frame count is
    // 1 whatever the width.
    return std::make_shared<const DataObjects::RecordedImage>(RecordingTest::Raw16Image(1, QSize(k, 1)));
}

// What the stand-in sink saw, shared with the test because the writer owns and destroys the sink.
struct SinkLog
{
    // Guards stored, entered, holdFirst and destroyed, which the test thread and the worker both
    // touch. The tests set action and finish before the first store, so the worker finds them in
    // place.
    std::mutex mutex;
    // Signals both a new entry and the release, so the test thread and the worker may wait on it
    // at the same time; hence notify_all.
    std::condition_variable changed;
    // "R<width>" for an image stored as recorded, "D<frames>" for one stored decoded.
    std::vector<QString> stored;
    // Counts the Store calls begun, including those that throw later, so it can run ahead of the
    // size of stored.
    int entered = 0;
    // While set, the worker stays inside the first image.
    bool holdFirst = false;
    // Set by the sink's destructor. The test can still read it afterwards because it shares
    // ownership of the log.
    bool destroyed = false;
    // Runs inside every Store before it is recorded; what it throws, the Store throws.
    std::function<void(int call)> action;
    // Runs when the writer finishes the set; what it throws, finishing throws.
    std::function<void()> finish;

    // Returns once the given number of Store calls has begun. With holdFirst set, waitEntered(1)
    // pins the worker inside the first image, which makes the number of images still queued
    // predictable.
    void waitEntered(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return entered >= count; });
    }
    // The flag changes under the mutex, so a worker that has just tested it cannot miss the
    // wake-up. A second call does no harm, which matters because ~HeldWriter calls it again.
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            holdFirst = false;
        }
        changed.notify_all();
    }
    // Hands out a copy made under the lock, so a test can compare it while the worker may still
    // append.
    std::vector<QString> images()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return stored;
    }
};

// Takes the place of the real sink: it writes no files, logs what reaches it, and lets the test
// hold the worker or make it fail at a chosen call.
class HeldSink : public SetApi::RecordedImageSink
{
public:
    explicit HeldSink(std::shared_ptr<SinkLog> log) : m_log(std::move(log)) {}
    ~HeldSink() override
    {
        const std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->destroyed = true;
    }

    void Store(const DataObjects::RecordedImage& image) override
    {
        enter(QStringLiteral("R%1").arg(image.frameSize(0).width()));
    }
    void Store(const DataObjects::ImageBufferVariant& buffer) override
    {
        enter(QStringLiteral("D%1").arg(buffer.getFrameCount()));
    }
    void Finish() override
    {
        // An empty std::function would throw std::bad_function_call, so it is tested first. A test
        // that sets no finish gets a set that finishes without failure.
        if (m_log->finish)
            m_log->finish();
    }

private:
    // Counts the call, waits if it is the held first one, runs the action and then records the
    // name. An action that throws skips the recording: if call 2 of three throws, stored holds R1
    // and R3.
    void enter(const QString& name)
    {
        std::function<void(int)> action;
        int call = 0;
        {
            std::unique_lock<std::mutex> lock(m_log->mutex);
            call = ++m_log->entered;
            m_log->changed.notify_all();
            // Call numbers start at 1 and only call 1 can be held. The wait gives up the mutex, so
            // the test can call release() or images() meanwhile.
            m_log->changed.wait(lock, [&] { return call > 1 || !m_log->holdFirst; });
            // Copied under the lock but run after it is given up, so an action that blocks, such
            // as one calling waitUntilDone, does not keep the test out of the log.
            action = m_log->action;
        }
        if (action)
            action(call);
        const std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->stored.push_back(name);
    }

    std::shared_ptr<SinkLog> m_log;
};

// Couples a writer with a HeldSink and keeps the log reachable after the sink has gone to the
// writer.
struct HeldWriter
{
    explicit HeldWriter(bool hold = false) : log(std::make_shared<SinkLog>())
    {
        // Set before the writer exists, so the first image cannot slip past the hold.
        log->holdFirst = hold;
        writer = std::make_unique<StreamSetWriter>(folder.Path(QStringLiteral("Recording")),
                                                   std::make_unique<HeldSink>(log));
    }
    ~HeldWriter()
    {
        // Runs before the members are destroyed. A test that leaves early on a failed assertion
        // may still have the worker held, and the writer could then not finish its thread.
        log->release();
    }

    // Members are destroyed in reverse order: the writer goes first, then the log, then the folder
    // that the writer was given a path in.
    Folder folder;
    std::shared_ptr<SinkLog> log;
    std::unique_ptr<StreamSetWriter> writer;
};

using Names = std::vector<QString>;

// Two frames of 3 x 2 pixels, one per camera. A pixel is base + 100 * camera + index, so base 2000
// gives 2000 to 2005 for camera 0 and 2100 to 2105 for camera 1, and a mix-up of image, camera or
// position shows in the value.
std::shared_ptr<const DataObjects::RecordedImage> TwoCameras(unsigned short base)
{
    DataObjects::RecordedImage image;
    for (unsigned int camera = 0; camera < 2; ++camera) {
        std::vector<unsigned short> pixels(6);
        for (std::size_t p = 0; p < pixels.size(); ++p)
            pixels[p] = static_cast<unsigned short>(base + 100 * camera + p);
        image.append(std::make_unique<DataObjects::RecordedFrame>(
            QSize(3, 2), RecordingTest::BlockOf(RecordingTest::Raw16Bytes(pixels)),
            std::make_unique<DataObjects::FrameDecoder::Raw16>(), DataObjects::FrameTransformerChain()));
    }
    return std::make_shared<const DataObjects::RecordedImage>(std::move(image));
}

TEST(StreamSetWriter, RecordsIntoAStreamSetInOrder)
{
    // Stored as recorded or decoded first, the streams hold the same pixels.
    for (const bool compressed : {true, false}) {
        SCOPED_TRACE(compressed);
        Folder folder;
        const QString path = folder.Path(QStringLiteral("Recording"));
        StreamSetWriter writer(path, 0);
        writer.setCompressed(compressed);
        for (unsigned short base : {1000, 2000, 3000})
            writer.store(TwoCameras(base));
        writer.stop();
        // stop() only asks the worker to end after the queue. The join must come before the checks
        // below, since writtenSet() throws until then.
        writer.waitUntilDone();
        EXPECT_EQ(writer.pendingImages(), 0u);
        EXPECT_FALSE(writer.hasError());
        EXPECT_EQ(writer.errorText(), QString());
        EXPECT_TRUE(writer.writtenSet());

        for (unsigned int camera = 0; camera < 2; ++camera) {
            SetApi::ImsFrameReader reader;
            // Each camera has its own stream folder, Frame0 and Frame1, holding that camera's
            // frame of every image.
            reader.Open(path + QStringLiteral("/Frame%1").arg(camera));
            ASSERT_EQ(reader.GetImageCount(), 3u);
            for (unsigned int k = 0; k < 3; ++k) {
                unsigned short pixels[6] = {};
                reader.LoadFrame(k, 0, pixels);
                // For camera 1 and k = 2 the first pixel is 3000 + 100 = 3100 and the last 3105,
                // which checks the storing order and both ends of the frame.
                EXPECT_EQ(pixels[0], 1000 * (k + 1) + 100 * camera) << camera << " " << k;
                EXPECT_EQ(pixels[5], 1000 * (k + 1) + 100 * camera + 5) << camera << " " << k;
            }
        }
        // A second recording on the same set is refused when it is created.
        EXPECT_TRUE(MessageOf([&] { StreamSetWriter again(path, 0); }).contains(QStringLiteral("already exists")));
    }
}

TEST(StreamSetWriter, AnImageTheSetRefusesIsReportedAndTheRecordingGoesOn)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("Recording"));
    QString refused;
    {
        // The inner scope destroys the writer before the reader opens the stream; the error text
        // is copied out for that reason.
        StreamSetWriter writer(path, 0);
        writer.store(TwoCameras(1000));
        // A recording of camera frames takes no decoded images.
        writer.setCompressed(false);
        writer.store(TwoCameras(2000));
        writer.setCompressed(true);
        writer.store(TwoCameras(3000));
        writer.close();
        refused = writer.errorText();
        EXPECT_TRUE(writer.hasError());
    }
    EXPECT_EQ(refused, QStringLiteral("Stream set writer: a recording of camera frames takes no buffers.\n"));
    SetApi::ImsFrameReader reader;
    reader.Open(path + QStringLiteral("/Frame1"));
    // The refused image leaves no gap: index 1 is the third store, so camera 1 starts with 3000 +
    // 100 = 3100.
    ASSERT_EQ(reader.GetImageCount(), 2u);
    unsigned short pixels[6] = {};
    reader.LoadFrame(1, 0, pixels);
    EXPECT_EQ(pixels[0], 3100);
}

TEST(StreamSetWriter, AnEmptyImageIsRefusedAndNothingQueued)
{
    HeldWriter held;
    // The null pointer is refused by an exception on the calling thread, so it does not count as a
    // worker failure and hasError() stays false.
    EXPECT_EQ(MessageOf([&] { held.writer->store(nullptr); }), QStringLiteral("Image must not be empty"));
    EXPECT_EQ(held.writer->pendingImages(), 0u);
    held.writer->close();
    EXPECT_EQ(held.log->images(), Names{});
    EXPECT_FALSE(held.writer->hasError());
}

TEST(StreamSetWriter, WrittenSetOnlyOnceTheWorkerIsJoined)
{
    HeldWriter held(true);
    held.writer->store(Tagged(1));
    const QString unfinished = QStringLiteral("Stream format set writer did not finish the writing actions.");
    EXPECT_EQ(MessageOf([&] { held.writer->writtenSet(); }), unfinished);
    // Ending is a request only. The worker is still held in image 1, so the set stays unavailable
    // until release() and close() below.
    held.writer->stop();
    // Asked to end, but still inside the image.
    EXPECT_EQ(MessageOf([&] { held.writer->writtenSet(); }), unfinished);
    held.log->release();
    held.writer->close();
    EXPECT_TRUE(held.log->destroyed);
    const std::shared_ptr<SetApi::I_Set> set = held.writer->writtenSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetPath(), held.folder.Path(QStringLiteral("Recording")));
    EXPECT_EQ(held.log->images(), Names{QStringLiteral("R1")});
}

// The second of three images fails in four ways: with the library's exception, a standard one,
// std::bad_alloc and a thrown int. Each must become one line of text, and the worker must carry on
// with the third image.
TEST(StreamSetWriter, FailuresOnTheWorkerGoIntoTheErrorText)
{
    struct Case
    {
        const char* name;
        std::function<void()> fail;
        QString text;
    };
    const std::vector<Case> cases = {
        {"set failure", [] { throw RTE::VerificationFailed(QStringLiteral("M")); }, QStringLiteral("M\n")},
        {"standard failure", [] { throw std::runtime_error("disk gone"); }, QStringLiteral("disk gone\n")},
        {"out of memory", [] { throw std::bad_alloc(); }, QStringLiteral("std::bad_alloc\n")},
        {"anything else", [] { throw 7; }, QStringLiteral("Unknown failure while writing an image.\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldWriter held;
        // Set before the first store, so the worker sees it from its first call on.
        held.log->action = [&](int call) {
            if (call == 2)
                c.fail();
        };
        for (int k = 1; k <= 3; ++k)
            held.writer->store(Tagged(k));
        held.writer->stop();
        held.writer->waitUntilDone();
        EXPECT_TRUE(held.writer->hasError());
        EXPECT_EQ(held.writer->errorText(), c.text);
        EXPECT_EQ(held.log->images(), (Names{QStringLiteral("R1"), QStringLiteral("R3")}));
        // Errors do not change what store does: the writer is ending, so the image is dropped.
        held.writer->store(Tagged(4));
        EXPECT_EQ(held.writer->pendingImages(), 0u);
    }
}

TEST(StreamSetWriter, EveryFailureHasItsLine)
{
    HeldWriter held;
    // Call numbers start at 1 and follow the storing order, so the expected text also shows that
    // the lines keep that order.
    held.log->action = [](int call) { throw RTE::Exception(QStringLiteral("image %1").arg(call)); };
    for (int k = 1; k <= 3; ++k)
        held.writer->store(Tagged(k));
    held.writer->close();
    EXPECT_EQ(held.writer->errorText(), QStringLiteral("image 1\nimage 2\nimage 3\n"));
}

// Finishing the set can fail as well (a stream that cannot be completed): its failure joins the
// failures of the images, and the sink is released all the same.
TEST(StreamSetWriter, AFailureToFinishTheSetGoesIntoTheErrorText)
{
    HeldWriter held;
    held.log->action = [](int call) {
        if (call == 1)
            throw RTE::Exception(QStringLiteral("image 1"));
    };
    held.log->finish = [] { throw RTE::Exception(QStringLiteral("closing failed")); };
    held.writer->store(Tagged(1));
    held.writer->store(Tagged(2));
    held.writer->close();
    EXPECT_TRUE(held.log->destroyed);
    EXPECT_EQ(held.writer->errorText(), QStringLiteral("image 1\nclosing failed\n"));
    // R1 is absent because the action threw before the name was recorded.
    EXPECT_EQ(held.log->images(), Names{QStringLiteral("R2")});
}

TEST(StreamSetWriter, AbortWithTheWorkerInsideTheFirstImage)
{
    // Watches the second image without owning it. The shared pointer is moved into store(), so
    // from then on the writer alone keeps the image alive.
    std::weak_ptr<const DataObjects::RecordedImage> second;
    {
        HeldWriter held(true);
        auto image = Tagged(2);
        second = image;
        held.writer->store(Tagged(1));
        held.writer->store(std::move(image));
        held.writer->store(Tagged(3));
        // Without this wait the worker might not have taken image 1 yet and the count could be 3.
        // Once it is inside, images 2 and 3 are pending.
        held.log->waitEntered(1);
        EXPECT_EQ(held.writer->pendingImages(), 2u);
        held.writer->abort();
        // Neither fails nor queues.
        held.writer->store(Tagged(4));
        EXPECT_EQ(held.writer->pendingImages(), 2u);
        held.log->release();
        held.writer->waitUntilDone();
        // Abort lets the image in hand finish but starts no further one; images 2 and 3 stay
        // queued until the writer is destroyed.
        EXPECT_EQ(held.log->images(), Names{QStringLiteral("R1")});
        EXPECT_EQ(held.writer->pendingImages(), 2u);
        EXPECT_FALSE(second.expired());
        held.writer.reset();
        EXPECT_EQ(held.log->images(), Names{QStringLiteral("R1")});
        EXPECT_TRUE(held.log->destroyed);
    }
    // Released unwritten with the writer.
    EXPECT_TRUE(second.expired());
}

TEST(StreamSetWriter, StopWritesTheQueueAndDropsLaterImages)
{
    HeldWriter held(true);
    held.writer->store(Tagged(1));
    held.writer->store(Tagged(2));
    held.log->waitEntered(1);
    held.writer->stop();
    held.writer->store(Tagged(3));
    // Image 1 is with the worker and image 3 was dropped, so only image 2 counts. Unlike abort(),
    // stop() still has it written.
    EXPECT_EQ(held.writer->pendingImages(), 1u);
    held.log->release();
    held.writer->waitUntilDone();
    EXPECT_EQ(held.log->images(), (Names{QStringLiteral("R1"), QStringLiteral("R2")}));
    EXPECT_EQ(held.writer->pendingImages(), 0u);
}

TEST(StreamSetWriter, EachImageKeepsTheCompressionOfItsStore)
{
    HeldWriter held(true);
    held.writer->store(Tagged(1));
    // With the worker held in image 1, images 2 and 3 wait in the queue while the setting changes.
    // Were it read at writing time, image 2 would be logged as R2 instead of D1.
    held.log->waitEntered(1);
    held.writer->setCompressed(false);
    held.writer->store(Tagged(2));
    held.writer->setCompressed(true);
    held.writer->store(Tagged(3));
    held.log->release();
    held.writer->close();
    EXPECT_EQ(held.log->images(), (Names{QStringLiteral("R1"), QStringLiteral("D1"), QStringLiteral("R3")}));
}

TEST(StreamSetWriter, WaitUntilDoneJoinsOnceAndNeverOnTheWorker)
{
    HeldWriter held(true);
    std::error_code onWorker;
    // Calls waitUntilDone on the worker itself, where a join would wait for its own thread. The
    // error is caught here, so the image is still recorded as R1.
    held.log->action = [&](int) {
        try {
            held.writer->waitUntilDone();
        } catch (const std::system_error& error) {
            onWorker = error.code();
        }
    };
    held.writer->store(Tagged(1));
    held.log->waitEntered(1);
    held.writer->stop();
    // Two threads wait for the same worker at once, and both must return although a thread can be
    // joined just once. The later call checks that waiting after the join returns too.
    std::thread other([&] { held.writer->waitUntilDone(); });
    held.log->release();
    held.writer->waitUntilDone();
    other.join();
    held.writer->waitUntilDone();
    // Read after the worker has been joined, so its write to onWorker is complete and visible
    // here.
    EXPECT_EQ(onWorker, std::errc::resource_deadlock_would_occur);
    EXPECT_EQ(held.log->images(), Names{QStringLiteral("R1")});
}

} // namespace

} // namespace stream_set_writer_test_file
