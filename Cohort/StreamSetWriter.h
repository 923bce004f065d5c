#pragma once

#include "Cohort/I_Set.h"

#include "Stratum/DataType.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace DataObjects {
class ImageBufferVariant;
class RecordedImage;
} // namespace DataObjects

namespace SetApi {

// Where the recording writer's worker puts each image: the stream set's image writer, or a
// stand-in of the caller's own.
class RecordedImageSink
{
public:
    virtual ~RecordedImageSink() = default;
    // The image as the camera gave it.
    virtual void Store(const DataObjects::RecordedImage& image) = 0;
    // The image decoded and corrected.
    virtual void Store(const DataObjects::ImageBufferVariant& buffer) = 0;
    // Finishes what was stored; throws when that fails.
    virtual void Finish() {}
};

// Records camera images into a new stream set without waiting for the disk: store queues the
// image and returns; one worker thread writes the queued images in their order. Failures of the
// worker, and of finishing the set, are kept as text, one line each, and do not stop the
// recording; an image that failed is not in the set, the images before and after it are.
class StreamSetWriter
{
public:
    // Creates the stream set (its failures pass through) and starts the worker.
    StreamSetWriter(const QString& path, BufferApi::BufferPackType_t packType);
    // Records into the sink in place of a stream set; the path is the set's that writtenSet opens.
    StreamSetWriter(const QString& path, std::unique_ptr<RecordedImageSink> sink);
    StreamSetWriter(const StreamSetWriter&) = delete;
    StreamSetWriter& operator=(const StreamSetWriter&) = delete;
    // Stops, waits for the queue to be written, finishes the set; images left after an abort are
    // released unwritten.
    ~StreamSetWriter();

    // Queues the image; dropped silently once stop or abort was asked for.
    void store(std::shared_ptr<const DataObjects::RecordedImage> image);
    // True (the default): later images are stored as recorded; false: decoded first.
    void setCompressed(bool compressed);
    std::uint64_t pendingImages() const;
    // The worker ends after the image it is writing; queued images stay unwritten.
    void abort();
    // The worker writes every queued image, then ends.
    void stop();
    // Joins the worker; returns at once when it is joined already. Call after stop or abort; on
    // the worker itself it fails with the system error of a deadlock.
    void waitUntilDone();
    // Stop, wait until done, finish the set.
    void close();
    bool hasError() const;
    QString errorText() const;
    // Finishes the set and opens it through the set factory; only once the worker is joined.
    std::shared_ptr<I_Set> writtenSet();

private:
    struct Entry
    {
        std::shared_ptr<const DataObjects::RecordedImage> image;
        bool compressed = true;
    };

    void start();
    void run();
    void write(const Entry& entry);
    // Runs the action; its failure goes into the error text.
    void guarded(const std::function<void()>& action);
    void appendError(const QString& message);
    void requestEnd(std::atomic<bool>& request);
    void finishSink();

    QString m_path;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_compressed{true};
    // Used by the worker only while it runs, afterwards by the thread that finishes the set.
    std::unique_ptr<RecordedImageSink> m_sink;
    std::deque<Entry> m_queue;
    QString m_errorText;
    mutable std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::mutex m_joinMutex;
    std::thread m_worker;
    // Set once by the constructor.
    std::thread::id m_workerId;
};

} // namespace SetApi
