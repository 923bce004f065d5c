#pragma once
// What a store or a read may not touch: every entry below a folder but those of the given sets.
#include "Keel/OperatingSystem/PartNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <sys/stat.h>

namespace EntriesDigest {

// Everything below the folder but the entries of the sets (the set's folder, its ".set" file and the
// hidden parts beside it), each as lstat finds it, sorted: kind, mode, owner, size, number of links,
// times of change, and the bytes of a file or the target of a link; an entry lstat cannot see says so.
// The entries named in `linked` (paths below the folder) have other names in the sets' places: their
// number of links and time of change are left out, since those names may go.
inline QStringList BesideSets(const QString& folder, const QStringList& sets, const QStringList& linked = {})
{
    QStringList entries;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        const QString first = relative.section(QLatin1Char('/'), 0, 0);
        const bool ofASet = std::any_of(sets.begin(), sets.end(), [&first](const QString& set) {
            return first == set || first == set + QStringLiteral(".set");
        });
        if (ofASet || RTE::FileSystem::IsPartName(first))
            continue;
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            entries << relative + QStringLiteral(" (gone)");
            continue;
        }
        const bool named = linked.contains(relative);
        QString entry = QStringLiteral("%1 %2 %3:%4 %5 %6 %7.%8 %9")
                            .arg(relative)
                            .arg(status.st_mode, 0, 8)
                            .arg(status.st_uid)
                            .arg(status.st_gid)
                            .arg(status.st_size)
                            .arg(named ? QStringLiteral("-") : QString::number(status.st_nlink))
                            .arg(status.st_mtim.tv_sec)
                            .arg(status.st_mtim.tv_nsec)
                            .arg(named ? QStringLiteral("-")
                                       : QStringLiteral("%1.%2").arg(status.st_ctim.tv_sec).arg(status.st_ctim.tv_nsec));
        if (S_ISLNK(status.st_mode)) {
            entry += QStringLiteral(" -> ") + walk.fileInfo().symLinkTarget();
        } else if (S_ISREG(status.st_mode)) {
            QFile file(path);
            entry += file.open(QIODevice::ReadOnly)
                         ? QLatin1Char(' ')
                               + QString::fromLatin1(
                                   QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex())
                         : QStringLiteral(" (unreadable)");
        }
        entries << entry;
    }
    entries.sort();
    return entries;
}

} // namespace EntriesDigest
