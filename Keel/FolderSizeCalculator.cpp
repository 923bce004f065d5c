/*
 * Measures folders on a job queue and keeps one entry per path, whose state decides what becomes
 * of a request or a result. A job measures without holding the lock, takes it to store the size,
 * and calls the callback after releasing it. m_lock guards the entries and the callback, while
 * m_control is shared by the queue and the running measurements, so that cancelling it reaches
 * both.
 */
#include "Keel/FolderSizeCalculator.h"

#include "Keel/OperatingSystem/FileSystem.h"

namespace RTE {

FolderSizeCalculator::FolderSizeCalculator(Callback callback, int workerCount) :
    m_callback(std::move(callback)),
    m_queue(4294967295u, workerCount > 0 ? unsigned(workerCount) : 0u, m_control,
            QStringLiteral("FolderSizeCalculatorThread"))
{
}

FolderSizeCalculator::~FolderSizeCalculator()
{
    stop();
}

void FolderSizeCalculator::update(const QString& path)
{
    std::lock_guard lock(m_lock);
    enqueue(path);
}

void FolderSizeCalculator::enable(bool on)
{
    m_enabled = on;
    if (!on)
        return;
    std::lock_guard lock(m_lock);
    // enqueue only looks up paths that already have an entry here, so the map does not grow during
    // the loop.
    for (const auto& [path, entry] : m_entries) {
        if (entry.state == State::Waiting)
            enqueue(path);
    }
}

std::int64_t FolderSizeCalculator::getSize(const QString& path) const
{
    std::lock_guard lock(m_lock);
    const auto found = m_entries.find(path);
    // While a folder is being measured again, its previous size is still returned.
    return found == m_entries.end() ? -1 : found->second.size;
}

bool FolderSizeCalculator::isRemoved(const QString& path) const
{
    std::lock_guard lock(m_lock);
    const auto found = m_entries.find(path);
    return found != m_entries.end() && found->second.state == State::Removed;
}

void FolderSizeCalculator::remove(const QString& path)
{
    std::lock_guard lock(m_lock);
    // An unknown path gets an entry too, with size -1, so that isRemoved holds for it as well.
    m_entries[path].state = State::Removed;
}

void FolderSizeCalculator::setSize(const QString& path, std::int64_t size)
{
    std::lock_guard lock(m_lock);
    Entry& entry = m_entries[path];
    entry.size = size;
    entry.state = State::Known;
}

void FolderSizeCalculator::stop()
{
    {
        std::lock_guard lock(m_lock);
        for (auto& [path, entry] : m_entries)
            entry.state = State::Removed;
        // Under the lock, so that a worker never calls a callback that is being cleared.
        m_callback = nullptr;
    }
    m_control.cancel();
    m_queue.Cancel();
}

void FolderSizeCalculator::enqueue(const QString& path)
{
    if (!m_enabled) {
        m_entries[path].state = State::Waiting;
        return;
    }
    Entry& entry = m_entries[path];
    if (entry.state == State::Queued)
        return;
    // Known and Removed folders get here too, so an update after remove brings the folder back.
    entry.state = State::Queued;
    // Running out of room would block under the lock; the queue holds 4294967295 jobs.
    m_queue.Enqueue([this, path] { determineFolderSize(path); });
}

void FolderSizeCalculator::determineFolderSize(const QString& path)
{
    if (isRemoved(path))
        return;
    const auto size = std::int64_t(FileSystem::DirSize(path, m_control, true));
    Callback callback;
    {
        std::lock_guard lock(m_lock);
        const auto found = m_entries.find(path);
        // Checked again, because the folder may have been removed while it was measured.
        if (m_control.isCanceled() || found == m_entries.end() || found->second.state == State::Removed)
            return;
        Entry& entry = found->second;
        entry.size = size;
        entry.state = State::Known;
        // Copied so that the callback runs without the lock and can call getSize or update without
        // a deadlock.
        callback = m_callback;
    }
    if (callback)
        callback(path, size);
}

} // namespace RTE
