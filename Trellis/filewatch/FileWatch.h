#pragma once

#include "Trellis/filewatch/DirectoryMonitor.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace filewatch {

// Watches one folder (and everything below it), or one file through its folder, and hands
// every change whose name passes the filter to the callback on a delivery thread of its own.
template <class StringT>
class FileWatch
{
public:
    using Callback = std::function<void(const StringT& name, Event event)>;

    // Throws std::system_error when the path does not exist or cannot be watched.
    FileWatch(const StringT& path, const std::regex& pattern, Callback callback);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

private:
    void monitor();
    void deliver();
    bool passes(const StringT& name) const;
    void stop() noexcept;

    std::regex m_pattern;
    StringT m_fileName;
    Callback m_callback;
    std::thread m_monitorThread;
    std::condition_variable m_wakeDelivery;
    std::mutex m_deliveryMutex;
    std::vector<std::pair<StringT, Event>> m_pending;
    std::thread m_deliveryThread;
    std::promise<void> m_started;
    std::atomic<bool> m_stop{false};
    bool m_singleFile = false;
    std::unique_ptr<Private::DirectoryMonitor> m_folder;
};

extern template class FileWatch<std::string>;

} // namespace filewatch
