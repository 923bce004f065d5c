/*
 * Queues recorded images and writes them to a set on one worker thread, so that the caller does
 * not wait for the disk. store fills the queue, run empties it in order and write hands each image
 * to the sink. m_queueMutex guards the queue, the error text and the removal of the sink; the
 * worker uses the sink without it, so finishSink must run only after the join. Before writtenSet,
 * end the work with stop or abort and call waitUntilDone, or call close, which stops, joins and
 * closes the sink.
 */
#include "Cohort/StreamSetWriter.h"

#include "Cohort/BufferStreamWriter.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"

#include "Keel/Exception.h"

#include "Tessera/ImageBufferVariant.h"
#include "Tessera/RecordedImage.h"

#include <exception>
#include <functional>
#include <system_error>
#include <utility>

namespace SetApi {

namespace {

// The stream set's own image writer, without mask streams.
class StreamSetSink : public RecordedImageSink
{
public:
    StreamSetSink(const QString& path, BufferApi::BufferPackType_t packType)
        : m_writer(path, I_Set::SET_TYPE_IMAGE_RECORDING, packType)
    {
        m_writer.DisableMaskStorage();
    }

    void Store(const DataObjects::RecordedImage& image) override { m_writer.Store(image); }
    void Store(const DataObjects::ImageBufferVariant& buffer) override { m_writer.Store(buffer); }
    void Finish() override { m_writer.Close(); }

private:
    BufferStreamWriter m_writer;
};

} // namespace

// The sink is opened on m_path, so m_path must be declared ahead of m_sink.
StreamSetWriter::StreamSetWriter(const QString& path, BufferApi::BufferPackType_t packType)
    : m_path(C_SetUtilities::PrepareSetName(path)), m_sink(std::make_unique<StreamSetSink>(m_path, packType))
{
    start();
}

StreamSetWriter::StreamSetWriter(const QString& path, std::unique_ptr<RecordedImageSink> sink)
    : m_path(C_SetUtilities::PrepareSetName(path)), m_sink(std::move(sink))
{
    RTE_VERIFY(m_sink, QStringLiteral("StreamSet must be created"));
    start();
}

StreamSetWriter::~StreamSetWriter()
{
    close();
}

void StreamSetWriter::start()
{
    m_worker = std::thread([this] { run(); });
    m_workerId = m_worker.get_id();
}

void StreamSetWriter::store(std::shared_ptr<const DataObjects::RecordedImage> image)
{
    RTE_VERIFY(image, QStringLiteral("Image must not be empty"));
    // The compression flag is taken now, not at writing time, so setCompressed affects only images
    // stored after it. An image that finds stop or abort already set is dropped without an error.
    Entry entry{std::move(image), m_compressed.load()};
    if (m_abort || m_stop)
        return;
    const std::lock_guard<std::mutex> lock(m_queueMutex);
    RTE_VERIFY(m_sink, QStringLiteral("StreamSet must be created"));
    m_queue.push_back(std::move(entry));
    m_wake.notify_one();
}

void StreamSetWriter::setCompressed(bool compressed)
{
    m_compressed = compressed;
}

std::uint64_t StreamSetWriter::pendingImages() const
{
    // The image being written has already left the queue and is not counted.
    const std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

void StreamSetWriter::abort()
{
    // Images still queued are dropped, while one already being written is finished; stop lets the
    // queue run empty first.
    requestEnd(m_abort);
}

void StreamSetWriter::stop()
{
    requestEnd(m_stop);
}

void StreamSetWriter::requestEnd(std::atomic<bool>& request)
{
    {
        // Set under the lock so that the change cannot fall between the worker's test of the flags
        // and its going to sleep, where the wake-up would be lost and the join would hang.
        const std::lock_guard<std::mutex> lock(m_queueMutex);
        request = true;
    }
    m_wake.notify_all();
}

void StreamSetWriter::waitUntilDone()
{
    // Checked before the join lock: another thread may hold it while it joins this one.
    if (std::this_thread::get_id() == m_workerId)
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    const std::lock_guard<std::mutex> lock(m_joinMutex);
    if (m_worker.joinable())
        m_worker.join();
}

void StreamSetWriter::close()
{
    stop();
    waitUntilDone();
    finishSink();
}

bool StreamSetWriter::hasError() const
{
    const std::lock_guard<std::mutex> lock(m_queueMutex);
    return !m_errorText.isEmpty();
}

QString StreamSetWriter::errorText() const
{
    const std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_errorText;
}

std::shared_ptr<I_Set> StreamSetWriter::writtenSet()
{
    {
        const std::lock_guard<std::mutex> lock(m_joinMutex);
        RTE_VERIFY(!m_worker.joinable(), QStringLiteral("Stream format set writer did not finish the writing actions."));
    }
    finishSink();
    return C_SetFactory::Instance().Open(m_path, true);
}

void StreamSetWriter::finishSink()
{
    std::unique_ptr<RecordedImageSink> sink;
    {
        // Moving the pointer out means the sink is finished only once, however often this runs.
        // The lock must end before guarded, whose appendError takes the same non-recursive mutex.
        const std::lock_guard<std::mutex> lock(m_queueMutex);
        sink = std::move(m_sink);
    }
    // Closing the streams happens outside the lock: pendingImages and errorText stay quick.
    if (sink)
        guarded([&] { sink->Finish(); });
    sink.reset();
}

void StreamSetWriter::run()
{
    while (!m_abort) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            // stop counts only once the queue is empty: with two images queued both are still
            // written, and the next pass sets m_abort to end the loop.
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_abort || m_stop; });
            if (!m_abort && !m_queue.empty()) {
                entry = std::move(m_queue.front());
                m_queue.pop_front();
            } else if (m_stop) {
                // The queue is empty: the work is done.
                m_abort = true;
            }
        }
        if (!m_abort && entry.image)
            write(entry);
    }
}

void StreamSetWriter::write(const Entry& entry)
{
    // A failed image is recorded and the recording goes on.
    guarded([&] {
        // Compressed entries go to the sink as recorded; the others are decoded here, on the
        // worker thread.
        if (entry.compressed) {
            m_sink->Store(*entry.image);
        } else {
            const std::unique_ptr<DataObjects::ImageBufferVariant> decoded = entry.image->get();
            m_sink->Store(*decoded);
        }
    });
}

void StreamSetWriter::guarded(const std::function<void()>& action)
{
    // Whatever fails here must never leave the worker, where it would end the process, nor a
    // destructor.
    try {
        action();
    } catch (const RTE::Exception& exception) {
        appendError(exception.message());
    } catch (const std::exception& exception) {
        appendError(QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        appendError(QStringLiteral("Unknown failure while writing an image."));
    }
}

void StreamSetWriter::appendError(const QString& message)
{
    // Adds a line per failure and never clears the text, so hasError stays true after the first
    // one.
    const std::lock_guard<std::mutex> lock(m_queueMutex);
    m_errorText += message + QLatin1Char('\n');
}

} // namespace SetApi
