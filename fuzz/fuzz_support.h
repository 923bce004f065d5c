#pragma once

// What the fuzz targets share: a check that stops the run, a step whose refusal of the input is
// expected, a scratch folder for inputs that must lie on disk and the files of a set folder
// taken from the input.
#include "Keel/Exception.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace FuzzSupport {

// Stops the run, so that the fuzzer keeps the input as a finding.
inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Runs a step that may refuse the input with an RTE::Exception; anything else goes on up.
inline void Quietly(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RTE::Exception&) {
    }
}

// A folder of the process, emptied anew for every input, with the given entry path in it.
inline QString EmptyInputFolder(const QString& entry)
{
    static QTemporaryDir root;
    QDir folder(root.path() + QStringLiteral("/input"));
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    return folder.path() + QLatin1Char('/') + entry;
}

// Writes the bytes as the file, or stops the run.
inline void Save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// The files of the input saved in the folder: entries of a byte naming the file (an index into
// names; other values save nothing), its u32 little-endian length and its bytes, the last one
// cut where the input ends.
inline void SaveNamedFiles(const QString& folder, const std::uint8_t* data, std::size_t size,
                           const std::vector<QString>& names)
{
    std::size_t at = 0;
    while (at + 5 <= size) {
        const std::size_t name = data[at];
        const std::size_t length = std::size_t(data[at + 1]) | std::size_t(data[at + 2]) << 8 |
                                   std::size_t(data[at + 3]) << 16 | std::size_t(data[at + 4]) << 24;
        at += 5;
        const std::size_t taken = std::min(length, size - at);
        if (name < names.size())
            Save(folder + QLatin1Char('/') + names[name],
                 QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(taken)));
        at += taken;
    }
}

} // namespace FuzzSupport
