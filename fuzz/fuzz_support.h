#pragma once

// What the fuzz targets share: a check that stops the run, a step whose refusal of the input is
// expected, and a scratch folder for inputs that must lie on disk.
#include "Keel/Exception.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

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

} // namespace FuzzSupport
