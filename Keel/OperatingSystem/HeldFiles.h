#pragma once

// Files opened once and read again later through views of their own: a store that replaces the
// files meanwhile renames them away or removes them, but what the held files hold stays readable,
// and the later reads never meet the files that took their places.

#include <QFile>
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace RTE::FileSystem {

class HeldFiles
{
public:
    HeldFiles() = default;
    // Takes the files over; the turn is one of its own.
    HeldFiles(HeldFiles&& other) noexcept : m_files(std::move(other.m_files)) {}
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;
    ~HeldFiles();

    // Opens the file of the path for reading and keeps it open; false when it does not open.
    // Throws RTE::Exception, naming the path and the reason, when the process or the system has no
    // descriptor or memory left.
    bool hold(const QString& path);
    // Opens `view` onto the held file of that path; false when none is held. Views share the held
    // file's position: they are used one at a time, under turn().
    bool view(const QString& path, QFile& view, QIODevice::OpenMode mode) const;
    std::mutex& turn() const { return m_turn; }
    struct Status
    {
        std::int64_t size = 0;
        bool regular = false;
    };
    // The size and kind of the held file of that path, from one look at it; nothing when none is
    // held or the look fails.
    std::optional<Status> status(const QString& path) const;
    // Up to `bytes` bytes of the held file from `offset` on, leaving the position of its views as it
    // is; as QFile::read, what there was before the file's end, -1 when the first read fails.
    std::int64_t readAt(const QString& path, std::int64_t offset, char* into, std::int64_t bytes) const;
    // Moves the held file of that path into `to`; false when none is held.
    bool handOver(const QString& path, HeldFiles& to);

private:
    // The descriptor of each held file by its path.
    std::map<QString, int> m_files;
    mutable std::mutex m_turn;
};

} // namespace RTE::FileSystem
