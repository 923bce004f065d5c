#pragma once

#include "Keel/ActivityControl.h"
#include "Keel/JobQueue.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace RTE {

// Works out folder sizes in the background, slowly so as not to load the disk: each named
// folder gets one job on the workers, and a callback reports every size found.
class FolderSizeCalculator
{
public:
    using Callback = std::function<void(const QString& path, std::int64_t size)>;

    // The workers start at once (one when the count is 0).
    FolderSizeCalculator(Callback callback, int workerCount);
    // Stops first; no job outlives the entries it reads.
    ~FolderSizeCalculator();
    FolderSizeCalculator(const FolderSizeCalculator&) = delete;
    FolderSizeCalculator& operator=(const FolderSizeCalculator&) = delete;

    // Queues the folder unless a job for it is pending; while disabled it waits instead.
    void update(const QString& path);
    // Enabling queues every waiting folder.
    void enable(bool on);
    // -1 while no size is known.
    std::int64_t getSize(const QString& path) const;
    bool isRemoved(const QString& path) const;
    // Results for the folder are dropped from now on; the size known stays.
    void remove(const QString& path);
    void setSize(const QString& path, std::int64_t size);
    // For good: every folder is removed, jobs end without results and no callback follows.
    void stop();

private:
    enum class State { Waiting, Queued, Known, Removed };

    struct Entry
    {
        std::int64_t size = -1;
        State state = State::Known;
    };

    void enqueue(const QString& path);
    void determineFolderSize(const QString& path);

    Callback m_callback;
    ActivityControl m_control;
    mutable std::mutex m_lock;
    std::map<QString, Entry> m_entries;
    std::atomic<bool> m_enabled{true};
    // Last, so that it is destroyed, and its workers ended, before everything they use.
    JobQueue m_queue;
};

} // namespace RTE
