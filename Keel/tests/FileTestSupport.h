#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace FileTest {

inline void write(const QString& file, const QByteArray& content)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The file's bytes; "<missing>" when it cannot be read.
inline QByteArray read(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A link at `at` that holds `to` as it is given, relative or absolute.
inline void symlink(const QString& to, const QString& at)
{
    std::error_code error;
    std::filesystem::create_symlink(QFile::encodeName(to).toStdString(), QFile::encodeName(at).toStdString(), error);
    ASSERT_FALSE(error) << at.toStdString();
}

// Every entry below the root, hidden ones too, links not followed, sorted: a folder as
// "<relative path>/", a link as "<relative path> -> <what it points to>", anything else as
// "<relative path> <SHA-1 of its bytes>".
inline QStringList digest(const QString& root)
{
    QStringList entries;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (walk.fileInfo().isSymLink()) {
            std::error_code error;
            const std::filesystem::path target =
                std::filesystem::read_symlink(QFile::encodeName(path).toStdString(), error);
            entries << relative + QStringLiteral(" -> ") + QFile::decodeName(target.string().c_str());
        } else if (walk.fileInfo().isDir()) {
            entries << relative + QLatin1Char('/');
        } else {
            entries << relative + QLatin1Char(' ')
                           + QString::fromLatin1(QCryptographicHash::hash(read(path), QCryptographicHash::Sha1).toHex());
        }
    }
    entries.sort();
    return entries;
}

} // namespace FileTest
