#pragma once

// The journal of a swap of set entries (SetSwap.h): the renames that a swap writes into
// the swap lock file of every set it touches before its first rename, so that whoever takes one of
// those locks after a kill can finish them. A lock file lies beside a set, in a folder that may come
// from anyone, so what it holds is outside input: a journal is followed only when it is one that this
// code writes, lies in a regular file of the process's own user, names the set whose lock holds it,
// and renames nothing but the entries of its sets: a set's folder and ".set" file, the parts beside
// them, and what lies inside those. The renames go relative to the folder that holds the set, through
// no link.

#include "Keel/OperatingSystem/PartNames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace RTE::FileSystem {

// One rename of a swap.
struct SwapStep
{
    QString from;
    QString to;
};

// The header line "brindle-swap", the generation (1 for the renames of a swap, 2 for those that undo
// a failed one), the number of renames done, the swap's number and the journal's length in bytes;
// then a line per set ("S"), the old set put aside ("A") and rename ("M"), each path as its bytes in
// percent encoding.
struct SwapJournal
{
    std::uint64_t id = 0;
    int generation = 1;
    std::uint64_t done = 0;
    QStringList sets;
    QString aside;
    std::vector<SwapStep> steps;
};

// A lock file larger than this holds no journal of this code.
constexpr qint64 LargestSwapJournal = qint64(64) << 20;
// A journal that names more sets than this names more than a swap of this code locks.
constexpr qsizetype MostSwapJournalSets = 16;

QByteArray SwapJournalBytes(const SwapJournal& journal);
// The number of renames done, as it is written in place at SwapJournalDoneOffset after each rename.
QByteArray SwapJournalDoneText(std::uint64_t done);
extern const qsizetype SwapJournalDoneOffset;

// The swap number in the header that the bytes begin with; none when they hold no header of this code.
std::optional<std::uint64_t> SwapJournalId(const QByteArray& bytes);

// What a lock file holds: a journal to follow, or why it is none (empty for an empty file).
struct SwapJournalReading
{
    std::optional<SwapJournal> journal;
    QString refusal;
};

// Reads and checks the bytes of the lock file of the set (absolute and clean, as SetSwap names sets).
SwapJournalReading ReadSwapJournal(const QByteArray& bytes, const QString& set);
// The same for the open lock file, whose status is checked first: a regular file of the process's
// user, no larger than LargestSwapJournal.
SwapJournalReading ReadSwapJournal(int handle, const QString& set);

// The swap number of the journal in the lock file of the set, when it is a regular file of the
// process's user that begins with a header of this code: read without a lock, creating nothing and
// following no link in the lock file's place.
std::optional<std::uint64_t> SwapJournalIdOf(const QString& set);

// An entry that a journal names: the set it belongs to (an index into the journal's sets) and the
// names that lead to it from the folder that holds the set, the first one that of the set's folder,
// its ".set" file or a part beside it (of a set or an old set, or the ".set" file of one of those).
struct SwapEntry
{
    qsizetype set = -1;
    QStringList names;
};

// The entries of the sets of a journal.
class SwapEntries
{
public:
    explicit SwapEntries(const QStringList& sets);

    // The entry at the path (absolute and clean, with no NUL); none when it is no entry of the sets.
    std::optional<SwapEntry> find(const QString& path) const;
    // Whether the path is that of an old set put aside beside one of the sets.
    bool isAside(const QString& path) const;

private:
    struct Set
    {
        QString prefix;
        QString name;
        QString setPart;
        QString discardedPart;
    };
    std::vector<Set> m_sets;
};

// How the rename of an entry of a journal ended: done, passed (its source is gone or its target is
// there already, as a swap cut off after it left it) or failed.
enum class SwapRename { Done, Passed, Failed };

// Renames the entry `from`, below the folder open at `fromFolder`, to `to` below `toFolder`, opening
// every folder on the way without following a link; a failure puts the system's reason in `reason`.
SwapRename RenameSwapEntry(int fromFolder, const QStringList& from, int toFolder, const QStringList& to,
                           QString& reason);

} // namespace RTE::FileSystem
