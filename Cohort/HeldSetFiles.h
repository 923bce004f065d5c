#pragma once

// Files of a set opened once, while the set was read whole, and read again later through views of
// their own: a store that replaces the set meanwhile renames its folder away and removes the files,
// but what the held files hold stays readable, and the later reads never meet the files of the set
// that took the place.

#include <QFile>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace SetApi::Private {

class HeldSetFiles
{
public:
    HeldSetFiles() = default;
    // Takes the files over; the turn is one of its own.
    HeldSetFiles(HeldSetFiles&& other) noexcept : m_files(std::move(other.m_files)) {}

    // Opens the file of the path for reading and keeps it open; false when it does not open.
    bool hold(const QString& path);
    // Opens `view` onto the held file of that path; false when none is held. Views share the held
    // file's position: they are used one at a time, under turn().
    bool view(const QString& path, QFile& view, QIODevice::OpenMode mode) const;
    std::mutex& turn() const { return m_turn; }

private:
    std::map<QString, std::unique_ptr<QFile>> m_files;
    mutable std::mutex m_turn;
};

} // namespace SetApi::Private
