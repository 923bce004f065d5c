#pragma once

// The input of the fuzz targets that read a tree of sets: entries of a relative path (its length
// in a byte, then its bytes) and the content of the file (its u32 little-endian length, then its
// bytes, the last one cut where the input ends). The seed writers pack real folders the same way.
// Paths use "/"; the path's parts that would leave the folder (empty, ".", "..") are dropped and
// at most MaxDepth parts are kept, so that a file of the input never lands outside the folder.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace FolderInput {

constexpr qsizetype MaxDepth = 4;

// The path's parts that stay inside the folder, joined by "/"; empty when none is left.
inline QString InsidePath(const QByteArray& path)
{
    QStringList kept;
    for (QString part : QString::fromUtf8(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        part.remove(QChar(0));
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            continue;
        kept.append(part);
    }
    return kept.mid(0, MaxDepth).join(QLatin1Char('/'));
}

// Writes the files of the input into the folder, making their folders; a file whose place is
// taken by a folder (or the other way round) is left out.
inline void Unpack(const QString& folder, const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    while (at < size) {
        const std::size_t nameLength = std::min<std::size_t>(data[at], size - at - 1);
        const QString path = InsidePath(QByteArray(reinterpret_cast<const char*>(data + at + 1), qsizetype(nameLength)));
        at += 1 + nameLength;
        std::uint32_t length = 0;
        for (int i = 0; i < 4 && at < size; ++i, ++at)
            length |= std::uint32_t(data[at]) << (8 * i);
        const std::size_t taken = std::min<std::size_t>(length, size - at);
        if (!path.isEmpty()) {
            const QString file = folder + QLatin1Char('/') + path;
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write(reinterpret_cast<const char*>(data + at), qint64(taken));
        }
        at += taken;
    }
}

// One entry of the input.
inline QByteArray Entry(const QString& path, const QByteArray& content)
{
    const QByteArray name = path.toUtf8().left(255);
    QByteArray entry(1, char(name.size()));
    entry += name;
    const auto length = std::uint32_t(content.size());
    for (int shift = 0; shift < 32; shift += 8)
        entry += char((length >> shift) & 0xFF);
    return entry + content;
}

// Every file below the folder, in name order, as entries of paths relative to it.
inline QByteArray Pack(const QString& folder)
{
    QStringList paths;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        paths.append(QDir(folder).relativeFilePath(walk.next()));
    paths.sort();
    QByteArray input;
    for (const QString& path : paths) {
        QFile file(folder + QLatin1Char('/') + path);
        if (file.open(QIODevice::ReadOnly))
            input += Entry(path, file.readAll());
    }
    return input;
}

// The files that fill writes into a scratch folder, packed.
inline QByteArray PackWritten(const std::function<void(const QString& folder)>& fill)
{
    QTemporaryDir scratch;
    fill(scratch.path());
    return Pack(scratch.path());
}

} // namespace FolderInput
