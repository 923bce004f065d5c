// Writes the seeds of the swap-journal target: journals that reach beyond their set (another set as
// the old set, a folder that the journal calls a set, links in, beside and in the place of the set,
// a name beside the set that begins like it, a path cut at a NUL), lock files that hold no journal
// (bytes of none, a journal cut short, a pipe, a link, a folder, a hard link to a file beside the
// set), journals of stores and moves cut off as this code writes them, and entries of another owner:
// swap_journal_seeds <folder>.
#include "seed_files.h"
#include "swap_journal_input.h"

#include "Keel/OperatingSystem/PartNames.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>

namespace {

namespace FS = RTE::FileSystem;
using namespace SwapJournalInput;

// The name of a part of the set of that name in the folder "$D".
QByteArray Part(FS::PartKind kind, const char* set = "S")
{
    const QString path = FS::PartPath(QStringLiteral("/") + QLatin1String(set), kind, 0);
    return QFile::encodeName(QFileInfo(path).fileName());
}

QByteArray Journal(const QByteArray& lines)
{
    return QByteArray("brindle-swap 2 1 0000000000000007 ") + LengthMark + '\n' + lines;
}

// A rename of the entry `from` of the set of index `fromSet` to `to`, with the identity of what lies at `origin`.
QByteArray Rename(int fromSet, const QByteArray& from, int toSet, const QByteArray& to, const QByteArray& origin)
{
    return "M " + QByteArray::number(fromSet) + ' ' + from + ' ' + QByteArray::number(toSet) + ' ' + to + " $I("
           + origin + ")\n";
}

QByteArray Input(std::uint8_t flags, const QByteArray& lock, const QByteArray& other = QByteArray(),
                 const QByteArray& extra = QByteArray())
{
    QByteArray input(1, char(flags));
    if (!lock.isEmpty())
        input += Entry(SetLock, lock);
    if (!other.isEmpty())
        input += Entry(OtherLock, other);
    if (!extra.isEmpty())
        input += Entry(SetFile, extra);
    return input;
}

// The entry that gives what the byte picks to another owner.
QByteArray GivenAway(std::uint8_t what)
{
    return Entry(OtherOwner, QByteArray(1, char(what)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: swap_journal_seeds <folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(corpus);
    const QByteArray aside = Part(FS::PartKind::Discarded);
    const QByteArray part = Part(FS::PartKind::Set);
    const QByteArray otherAside = Part(FS::PartKind::Discarded, "T");
    const QByteArray own = "S $F S $D\n";
    const QByteArray store = own + "A 0 " + aside + '\n' + Rename(0, "S", 0, aside, "S")
                             + Rename(0, "S.set", 0, aside + ".set", "S.set") + Rename(0, part, 0, "S", part)
                             + Rename(0, part + ".set", 0, "S.set", part + ".set");
    const QByteArray move = own + "S $F T $D\nA 1 " + otherAside + '\n' + Rename(1, "T", 1, otherAside, "T")
                            + Rename(1, "T.set", 1, otherAside + ".set", "T.set") + Rename(0, "S", 1, "T", "S")
                            + Rename(0, "S.set", 1, "T.set", "S.set");
    const struct
    {
        const char* name;
        QByteArray input;
    } seeds[] = {
        {"another-set-as-the-old-set", Input(0, Journal(own + "S $F v $D\nA 1 v\n"))},
        {"a-folder-called-a-set-moved-beside", Input(0, Journal(own + "S $F v $D\n" + Rename(1, "v", 0, "S.stolen", "v")))},
        {"a-link-in-the-sets-place", Input(SetIsLink, Journal(own + Rename(0, "S/secret.txt", 0, "S.stolen", "S/secret.txt")))},
        {"a-link-in-the-sets-place-into-its-old-set",
         Input(SetIsLink, Journal(own + Rename(0, "S/secret.txt", 0, aside + "/secret.txt", "S/secret.txt")))},
        {"a-link-in-the-set",
         Input(LinkInSet, Journal(own + "A 0 " + aside + '\n'
                                  + Rename(0, "S/link/secret.txt", 0, aside + "/secret.txt", "S/link/secret.txt")))},
        {"a-link-beside-the-set",
         Input(LinkBesideSet, Journal(own + Rename(0, "S.link/secret.txt", 0, "S.stolen", "S.link/secret.txt")))},
        {"a-name-beside-the-set", Input(0, Journal(own + Rename(0, "S.notes", 0, "S.gone", "S.notes")))},
        {"a-path-cut-at-a-nul", Input(0, Journal(own + "S $F v%00 $D\n" + Rename(1, "v%00", 0, "S.stolen", "v")))},
        {"a-set-in-another-folder", Input(0, Journal(own + "S $I(v) secret.txt $D/v\n" + Rename(1, "secret.txt", 0, "S.stolen", "v/secret.txt")))},
        {"bytes-of-no-journal", Input(0, "14 bytes here!")},
        {"a-journal-cut-short", Input(0, "brindle-swap 2 1 0000000000000007 0000009999\nS $F S $D\n")},
        {"a-journal-of-the-older-layout",
         Input(0, "brindle-swap 1 0000000002 0000000007 LLLLLLLLLL\nS $D/S\nA $D/" + aside + "\nM $D/S $D/" + aside
                      + '\n')},
        {"a-pipe-as-the-lock", Input(LockIsPipe, QByteArray())},
        {"a-link-as-the-lock", Input(LockIsLink, QByteArray())},
        {"a-folder-as-the-lock", Input(LockIsFolder, QByteArray())},
        {"a-store-cut-off", Input(0, Journal(store))},
        {"a-store-cut-off-among-links", Input(AsideIsLink | PartIsLink, Journal(store))},
        {"a-store-cut-off-carrying-a-file",
         Input(0, Journal(store + Rename(0, aside + "/extra", 0, "S/extra", "S/extra")), QByteArray(), "extra")},
        {"a-store-turned-to-putting-back", Input(0, Journal(store).replace("brindle-swap 2 1", "brindle-swap 2 2"))},
        {"a-move-cut-off", Input(0, Journal(move), Journal(move))},
        {"a-move-cut-off-that-the-other-set-does-not-hold", Input(0, Journal(move))},
        {"a-hard-link-as-the-lock", Input(0, QByteArray()) + Entry(LinkedLock, QByteArray())},
        {"a-hard-link-in-the-set", Input(0, QByteArray()) + Entry(LinkedFile, QByteArray())},
        {"another-owners-empty-lock", Input(0, QByteArray()) + GivenAway(OwnedLock)},
        {"another-owners-journal", Input(0, Journal(store)) + GivenAway(OwnedLock)},
        {"another-owners-data-file", Input(0, QByteArray()) + GivenAway(OwnedData)},
        {"another-owners-victims", Input(LinkInSet, QByteArray()) + GivenAway(OwnedVictims)},
        {"another-owners-other-set", Input(0, Journal(move)) + GivenAway(OwnedOtherSet)},
    };
    for (const auto& seed : seeds)
        seeds::Write(corpus, QString::fromLatin1(seed.name), seed.input);
    return 0;
}
