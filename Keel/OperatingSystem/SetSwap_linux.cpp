// Swaps on Linux: the journal is written into every lock file before the first rename, and the
// renames of a journal that is followed go relative to the folders that the locks hold.
#include "Keel/OperatingSystem/SetSwap.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/DiskSync.h"
#include "Keel/OperatingSystem/Leftovers.h"
#include "Keel/OperatingSystem/NativeEntries.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/SwapJournal.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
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

} // namespace

SwapStepHook SetSwapStepHook(SwapStepHook hook)
{
    return stepHook.exchange(hook);
}

QString FinishCutOffSwaps(const QString& set)
{
    const SetSwap finished(QStringList{set});
    const SwapLock* own = finished.lockOf(set);
    return own != nullptr ? SetSwap::refusalOf(*own) : QString();
}

const QString& SetSwap::refusalOf(const SwapLock& lock)
{
    return lock.m_refusal;
}

SetSwap::SetSwap(const QStringList& sets)
{
    acquire(sets);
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

void SetSwap::acquire(QStringList sets)
{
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
                for (const QString& set : std::as_const(lock->m_journal->sets))
                    if (!sets.contains(set)) {
                        sets << set;
                        wider = true;
                    }
        if (wider)
            continue;
        finishSwaps();
        // What removals of old sets that were cut off left goes with the next swap of the set.
        for (const QString& set : std::as_const(sets))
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
    // Of the copies of one swap's journal, the latest generation that went furthest counts.
    std::sort(holders.begin(), holders.end(), [](const SwapLock* a, const SwapLock* b) {
        return std::tie(a->m_journal->id, b->m_journal->generation, b->m_journal->done)
               < std::tie(b->m_journal->id, a->m_journal->generation, a->m_journal->done);
    });
    for (std::size_t first = 0; first < holders.size();) {
        std::size_t end = first;
        while (end < holders.size() && holders[end]->m_journal->id == holders[first]->m_journal->id)
            ++end;
        const std::vector<SwapLock*> copies(holders.begin() + std::ptrdiff_t(first),
                                            holders.begin() + std::ptrdiff_t(end));
        first = end;
        const SwapJournal journal = *copies.front()->m_journal;
        const QString sets = journal.sets.join(QStringLiteral(", "));
        // Every set that a copy names holds one, or the swap was finished, never began, or is none.
        bool held = true;
        bool whole = true;
        for (const SwapLock* copy : copies)
            for (const QString& set : std::as_const(copy->m_journal->sets)) {
                const SwapLock* lock = lockOf(set);
                held = held && lock != nullptr && lock->m_handle >= 0;
                whole = whole && lock != nullptr && lock->m_journal && lock->m_journal->id == journal.id;
            }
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
        QString failure;
        if (!held) {
            failure = QStringLiteral("not every swap lock of %1 could be taken").arg(sets);
        } else {
            const SwapEntries entries(journal.sets);
            for (std::size_t k = std::size_t(journal.done); k < journal.steps.size() && failure.isEmpty(); ++k) {
                const SetSwap::Step& step = journal.steps[k];
                const std::optional<SwapEntry> from = entries.find(step.from);
                const std::optional<SwapEntry> to = entries.find(step.to);
                QString why;
                if (!from || !to)
                    failure = QStringLiteral("%1 or %2 is no entry of its sets").arg(step.from, step.to);
                else if (RenameSwapEntry(lockOf(journal.sets[from->set])->m_folder, from->names,
                                         lockOf(journal.sets[to->set])->m_folder, to->names, why)
                         == SwapRename::Failed)
                    failure = QStringLiteral("%1 could not be renamed to %2: %3").arg(step.from, step.to, why);
            }
        }
        const QString cutOff = QStringLiteral("a swap of %1 that was cut off after %2 of its %3 renames")
                                   .arg(sets)
                                   .arg(journal.done)
                                   .arg(journal.steps.size());
        if (!failure.isEmpty()) {
            for (SwapLock* copy : copies)
                copy->m_refusal = UnfinishedRefusal(copy->m_target, copy->m_path, failure, journal.aside);
            const QString kept = journal.aside.isEmpty()
                                     ? QString()
                                     : QStringLiteral(", and the old set that it put aside at %1").arg(journal.aside);
            const QString line =
                QStringLiteral("Can't finish %1: %2; its journal stays in the swap locks of those sets%3")
                    .arg(cutOff, failure, kept);
            if (LogFirstTime(copies.front()->m_path + QStringLiteral(" unfinished ") + line))
                qCCritical(SetSwapLog).noquote() << line;
            continue;
        }
        qCWarning(SetSwapLog).noquote() << QStringLiteral("Finishing %1").arg(cutOff);
        // The old set goes only once the renames that replaced it are on the disk.
        SyncBatch folders;
        for (const SetSwap::Step& step : journal.steps) {
            folders.folder(QFileInfo(step.from).absolutePath());
            folders.folder(QFileInfo(step.to).absolutePath());
        }
        const QString unsynced = journal.aside.isEmpty() ? QString() : folders.sync();
        for (SwapLock* copy : copies) {
            ::ftruncate(copy->m_handle, 0);
            copy->m_journal.reset();
        }
        if (!unsynced.isEmpty())
            qCCritical(SetSwapLog).noquote()
                << QStringLiteral("The old set %1 of %2 stays: %3").arg(journal.aside, sets, unsynced);
        else if (!journal.aside.isEmpty() && !DiscardedSet(journal.aside).remove())
            qCWarning(SetSwapLog).noquote()
                << QStringLiteral("The replaced set %1 could not be removed").arg(journal.aside);
    }
}

bool SetSwap::run(const std::vector<Step>& steps, const QString& aside, const Rename& rename, QString& failed)
{
    // The journal of a swap that was not finished is what finishes it: no other swap writes over it.
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        lock->refuseChange();
    std::vector<int> journals;
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        if (lock->m_handle >= 0)
            journals.push_back(lock->m_handle);
    SwapJournal journal;
    journal.id = QRandomGenerator::system()->generate64();
    journal.aside = aside.isEmpty() ? aside : SwapKey(aside);
    for (const Step& step : steps)
        journal.steps.push_back({SwapKey(step.from), SwapKey(step.to)});
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        journal.sets << SwapKey(lock->m_target);
    const auto write = [&] {
        const QByteArray bytes = SwapJournalBytes(journal);
        return std::all_of(journals.begin(), journals.end(), [&](int handle) {
            return WriteAt(handle, bytes, 0) && ::ftruncate(handle, off_t(bytes.size())) == 0;
        });
    };
    const auto clear = [&] {
        for (const int handle : journals)
            ::ftruncate(handle, 0);
    };
    const auto count = [&](std::uint64_t done) {
        journal.done = done;
        for (const int handle : journals)
            WriteAt(handle, SwapJournalDoneText(done), SwapJournalDoneOffset);
    };
    // A swap that gives up an old set syncs three times: the new entries, and the entries of the
    // lock files that its locks made, before the journal, which must never be followed to put in
    // place what is not on the disk; the journal before the first rename, so that a power cut leaves
    // the sets as they were or a journal that finishes the swap; the folders that the renames changed
    // before the old set is removed.
    const bool givesUp = !journal.aside.isEmpty();
    const QString sets = journal.sets.join(QStringLiteral(", "));
    const auto sync = [&](SyncBatch& batch, const QString& what) {
        if (const QString failure = batch.sync(); !failure.isEmpty()) {
            clear();
            RTE_THROW(Exception, what.arg(sets, failure));
        }
    };
    const QString unchanged = QStringLiteral("The set %1 can't be changed: %2");
    if (givesUp) {
        SyncBatch entries;
        for (const Step& step : journal.steps)
            if (journal.sets.contains(step.to)
                || (step.to.endsWith(SetSuffix) && journal.sets.contains(step.to.chopped(SetSuffix.size())))) {
                entries.tree(step.from);
                entries.folder(QFileInfo(step.from).absolutePath());
            }
        for (const std::unique_ptr<SwapLock>& lock : m_locks)
            if (lock->m_handle >= 0)
                entries.folder(QFileInfo(lock->m_path).absolutePath());
        sync(entries, unchanged);
    }
    // A swap that could not be recorded could not be finished after a kill: it does not start.
    if (!write()) {
        clear();
        failed.clear();
        return false;
    }
    if (givesUp) {
        SyncBatch records;
        for (const std::unique_ptr<SwapLock>& lock : m_locks)
            if (lock->m_handle >= 0)
                records.file(lock->m_handle, lock->m_path);
        sync(records, unchanged);
    }
    ReachedStep(0);
    const std::vector<Step> planned = journal.steps;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (rename(planned[i].from, planned[i].to)) {
            count(i + 1);
            ReachedStep(int(i + 1));
            continue;
        }
        failed = steps[i].from;
        journal.generation = 2;
        journal.aside.clear();
        journal.steps.clear();
        for (std::size_t k = i; k-- > 0;)
            journal.steps.push_back({planned[k].to, planned[k].from});
        journal.done = 0;
        write();
        // From the first rename that could not be put back on, the journal stays for the next holder.
        bool putBack = true;
        for (std::size_t k = 0; k < journal.steps.size(); ++k) {
            if (!rename(journal.steps[k].from, journal.steps[k].to)) {
                qCCritical(SetSwapLog).noquote() << QStringLiteral("%1 could not be put back from %2")
                                                        .arg(journal.steps[k].to, journal.steps[k].from);
                putBack = false;
            } else if (putBack) {
                count(k + 1);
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
