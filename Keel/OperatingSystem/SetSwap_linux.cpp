// Swaps on Linux: the journal, with the file handle of every entry that a rename moves, is written
// into every lock file before the first rename; the renames of a journal that is followed go relative
// to the folders that the locks hold (SwapReplay.h).
#include "Keel/OperatingSystem/SetSwap.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/DiskSync.h"
#include "Keel/OperatingSystem/HalfPlacedSets.h"
#include "Keel/OperatingSystem/Leftovers.h"
#include "Keel/OperatingSystem/NativeEntries.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/SwapJournal.h"
#include "Keel/OperatingSystem/SwapReplay.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <map>
#include <sys/types.h>
#include <tuple>
#include <unistd.h>

namespace RTE::FileSystem {

using namespace Private;

namespace {

std::atomic<SwapStepHook> stepHook{nullptr};

void ReachedStep(int step)
{
    if (const SwapStepHook hook = stepHook.load())
        hook(step);
}

bool WriteAt(int handle, const QByteArray& bytes, off_t offset)
{
    return ::pwrite(handle, bytes.constData(), std::size_t(bytes.size()), offset) == bytes.size();
}

// Where the path lay before the renames planned before `step`: the entry that that step moves.
QString Origin(const std::vector<SwapStep>& planned, std::size_t step)
{
    QString origin = planned[step].from;
    for (std::size_t k = step; k-- > 0;) {
        const QString& to = planned[k].to;
        if (origin == to || (origin.startsWith(to) && origin.at(to.size()) == QLatin1Char('/')))
            origin = planned[k].from + origin.mid(to.size());
    }
    return origin;
}

} // namespace

SwapStepHook SetSwapStepHook(SwapStepHook hook)
{
    return stepHook.exchange(hook);
}

QString FinishCutOffSwaps(const QString& set)
{
    const SetSwap finished(QStringList{set});
    const SwapLock* own = finished.lockOf(SwapKey(set));
    return own != nullptr ? SetSwap::refusalOf(*own) : QString();
}

const QString& SetSwap::refusalOf(const SwapLock& lock)
{
    return lock.m_refusal;
}

SetSwap::SetSwap(const QStringList& sets, const QStringList& swept)
{
    acquire(sets, swept);
}

SetSwap::~SetSwap()
{
    release();
}

void SetSwap::release()
{
    while (!m_locks.empty())
        m_locks.pop_back();
}

SwapLock* SetSwap::lockOf(const QString& set) const
{
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        if (lock->m_target == set)
            return lock.get();
    return nullptr;
}

QString SetSwap::journalSet(const SwapLock& holder, const SwapJournalSet& set)
{
    const QString path = SwapJournalSetPath(set, QFileInfo(holder.m_path).absolutePath(), holder.folderIdentity());
    return path.isEmpty() ? path : SwapKey(path);
}

void SetSwap::acquire(QStringList sets, const QStringList& swept)
{
    QStringList sweptKeys;
    for (const QString& set : swept)
        sweptKeys << SwapKey(set);
    for (;;) {
        for (QString& set : sets)
            set = SwapKey(set);
        // One order for every swap, so that two of them never wait for each other.
        sets.sort();
        sets.removeDuplicates();
        release();
        for (const QString& set : std::as_const(sets))
            m_locks.push_back(std::unique_ptr<SwapLock>(new SwapLock(set, LockMode::Exclusive, SwapLock::Raw{})));
        bool wider = false;
        for (const std::unique_ptr<SwapLock>& lock : m_locks)
            if (lock->m_journal)
                for (const SwapJournalSet& named : lock->m_journal->sets)
                    if (const QString set = journalSet(*lock, named); !set.isEmpty() && !sets.contains(set)) {
                        sets << set;
                        wider = true;
                    }
        if (wider)
            continue;
        finishSwaps();
        for (const std::unique_ptr<SwapLock>& lock : m_locks)
            if (lock->m_handle >= 0 && lock->m_refusal.isEmpty())
                PlaceHalfPlacedSet(lock->m_target);
        // What removals of old sets that were cut off left goes with the next swap of the set.
        for (const QString& set : std::as_const(sets))
            if (!sweptKeys.contains(set))
                RemoveDiscarded(set);
        return;
    }
}

void SetSwap::finishSwaps()
{
    std::vector<SwapLock*> holders;
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        if (lock->m_journal)
            holders.push_back(lock.get());
    // Of the copies of one swap's journal, the one that puts back what a failed swap renamed counts.
    std::sort(holders.begin(), holders.end(), [](const SwapLock* a, const SwapLock* b) {
        return std::tie(a->m_journal->id, b->m_journal->generation) < std::tie(b->m_journal->id, a->m_journal->generation);
    });
    for (std::size_t first = 0; first < holders.size();) {
        std::size_t end = first;
        while (end < holders.size() && holders[end]->m_journal->id == holders[first]->m_journal->id)
            ++end;
        const std::vector<SwapLock*> copies(holders.begin() + std::ptrdiff_t(first),
                                            holders.begin() + std::ptrdiff_t(end));
        first = end;
        const SwapJournal journal = *copies.front()->m_journal;
        // Every set that a copy names holds one, or the swap was finished, never began, or is none.
        bool held = true;
        bool whole = true;
        QStringList names;
        for (const SwapLock* copy : copies)
            for (const SwapJournalSet& named : copy->m_journal->sets) {
                const QString set = journalSet(*copy, named);
                const SwapLock* lock = set.isEmpty() ? nullptr : lockOf(set);
                held = held && lock != nullptr && lock->m_handle >= 0;
                whole = whole && lock != nullptr && lock->m_journal && lock->m_journal->id == journal.id;
                if (copy == copies.front())
                    names << (set.isEmpty() ? named.hint + QLatin1Char('/') + named.name : set);
            }
        const QString sets = names.join(QStringLiteral(", "));
        if (held && !whole) {
            for (SwapLock* copy : copies) {
                WarnOnce(copy->m_path + QStringLiteral(" apart %1").arg(journal.id),
                         QStringLiteral("The swap lock %1 of %2 holds the journal of a swap of %3 that not every one "
                                        "of those sets holds: it is not followed, and was emptied")
                             .arg(copy->m_path, copy->m_target, sets));
                ::ftruncate(copy->m_handle, 0);
                copy->m_journal.reset();
            }
            continue;
        }
        std::vector<ReplayCopy> replayed;
        for (SwapLock* copy : copies)
            replayed.push_back({copy->m_handle, copy->m_path, copy->m_target, &copy->m_refusal});
        if (!held) {
            const QString why = QStringLiteral("not every swap lock of %1 could be taken").arg(sets);
            for (SwapLock* copy : copies)
                copy->m_refusal = UnfinishedRefusal(copy->m_target, copy->m_path, why, QString());
            const QString line = QStringLiteral("Can't finish a swap of %1 that was cut off: %2").arg(sets, why);
            if (LogFirstTime(copies.front()->m_path + QStringLiteral(" unfinished ") + line))
                qCCritical(SetSwapLog).noquote() << line;
            continue;
        }
        std::vector<ReplayFolder> folders;
        for (const QString& set : std::as_const(names)) {
            const SwapLock* lock = lockOf(set);
            folders.push_back({lock->m_folder, QFileInfo(lock->m_path).absolutePath()});
        }
        if (ReplaySwap(journal, folders, replayed) != Replayed::Unfinished)
            for (SwapLock* copy : copies)
                copy->m_journal.reset();
    }
}

bool SetSwap::run(const std::vector<Step>& steps, const QString& aside, const Rename& rename, QString& failed)
{
    // The journal of a swap that was not finished is what finishes it: no other swap writes over it.
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        lock->refuseChange();
    std::vector<int> journals;
    QStringList keys;
    SwapJournal journal;
    journal.id = QRandomGenerator::system()->generate64();
    for (const std::unique_ptr<SwapLock>& lock : m_locks) {
        if (lock->m_handle >= 0)
            journals.push_back(lock->m_handle);
        const QFileInfo set(lock->m_target);
        keys << lock->m_target;
        journal.sets.push_back({lock->folderIdentity(), set.fileName(), set.absolutePath()});
    }
    const SwapEntries entries(keys);
    std::vector<Step> planned;
    for (const Step& step : steps)
        planned.push_back({SwapKey(step.from), SwapKey(step.to)});
    bool recorded = true;
    // A swap that moves a set that readers open needs its journal on the disk before the first rename.
    bool movesSets = false;
    for (std::size_t i = 0; i < planned.size() && recorded; ++i) {
        const std::optional<SwapEntry> from = entries.find(planned[i].from);
        const std::optional<SwapEntry> to = entries.find(planned[i].to);
        const std::optional<SwapEntry> origin = entries.find(Origin(planned, i));
        recorded = from && to && origin;
        if (recorded) {
            movesSets = movesSets || entries.isSetPlace(*origin);
            journal.steps.push_back(
                {*from, *to, SwapIdentity(m_locks[std::size_t(origin->set)]->m_folder, origin->names)});
        }
    }
    if (!aside.isEmpty())
        journal.aside = entries.find(SwapKey(aside));
    const QString sets = keys.join(QStringLiteral(", "));
    // A swap that gives up an old set syncs three times: the new entries, and the entries of the
    // lock files that its locks made, before the journal, which must never be followed to put in
    // place what is not on the disk; the journal before the first rename, so that a power cut leaves
    // the sets as they were or a journal that finishes the swap; the folders that the renames changed
    // before the old set is removed.
    const bool givesUp = journal.aside.has_value();
    const bool durable = givesUp || movesSets;
    const auto clear = [&] {
        for (const int handle : journals)
            ::ftruncate(handle, 0);
    };
    const auto sync = [&](SyncBatch& batch, const QString& what) {
        if (const QString failure = batch.sync(); !failure.isEmpty()) {
            clear();
            RTE_THROW(Exception, what.arg(sets, failure));
        }
    };
    const QString unchanged = QStringLiteral("The set %1 can't be changed: %2");
    if (!recorded || (!aside.isEmpty() && !givesUp)) {
        failed.clear();
        return false;
    }
    if (givesUp) {
        SyncBatch made;
        for (const Step& step : planned)
            if (entries.isSetPlace(*entries.find(step.to))) {
                made.tree(step.from);
                made.folder(QFileInfo(step.from).absolutePath());
            }
        for (const std::unique_ptr<SwapLock>& lock : m_locks)
            if (lock->m_handle >= 0)
                made.folder(QFileInfo(lock->m_path).absolutePath());
        sync(made, unchanged);
    }
    // A swap that could not be recorded could not be finished after a kill: it does not start.
    const QByteArray bytes = SwapJournalBytes(journal);
    if (!std::all_of(journals.begin(), journals.end(), [&](int handle) {
            return WriteAt(handle, bytes, 0) && ::ftruncate(handle, off_t(bytes.size())) == 0;
        })) {
        clear();
        failed.clear();
        return false;
    }
    const auto journalsIn = [&](SyncBatch& records) {
        for (const std::unique_ptr<SwapLock>& lock : m_locks)
            if (lock->m_handle >= 0) {
                records.file(lock->m_handle, lock->m_path);
                if (!givesUp)
                    records.folder(QFileInfo(lock->m_path).absolutePath());
            }
    };
    if (durable) {
        SyncBatch records;
        journalsIn(records);
        sync(records, unchanged);
    }
    ReachedStep(0);
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (rename(planned[i].from, planned[i].to)) {
            ReachedStep(int(i + 1));
            continue;
        }
        failed = steps[i].from;
        // The journal turns to putting back what was renamed, one byte written in place.
        bool turned = true;
        for (const int handle : journals)
            turned = WriteAt(handle, SwapJournalGenerationText(2), SwapJournalGenerationOffset) && turned;
        if (durable) {
            SyncBatch records;
            journalsIn(records);
            turned = records.sync().isEmpty() && turned;
        }
        // From the first rename that could not be put back, the journal stays for the next holder.
        bool putBack = turned;
        for (std::size_t k = i; k-- > 0;) {
            if (!rename(planned[k].to, planned[k].from)) {
                qCCritical(SetSwapLog).noquote()
                    << QStringLiteral("%1 could not be put back from %2").arg(planned[k].from, planned[k].to);
                putBack = false;
            }
        }
        if (putBack)
            clear();
        return false;
    }
    if (givesUp) {
        SyncBatch folders;
        for (const Step& step : planned) {
            folders.folder(QFileInfo(step.from).absolutePath());
            folders.folder(QFileInfo(step.to).absolutePath());
        }
        sync(folders, QStringLiteral("The set %1 was swapped, but %2: its old set stays aside until the next "
                                     "store of the set"));
    }
    clear();
    return true;
}

} // namespace RTE::FileSystem
