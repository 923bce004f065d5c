#pragma once

// The swap lock of a set: a lock file beside the set that holds the renames of a swap (SetSwap.h)
// to one store at a time, across processes, and keeps readers that hold it shared out of the middle
// of a swap.

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <memory>

struct stat;

namespace RTE::FileSystem {

Q_DECLARE_LOGGING_CATEGORY(SetSwapLog)

// How a swap lock is held: shared by readers of the set, which see it whole while they hold it, or
// exclusive by the one swap that renames its entries.
enum class LockMode { Shared, Exclusive };

// How long a swap lock is waited for when a process of another user may hold it: a swap holds it for
// milliseconds.
constexpr std::chrono::seconds SwapLockPatience{5};
// How long a swap lock that only the process's own user may open is waited for: a holder of that
// user that keeps it longer is stopped or stuck, and a store fails naming it.
constexpr std::chrono::seconds OwnSwapLockPatience{60};

struct SwapJournal;

// Finishes the swaps that the journal in the swap lock of the set (absolute and clean) records, under
// the locks of all their sets, and puts the set whole again where a swap left it half-placed with no
// journal to follow (HalfPlacedSets.h); gives back why the set may not be changed after all, or nothing.
using SwapFinisher = QString (*)(const QString& set);

// Holds the renames that put a set in the place of another one to one store at a time, across
// processes, and keeps readers that hold it shared out of the middle of a swap: a lock file beside
// the set, under the part name of its kind, which the last holder removes when it lets go and
// which a holder cut off leaves for the next one to take. A lock file that holds the journal of a
// swap that was cut off is finished first, by `finish` (FinishCutOffSwaps in SetSwap.h), whoever
// takes it. Where no lock file can
// be made (a folder that may not be written), nothing is held and the renames meet the failure
// themselves. A thread that holds the lock of a set already takes it again at no cost.
//
// A lock file lies in a folder that may come from anyone, and what it holds is outside input. A lock
// file that holds anything but a journal that is followed (see SwapJournal.h), and anything else in
// its place (a link, a pipe, a folder, a file of more names than that one, a file that the process
// may not open), is ignored by a reader, with a log line, and set aside by an exclusive holder: it
// empties such a file of its own user that has no other name, and removes the rest where it may (a
// folder only when it is empty, of a file with other names only that name). An exclusive holder
// swaps only under a lock file of its own: another user's empty lock file, once held, is removed for
// one of its own. What it may not set aside so, and a file of another user that it may not open
// (whose holder it cannot know), refuse the change at once, naming the file and what to do. A lock
// file that only the process's own user may open is waited for OwnSwapLockPatience at most, any
// other one for SwapLockPatience, once in a process while it stays. Without a lock, held() is false;
// refuseChange() says why an exclusive holder may not go on. A child that the process forks holds
// none of the locks that the parent's threads hold.
class SwapLock
{
public:
    SwapLock(const QString& target, LockMode mode, SwapFinisher finish);
    ~SwapLock();
    SwapLock(const SwapLock&) = delete;
    SwapLock& operator=(const SwapLock&) = delete;

    bool held() const { return m_handle >= 0 || m_again; }
    // Throws RTE::Exception naming the set and the lock file, and saying what the user does, when the
    // set's entries may not be swapped under this lock: the file holds the journal of a swap that
    // could not be finished, another process held it longer than SwapLockPatience, or what lies in
    // its place could not be set aside.
    void refuseChange() const;
    // Lets go before the end of the object: the last holder removes the lock file, then the lock goes.
    void release();

private:
    friend class SetSwap;
    struct Raw
    {
    };
    // Takes the lock without finishing a swap that its file records.
    SwapLock(const QString& target, LockMode mode, Raw);
    void acquire(SwapFinisher finish);
    // The descriptor of the lock file, locked, or -1 where no lock is held; the file's status, taken
    // once it was locked, goes to `status`.
    int take(struct stat& status);
    // The identity of the folder that holds the lock file (SwapJournal.h).
    const QByteArray& folderIdentity() const;

    QString m_target;
    QString m_path;
    LockMode m_mode;
    // The folder that holds the set and its lock file.
    int m_folder = -1;
    int m_handle = -1;
    // Taken again by a thread that holds it.
    bool m_again = false;
    // The journal that the file holds, read when a swap took it to finish it.
    std::unique_ptr<SwapJournal> m_journal;
    // Why the set's entries may not be swapped under this lock.
    QString m_refusal;
    mutable QByteArray m_folderIdentity;
};

namespace Private {

// What the swap locks and the swaps share: the key under which a set's lock and journal know it (its
// absolute and clean path), log lines written once per process and cause, and what a store that meets
// a journal that could not be finished is told.
QString SwapKey(const QString& set);
bool LogFirstTime(const QString& key);
void WarnOnce(const QString& key, const QString& line);
QString UnfinishedRefusal(const QString& set, const QString& lock, const QString& why, const QString& aside);

} // namespace Private

} // namespace RTE::FileSystem
