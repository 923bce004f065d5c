#pragma once

#include "Trellis/filewatch/Event.h"

#include <memory>
#include <string>
#include <vector>

namespace filewatch {

namespace Private {

// One change below the watched folder: the entry's path relative to it, parts joined by "/".
struct Change
{
    std::string name;
    Event event;
};

// Whether the path names a folder; throws std::system_error when it cannot be queried.
bool isFolder(const std::string& path);

// The operating system's change notifications for a folder and all its subfolders.
class DirectoryMonitor
{
public:
    // Throws std::system_error when the folder cannot be watched.
    explicit DirectoryMonitor(const std::string& folder);
    ~DirectoryMonitor();
    DirectoryMonitor(const DirectoryMonitor&) = delete;
    DirectoryMonitor& operator=(const DirectoryMonitor&) = delete;

    // Waits for the next changes and appends them in the order reported; false once
    // close() was called. Throws std::system_error when the notifications fail.
    bool read(std::vector<Change>& changes);
    // Ends a waiting or later read; safe from any thread.
    void close() noexcept;

private:
    struct Platform;
    std::unique_ptr<Platform> m_platform;
};

} // namespace Private

} // namespace filewatch
