#pragma once

// The journal of a swap of set entries (SetSwap.h): the renames that a swap writes into the swap
// lock file of every set it touches before its first rename, so that whoever takes one of those
// locks after a kill or a power cut can finish them. A journal names every set by the identity of
// the folder that holds it and the set's name in that folder, and every entry by its set and the
// names that lead to it from that folder, so it travels with the folder wherever it is moved or
// mounted and whatever spelling opens it. Each rename carries the identity of the entry it moves,
// taken before the first rename: a replay tells where an entry lies by its identity, never by a
// count of renames done, and removes an old set only where the entry at its name is the one that
// the swap put there.
//
// A lock file lies beside a set, in a folder that may come from anyone, so what it holds is outside
// input: a journal is followed only when it is one that this code writes, lies in a regular file of
// the process's own user, names the set whose lock holds it, and renames nothing but the entries of
// its sets: a set's folder and ".set" file, the parts beside them, and what lies inside those. The
// renames go relative to the folder that holds each set, through no link.

#include "Keel/OperatingSystem/PartNames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace RTE::FileSystem {

// One rename of a swap, as the swap plans it: absolute, clean paths.
struct SwapStep
{
    QString from;
    QString to;
};

// A set of a journal: the identity of the folder that holds it, its name there, and the folder's
// path as the swap knew it, by which a replay finds a set that lies in another folder than the lock
// file that holds the journal.
struct SwapJournalSet
{
    QByteArray folder;
    QString name;
    QString hint;
};

// An entry of the sets of a journal: the set it belongs to (an index into the journal's sets) and
// the names that lead to it from the folder that holds the set, the first one that of the set's
// folder, its ".set" file or a part beside it (of a set or an old set, or the ".set" file of one of
// those).
struct SwapEntry
{
    qsizetype set = -1;
    QStringList names;
};

// A rename of a journal, with the identity of the entry that it moves (empty where none lay at its
// source when the swap began).
struct SwapJournalStep
{
    SwapEntry from;
    SwapEntry to;
    QByteArray mover;
};

// The header line "brindle-swap", the layout (2), the direction (1 for the renames of a swap, 2 for
// putting back those of a failed one, written in place), the swap's number and the journal's length
// in bytes; then a line per set ("S": folder identity, name, folder path), the old set put aside
// ("A": set, names) and rename ("M": set and names of the source, of the target, the mover's
// identity), each name as its bytes in percent encoding, each identity in hex ("-" for none).
struct SwapJournal
{
    std::uint64_t id = 0;
    int generation = 1;
    std::vector<SwapJournalSet> sets;
    std::optional<SwapEntry> aside;
    std::vector<SwapJournalStep> steps;
};

// A lock file larger than this holds no journal of this code.
constexpr qint64 LargestSwapJournal = qint64(64) << 20;
// A journal that names more sets than this names more than a swap of this code locks.
constexpr qsizetype MostSwapJournalSets = 16;

QByteArray SwapJournalBytes(const SwapJournal& journal);
// The direction of a journal, as it is written in place at SwapJournalGenerationOffset when a
// failed swap puts back what it renamed.
QByteArray SwapJournalGenerationText(int generation);
extern const qsizetype SwapJournalGenerationOffset;

// The swap number in the header that the bytes begin with; none when they hold no header of this code.
std::optional<std::uint64_t> SwapJournalId(const QByteArray& bytes);

// The set whose lock file a journal is read from: the identity of the folder that holds the lock
// file and the set's name in it.
struct SwapJournalHolder
{
    QByteArray folder;
    QString name;
};

// What a lock file holds: a journal to follow, or why it is none (empty for an empty file).
struct SwapJournalReading
{
    std::optional<SwapJournal> journal;
    QString refusal;
};

// Reads and checks the bytes of the lock file of the set; `holder` is asked for only once the bytes
// hold a journal of this layout.
SwapJournalReading ReadSwapJournal(const QByteArray& bytes, const std::function<SwapJournalHolder()>& holder);
// The same for the open lock file in the open folder of the set `name`, whose status is checked
// first: a regular file of the process's user, no larger than LargestSwapJournal.
SwapJournalReading ReadSwapJournal(int handle, int folder, const QString& name);

// The swap number of the journal in the lock file of the set, when it is a regular file of the
// process's user that begins with a header of this code: read without a lock, creating nothing and
// following no link in the lock file's place.
std::optional<std::uint64_t> SwapJournalIdOf(const QString& set);

// The path of a set of a journal that the lock file in the folder at `holderFolder`, of the identity
// `holderIdentity`, holds: in that folder where the set's folder is of that identity, else in the
// folder that the set names, where a folder of its identity lies there; empty where it lies nowhere.
QString SwapJournalSetPath(const SwapJournalSet& set, const QString& holderFolder, const QByteArray& holderIdentity);

// The entries of sets given by their absolute, clean paths, as a swap names them.
class SwapEntries
{
public:
    explicit SwapEntries(const QStringList& sets);
    // The sets of a journal, by their names.
    explicit SwapEntries(const std::vector<SwapJournalSet>& sets);

    // The entry at the path (absolute and clean, with no NUL); none when it is no entry of the sets.
    std::optional<SwapEntry> find(const QString& path) const;
    // Whether the names lead to an entry of the set of that index.
    bool holds(const SwapEntry& entry) const;
    // Whether the entry is an old set put aside beside its set.
    bool isAside(const SwapEntry& entry) const;
    // Whether the entry is a set's own folder or ".set" file, where readers find it.
    bool isSetPlace(const SwapEntry& entry) const;

private:
    struct Set
    {
        QString prefix;
        QString name;
        QString setPart;
        QString discardedPart;
    };
    void add(const QString& prefix, const QString& name);
    std::vector<Set> m_sets;
};

// The identity of the entry below the open folder at the names (the folder itself when there are
// none), never following a link: its file handle where the file system gives one, else its node
// number. Empty when nothing lies there; `failure` then holds the system's reason where that is
// not that the entry is missing.
QByteArray SwapIdentity(int folder, const QStringList& names, QString* failure = nullptr);
// The same for the entry at the absolute path.
QByteArray SwapIdentityAt(const QString& path);

// How the rename of an entry of a journal ended: done, passed (its source is gone or its target is
// there already) or failed.
enum class SwapRename { Done, Passed, Failed };

// Renames the entry `from`, below the folder open at `fromFolder`, to `to` below `toFolder`, opening
// every folder on the way without following a link and never replacing what lies at the target; a
// failure puts the system's reason in `reason`.
SwapRename RenameSwapEntry(int fromFolder, const QStringList& from, int toFolder, const QStringList& to,
                           QString& reason);

} // namespace RTE::FileSystem
