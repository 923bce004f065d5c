/*
 * Spreads the frames of one image over a fixed set of threads and waits for them all. write puts
 * the same image pointer into the slot of each worker and sleeps; worker i empties its slot,
 * writes frame i through its own sink and raises a count, and write returns the collected error
 * texts once the count reaches the number of frames. Slots, texts and count are exchanged under
 * m_mutex, with one condition for each direction. The threads start in the first write and end in
 * shutdown, which the destructor calls too.
 */
#include "Cohort/ParallelFrameWriter.h"

#include "Keel/Exception.h"

#include "Tessera/RecordedFrameWriter.h"
#include "Tessera/RecordedImage.h"

#include <QCoreApplication>

namespace SetApi {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SetApi::ParallelFrameWriter", text);
}

} // namespace

ParallelFrameWriterWorker::ParallelFrameWriterWorker(std::shared_ptr<DataObjects::RecordedFrameWriter> writer,
                                                     ParallelFrameWorkerCallback& callback, std::uint32_t index)
    : m_writer(std::move(writer)), m_callback(callback), m_index(index)
{
    if (!m_writer)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: '!writer'"));
}

void ParallelFrameWriterWorker::run()
{
    // image is asked before isShutDown, so a worker whose slot is still filled at the shutdown
    // writes that frame before it leaves.
    for (;;) {
        if (const DataObjects::RecordedImage* image = m_callback.image(m_index))
            writeFrameOf(*image);
        else if (m_callback.isShutDown())
            break;
    }
    m_callback.workerDone(m_index);
}

void ParallelFrameWriterWorker::writeFrameOf(const DataObjects::RecordedImage& image)
{
    // An exception that left the thread's function would end the process, so a failed write
    // becomes a text.
    try {
        image.writeFrame(*m_writer, m_index);
    } catch (const RTE::Exception& e) {
        m_callback.workerError(m_index, tr("Failed to write image: ") + e.message());
    } catch (...) {
        m_callback.workerError(m_index, tr("Failed to write image: Unknown error"));
    }
    // Runs after a failure too, and only after workerError: without the count write would wait for
    // good, and a text added after the count could miss the returned list.
    m_callback.imageWritten(m_index);
}

ParallelFrameWriter::ParallelFrameWriter(const std::vector<std::shared_ptr<DataObjects::RecordedFrameWriter>>& writers)
    : m_writers(writers)
{
    if (m_writers.empty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: 'writers.empty()'"));
    for (const auto& currWriter : m_writers) {
        if (!currWriter)
            RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: '!currWriter'"));
    }
    m_currImages.assign(m_writers.size(), nullptr);
}

ParallelFrameWriter::~ParallelFrameWriter()
{
    shutdown();
}

QList<QString> ParallelFrameWriter::write(const DataObjects::RecordedImage& image)
{
    const unsigned int frameCount = image.frameCount();
    // Worker i writes frame i, so the numbers must match: with 4 sinks, an image of 3 frames would
    // send worker 3 to a frame that does not exist.
    if (frameCount != unsigned(m_writers.size()))
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("Invalid argument: 'frameCount != unsigned(m_writers.size())'"));
    if (m_shutDown.load())
        RTE_THROW(RTE::InvalidRequest, tr("Parallel frame writer already shut down"));
    startWorkersIf();
    if (m_activeWorkers.load() != std::int32_t(m_writers.size()))
        RTE_THROW(RTE::VerificationFailed, tr("The number of workers and writers must be identical."));
    if (m_currImages.size() != m_writers.size())
        RTE_THROW(RTE::VerificationFailed,
                  tr("The number of current images and the number of writers must be identical."));

    std::unique_lock lock(m_mutex);
    m_errors.clear();
    // Zeroed before the image is handed out, because workers can finish before write holds the
    // lock again.
    m_imagesWritten = 0;
    // setImage locks m_mutex itself, and a std::mutex cannot be locked twice by one thread.
    lock.unlock();
    setImage(image);
    lock.lock();
    // The condition is tested before sleeping, so frames handled in the meantime are not missed.
    // The workers hold a bare pointer to the image, which must therefore outlive this wait.
    m_frameHandled.wait(lock, [&] { return m_imagesWritten >= std::int32_t(frameCount); });
    QList<QString> errors = m_errors;
    m_errors.clear();
    return errors;
}

void ParallelFrameWriter::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex although it is atomic: otherwise a worker could test the flag, miss
        // the notification and then sleep for good, blocking the join.
        m_shutDown = 1;
    }
    m_imageReady.notify_all();
    // The workers read m_currImages until they end, so the join comes before the clearing. A
    // second call finds no threads left.
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    m_writers.clear();
    m_currImages.clear();
}

void ParallelFrameWriter::startWorkersIf()
{
    if (m_activeWorkers.load() != 0)
        return;
    std::lock_guard lock(m_mutex);
    ParallelFrameWorkerCallback& callback = *this;
    for (const auto& writer : m_writers) {
        // The number of workers started so far serves as the index: three sinks give 0, 1 and 2.
        auto worker =
            std::make_unique<ParallelFrameWriterWorker>(writer, callback, std::uint32_t(m_activeWorkers.load()));
        // The thread inherits the scheduling of the thread that writes the first image.
        m_threads.emplace_back([worker = std::move(worker)] { worker->run(); });
        ++m_activeWorkers;
    }
}

void ParallelFrameWriter::setImage(const DataObjects::RecordedImage& image)
{
    {
        std::lock_guard lock(m_mutex);
        for (auto& slot : m_currImages)
            slot = &image;
    }
    m_imageReady.notify_all();
}

const DataObjects::RecordedImage* ParallelFrameWriter::image(std::uint32_t writerIndex)
{
    std::unique_lock lock(m_mutex);
    if (writerIndex >= m_currImages.size())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: 'writerIndex >= m_currImages.size()'"));
    m_imageReady.wait(lock, [&] { return m_currImages[writerIndex] != nullptr || m_shutDown.load() != 0; });
    // Emptying the slot under the lock makes a worker handle an image once; null comes out only at
    // the shutdown.
    return std::exchange(m_currImages[writerIndex], nullptr);
}

bool ParallelFrameWriter::isShutDown() const
{
    return m_shutDown.load() != 0;
}

void ParallelFrameWriter::imageWritten(std::uint32_t)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_imagesWritten;
    }
    m_frameHandled.notify_one();
}

void ParallelFrameWriter::workerError(std::uint32_t, const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_errors.append(text.isEmpty() ? tr("Unknown error") : text);
}

void ParallelFrameWriter::workerDone(std::uint32_t)
{
    if (m_activeWorkers.load() == 0)
        RTE_THROW(RTE::VerificationFailed, tr("No active workers."));
    --m_activeWorkers;
}

} // namespace SetApi
