#pragma once

// The input of the swap-journal fuzz target: a flag byte that puts links, a pipe or a folder in
// places beside and in the set, then entries of a kind byte (the lock file of the set S, the lock
// file of the set T beside it, the file "extra" in S's folder, hard links to the file "v/secret.txt"
// in the place of S's lock file or in S's folder, an entry given to another owner) and the content
// after its 32-bit little-endian length, the last one cut where the input ends. In a lock file's
// content "$D" stands for the folder that holds the sets, as a journal writes it, "$F" for that
// folder's identity, "$I(name)" for the identity of what lies at that name below it ("-" for
// nothing), and "LLLLLLLLLL" for the length of the whole content once that is put in, as the header
// of a journal writes it.

#include "Keel/OperatingSystem/SwapJournal.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace SwapJournalInput {

enum Flags : std::uint8_t {
    // S is a link to the victim folder "v".
    SetIsLink = 1,
    // S holds the link "link" to "v".
    LinkInSet = 2,
    // The link "S.link" to "v" lies beside S.
    LinkBesideSet = 4,
    // The name under which a swap puts S aside, and the name of S's first part, are links to "v".
    AsideIsLink = 8,
    PartIsLink = 16,
    // S's lock file is a pipe, a link to "v/secret.txt" or a folder holding a file.
    LockIsPipe = 32,
    LockIsLink = 64,
    LockIsFolder = 128,
};

enum Kind : std::uint8_t {
    SetLock = 0,
    OtherLock = 1,
    SetFile = 2,
    // S's lock file, and the file "linked" in S's folder, become other names of "v/secret.txt".
    LinkedLock = 3,
    LinkedFile = 4,
    // Where the process may give entries away: the first byte of the content picks what goes to
    // another owner (OwnedBy), S's lock file (made empty where there is none), S's data file, the
    // folder "v" with what it holds, or T's folder with what it holds.
    OtherOwner = 5,
};

constexpr unsigned OwnedBy = 4321;
enum Owned : std::uint8_t { OwnedLock = 0, OwnedData = 1, OwnedVictims = 2, OwnedOtherSet = 3, OwnedKinds = 4 };

constexpr char FolderMark[] = "$D";
constexpr char LengthMark[] = "LLLLLLLLLL";

inline QByteArray Entry(Kind kind, const QByteArray& content)
{
    QByteArray entry(1, char(kind));
    const auto size = static_cast<std::uint32_t>(content.size());
    for (int shift = 0; shift < 32; shift += 8)
        entry.append(char((size >> shift) & 0xFF));
    return entry + content;
}

// The content of a lock file with the folder, the identities and the length put in.
inline QByteArray Placed(QByteArray content, const QString& folder)
{
    const auto identity = [](const QString& path) {
        const QByteArray found = RTE::FileSystem::SwapIdentityAt(path);
        return found.isEmpty() ? QByteArray("-") : found.toHex();
    };
    for (qsizetype at = content.indexOf("$I("); at >= 0; at = content.indexOf("$I(", at)) {
        const qsizetype end = content.indexOf(')', at);
        if (end < 0)
            break;
        const QString name = QFile::decodeName(content.mid(at + 3, end - at - 3));
        const QByteArray value = identity(folder + QLatin1Char('/') + name);
        content.replace(at, end + 1 - at, value);
        at += value.size();
    }
    content.replace("$F", identity(folder));
    content.replace(FolderMark, QFile::encodeName(folder).toPercentEncoding("/"));
    const qsizetype length = content.indexOf(LengthMark);
    if (length >= 0)
        content.replace(length, sizeof(LengthMark) - 1,
                        QByteArray::number(content.size()).rightJustified(sizeof(LengthMark) - 1, '0'));
    return content;
}

} // namespace SwapJournalInput
