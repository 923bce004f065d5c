// The names of parts: one rule for every store that writes beside its target.
#include "Keel/OperatingSystem/PartFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace RTE::FileSystem {

namespace {

const char* KindTag(PartKind kind)
{
    switch (kind) {
    case PartKind::File:
        return "file:";
    case PartKind::Set:
        return "set:";
    case PartKind::Discarded:
        return "discarded:";
    case PartKind::Lock:
        return "lock:";
    }
    return "";
}

} // namespace

QString PartPath(const QString& target, PartKind kind, std::uint64_t number)
{
    const QFileInfo info(target);
    // The name's bytes as the file system gets them, so that every process finds the same parts.
    const QByteArray digest = QCryptographicHash::hash(QByteArray(KindTag(kind)) + QFile::encodeName(info.fileName()),
                                                       QCryptographicHash::Sha256);
    return info.absolutePath() + QStringLiteral("/.") + QString::fromLatin1(digest.left(8).toHex()) + QLatin1Char('.')
           + QString::number(number) + QStringLiteral(".part");
}

bool IsPartName(const QString& name)
{
    return name.startsWith(QLatin1Char('.'))
           && (name.endsWith(QLatin1String(".part")) || name.endsWith(QLatin1String(".part.set")));
}

std::uint32_t KeptModeBits(std::uint32_t mode, bool folder)
{
    // A replacement is new content: it never inherits the right to run as the old file's owner.
    return mode & (folder ? 03777u : 0777u);
}

} // namespace RTE::FileSystem
