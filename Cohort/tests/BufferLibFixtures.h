#pragma once

// IM7/VC7 files for the buffer-library reader, assembled by the buffer-file tests' builder from
// the format's layout tables, written into a temporary folder.

#include "IM7FileBuilder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>

namespace BufferLibTest {

using namespace im7test;

// A folder for many small files: in memory where the system has such a folder, since each
// file written to disk costs milliseconds.
inline QString ManyFilesFolderTemplate()
{
    const QDir memory(QStringLiteral("/dev/shm"));
    return memory.exists() ? memory.filePath(QStringLiteral("brindle-XXXXXX")) : QDir::temp().filePath(QStringLiteral("brindle-XXXXXX"));
}

inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const Bytes& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(bytes.data().data()), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("fixture not written");
    return path;
}

// The scale record of the extended header's scale tags.
inline Bytes ScaleTag(int type, const std::string& numbers, const std::string& unit, const std::string& description = "")
{
    return Tag(type, ScaleRecord(numbers, unit, description));
}

} // namespace BufferLibTest
