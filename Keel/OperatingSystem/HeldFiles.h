#pragma once

// Files opened once and read again later through views of their own: a store that replaces the
// files meanwhile renames them away or removes them, but what the held files hold stays readable,
// and the later reads never meet the files that took their places.

#include <QFile>
#include <QString>

#include <map>
#include <mutex>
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
    // descriptor left.
    bool hold(const QString& path);
    // Opens `view` onto the held file of that path; false when none is held. Views share the held
    // file's position: they are used one at a time, under turn().
    bool view(const QString& path, QFile& view, QIODevice::OpenMode mode) const;
    std::mutex& turn() const { return m_turn; }

private:
    // The descriptor of each held file by its path.
    std::map<QString, int> m_files;
    mutable std::mutex m_turn;
};

} // namespace RTE::FileSystem
