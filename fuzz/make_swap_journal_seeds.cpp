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
    return "$D/" + QFile::encodeName(QFileInfo(path).fileName());
}

QByteArray Journal(const QByteArray& lines, const QByteArray& done = "0000000000")
{
    return "brindle-swap 1 " + done + " 0000000000000007 " + LengthMark + '\n' + lines;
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
    const QByteArray store = "S $D/S\nA " + aside + "\nM $D/S " + aside + "\nM $D/S.set " + aside + ".set\nM " + part
                             + " $D/S\nM " + part + ".set $D/S.set\n";
    const QByteArray move = "S $D/S\nS $D/T\nA " + otherAside + "\nM $D/T " + otherAside + "\nM $D/T.set "
                            + otherAside + ".set\nM $D/S $D/T\nM $D/S.set $D/T.set\n";
    const struct
    {
        const char* name;
        QByteArray input;
    } seeds[] = {
        {"another-set-as-the-old-set", Input(0, Journal("S $D/S\nS $D/v\nA $D/v\n"))},
        {"a-folder-called-a-set-moved-beside", Input(0, Journal("S $D/S\nS $D/v\nM $D/v $D/S.stolen\n"))},
        {"a-link-in-the-sets-place", Input(SetIsLink, Journal("S $D/S\nM $D/S/secret.txt $D/S.stolen\n"))},
        {"a-link-in-the-sets-place-into-its-old-set",
         Input(SetIsLink, Journal("S $D/S\nM $D/S/secret.txt " + aside + "/secret.txt\n"))},
        {"a-link-in-the-set",
         Input(LinkInSet, Journal("S $D/S\nA " + aside + "\nM $D/S/link/secret.txt " + aside + "/secret.txt\n"))},
        {"a-link-beside-the-set", Input(LinkBesideSet, Journal("S $D/S\nM $D/S.link/secret.txt $D/S.stolen\n"))},
        {"a-name-beside-the-set", Input(0, Journal("S $D/S\nM $D/S.notes $D/S.gone\n"))},
        {"a-path-cut-at-a-nul", Input(0, Journal("S $D/S\nS $D/v%00\nM $D/v%00 $D/S.stolen\n"))},
        {"bytes-of-no-journal", Input(0, "14 bytes here!")},
        {"a-journal-cut-short", Input(0, "brindle-swap 1 0000000000 0000000000000007 0000009999\nS $D/S\n")},
        {"a-pipe-as-the-lock", Input(LockIsPipe, QByteArray())},
        {"a-link-as-the-lock", Input(LockIsLink, QByteArray())},
        {"a-folder-as-the-lock", Input(LockIsFolder, QByteArray())},
        {"a-store-cut-off", Input(0, Journal(store, "0000000002"))},
        {"a-store-cut-off-among-links", Input(AsideIsLink | PartIsLink, Journal(store))},
        {"a-store-cut-off-carrying-a-file",
         Input(0, Journal(store + "M " + aside + "/extra $D/S/extra\n", "0000000002"), QByteArray(), "extra")},
        {"a-move-cut-off", Input(0, Journal(move, "0000000003"), Journal(move, "0000000003"))},
        {"a-move-cut-off-that-the-other-set-does-not-hold", Input(0, Journal(move, "0000000003"))},
        {"a-hard-link-as-the-lock", Input(0, QByteArray()) + Entry(LinkedLock, QByteArray())},
        {"a-hard-link-in-the-set", Input(0, QByteArray()) + Entry(LinkedFile, QByteArray())},
        {"another-owners-empty-lock", Input(0, QByteArray()) + GivenAway(OwnedLock)},
        {"another-owners-journal", Input(0, Journal(store, "0000000002")) + GivenAway(OwnedLock)},
        {"another-owners-data-file", Input(0, QByteArray()) + GivenAway(OwnedData)},
        {"another-owners-victims", Input(LinkInSet, QByteArray()) + GivenAway(OwnedVictims)},
        {"another-owners-other-set", Input(0, Journal(move, "0000000003")) + GivenAway(OwnedOtherSet)},
    };
    for (const auto& seed : seeds)
        seeds::Write(corpus, QString::fromLatin1(seed.name), seed.input);
    return 0;
}
