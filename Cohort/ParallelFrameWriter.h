#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace DataObjects {
class RecordedFrameWriter;
class RecordedImage;
} // namespace DataObjects

namespace SetApi {

// How a worker of the parallel frame writer talks to its writer.
class ParallelFrameWorkerCallback
{
public:
    ParallelFrameWorkerCallback() = default;
    ParallelFrameWorkerCallback(const ParallelFrameWorkerCallback&) = delete;
    ParallelFrameWorkerCallback& operator=(const ParallelFrameWorkerCallback&) = delete;
    virtual ~ParallelFrameWorkerCallback() = default;

    // Waits until an image waits for that worker and takes it, or until the writer shuts down:
    // null then.
    virtual const DataObjects::RecordedImage* image(std::uint32_t writerIndex) = 0;
    virtual bool isShutDown() const = 0;
    // The worker has handled its frame of the current image, written or failed.
    virtual void imageWritten(std::uint32_t writerIndex) = 0;
    virtual void workerError(std::uint32_t writerIndex, const QString& text) = 0;
    // The worker leaves its loop for good.
    virtual void workerDone(std::uint32_t writerIndex) = 0;
};

// Writes frame i of every recorded image through frame sink i, on a thread of its own.
class ParallelFrameWriterWorker
{
public:
    // Throws RTE::InvalidArgumentError for an empty sink.
    ParallelFrameWriterWorker(std::shared_ptr<DataObjects::RecordedFrameWriter> writer,
                              ParallelFrameWorkerCallback& callback, std::uint32_t index);

    // Takes images until the writer shuts down, then reports itself done.
    void run();

private:
    void writeFrameOf(const DataObjects::RecordedImage& image);

    std::shared_ptr<DataObjects::RecordedFrameWriter> m_writer;
    ParallelFrameWorkerCallback& m_callback;
    std::uint32_t m_index;
};

// Writes the frames of one recorded image side by side, frame i through sink i on thread i, and
// returns when every frame is handled, with the texts of the frames that failed. The threads
// start with the first image and wait, without using the processor, for the next one.
class ParallelFrameWriter : private ParallelFrameWorkerCallback
{
public:
    // Throws RTE::InvalidArgumentError for an empty list or an empty sink; starts no thread.
    explicit ParallelFrameWriter(const std::vector<std::shared_ptr<DataObjects::RecordedFrameWriter>>& writers);
    ~ParallelFrameWriter() override;

    // Blocks until every frame of the image is handled; one text per failed frame, in the order
    // in which they failed. Called from one thread at a time.
    QList<QString> write(const DataObjects::RecordedImage& image);
    // Stops and joins the workers and forgets the sinks; later writes are refused.
    void shutdown();

private:
    const DataObjects::RecordedImage* image(std::uint32_t writerIndex) override;
    bool isShutDown() const override;
    void imageWritten(std::uint32_t writerIndex) override;
    void workerError(std::uint32_t writerIndex, const QString& text) override;
    void workerDone(std::uint32_t writerIndex) override;

    void startWorkersIf();
    void setImage(const DataObjects::RecordedImage& image);

    std::vector<std::shared_ptr<DataObjects::RecordedFrameWriter>> m_writers;
    std::atomic<std::int32_t> m_activeWorkers{0};
    // Guarded by m_mutex.
    std::int32_t m_imagesWritten = 0;
    std::atomic<std::uint32_t> m_shutDown{0};
    std::mutex m_mutex;
    // Workers wait on it for their next frame or the shutdown.
    std::condition_variable m_imageReady;
    // write waits on it for the frames of the image.
    std::condition_variable m_frameHandled;
    std::vector<const DataObjects::RecordedImage*> m_currImages;
    QList<QString> m_errors;
    std::vector<std::thread> m_threads;
};

} // namespace SetApi
