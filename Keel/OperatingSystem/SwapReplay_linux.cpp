// Replays on Linux: entries found by their file handles below the folders that the locks hold,
// renamed with renameat2 through no link, the folders synced before an old set goes.
#include "Keel/OperatingSystem/SwapReplay.h"

#include "Keel/OperatingSystem/DiskSync.h"
#include "Keel/OperatingSystem/Leftovers.h"
#include "Keel/OperatingSystem/SwapLock.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <unistd.h>

namespace RTE::FileSystem {

using namespace Private;

namespace {

class Replay
{
public:
    Replay(const SwapJournal& journal, const std::vector<ReplayFolder>& folders)
        : m_journal(journal), m_folders(folders), m_entries(journal.sets)
    {
    }

    QString pathOf(const SwapEntry& entry) const
    {
        return m_folders[std::size_t(entry.set)].path + QLatin1Char('/') + entry.names.join(QLatin1Char('/'));
    }

    // The identity of what lies at the entry; a failure to look goes to `failure`.
    QByteArray at(const SwapEntry& entry)
    {
        QString why;
        QByteArray identity = SwapIdentity(m_folders[std::size_t(entry.set)].handle, entry.names, &why);
        if (!why.isEmpty() && m_failure.isEmpty())
            m_failure = QStringLiteral("%1 could not be looked at: %2").arg(pathOf(entry), why);
        return identity;
    }

    // Moves the mover from `from` to `to` where it lies at `from` and `to` is free; true when it
    // lies at `to` afterwards, or lay nowhere of the two.
    bool move(const SwapEntry& from, const SwapEntry& to, const QByteArray& mover)
    {
        if (mover.isEmpty() || at(to) == mover)
            return true;
        if (at(from) != mover)
            return true;
        QString why;
        const SwapRename renamed = RenameSwapEntry(m_folders[std::size_t(from.set)].handle, from.names,
                                                   m_folders[std::size_t(to.set)].handle, to.names, why);
        if (renamed == SwapRename::Done)
            return true;
        if (m_failure.isEmpty())
            m_failure = renamed == SwapRename::Failed
                            ? QStringLiteral("%1 could not be renamed to %2: %3").arg(pathOf(from), pathOf(to), why)
                            : QStringLiteral("%1 could not be renamed to %2: something else lies there")
                                  .arg(pathOf(from), pathOf(to));
        return false;
    }

    // The renames that the swap had done: those whose mover lies at its target.
    std::size_t done()
    {
        std::size_t count = 0;
        for (const SwapJournalStep& step : m_journal.steps)
            count += !step.mover.isEmpty() && at(step.to) == step.mover ? 1 : 0;
        return count;
    }

    bool forward()
    {
        for (const SwapJournalStep& step : m_journal.steps)
            if (!move(step.from, step.to, step.mover))
                return false;
        // The new sets are in place only where each set's folder and ".set" file hold what the swap
        // put there.
        for (const SwapJournalStep& step : m_journal.steps)
            if (m_entries.isSetPlace(step.to) && (step.mover.isEmpty() || at(step.to) != step.mover)) {
                if (m_failure.isEmpty())
                    m_failure = QStringLiteral("what the swap put at %1 is not there").arg(pathOf(step.to));
                return false;
            }
        return m_failure.isEmpty();
    }

    bool back()
    {
        m_failure.clear();
        for (auto step = m_journal.steps.rbegin(); step != m_journal.steps.rend(); ++step)
            if (!move(step->to, step->from, step->mover))
                return false;
        return m_failure.isEmpty();
    }

    // The folders whose entries the renames changed.
    QString syncFolders() const
    {
        SyncBatch folders;
        for (const SwapJournalStep& step : m_journal.steps)
            for (const SwapEntry& entry : {step.from, step.to})
                folders.folder(QFileInfo(pathOf(entry)).absolutePath());
        return folders.sync();
    }

    // Removes the old set where what lies at its names is what the swap put aside there.
    void removeOld()
    {
        if (!m_journal.aside)
            return;
        const SwapEntry& aside = *m_journal.aside;
        SwapEntry file = aside;
        file.names.back() += QStringLiteral(".set");
        bool proven = true;
        for (const SwapEntry& entry : {aside, file}) {
            const QByteArray there = at(entry);
            if (there.isEmpty())
                continue;
            bool put = false;
            for (const SwapJournalStep& step : m_journal.steps)
                put = put || (step.to.set == entry.set && step.to.names == entry.names && step.mover == there);
            proven = proven && put;
        }
        const QString path = pathOf(aside);
        if (!proven)
            qCWarning(SetSwapLog).noquote()
                << QStringLiteral("The old set %1 stays: what lies there is not what the swap put aside").arg(path);
        else if (!DiscardedSet(path).remove())
            qCWarning(SetSwapLog).noquote() << QStringLiteral("The replaced set %1 could not be removed").arg(path);
    }

    const QString& failure() const { return m_failure; }

    QString sets() const
    {
        QStringList paths;
        for (std::size_t i = 0; i < m_journal.sets.size(); ++i)
            paths << pathOf(SwapEntry{qsizetype(i), {m_journal.sets[i].name}});
        return paths.join(QStringLiteral(", "));
    }

private:
    const SwapJournal& m_journal;
    const std::vector<ReplayFolder>& m_folders;
    const SwapEntries m_entries;
    QString m_failure;
};

void Clear(const std::vector<ReplayCopy>& copies)
{
    for (const ReplayCopy& copy : copies)
        ::ftruncate(copy.handle, 0);
}

} // namespace

Replayed ReplaySwap(const SwapJournal& journal, const std::vector<ReplayFolder>& folders,
                    const std::vector<ReplayCopy>& copies)
{
    Replay replay(journal, folders);
    const QString sets = replay.sets();
    const QString cutOff = QStringLiteral("a swap of %1 that was cut off after %2 of its %3 renames")
                               .arg(sets)
                               .arg(replay.done())
                               .arg(journal.steps.size());
    if (journal.generation == 1 && replay.forward()) {
        qCWarning(SetSwapLog).noquote() << QStringLiteral("Finishing %1").arg(cutOff);
        // The old set goes only once the renames that replaced it are on the disk; the journal may
        // go at once, since a journal that a power cut keeps finds every entry where it is now.
        const QString unsynced = journal.aside ? replay.syncFolders() : QString();
        Clear(copies);
        if (!unsynced.isEmpty())
            qCCritical(SetSwapLog).noquote() << QStringLiteral("The old set of %1 stays: %2").arg(sets, unsynced);
        else
            replay.removeOld();
        return Replayed::Finished;
    }
    const QString forward = replay.failure();
    if (replay.back()) {
        const QString why = forward.isEmpty() ? QString() : QStringLiteral(" (it could not be finished: %1)").arg(forward);
        qCWarning(SetSwapLog).noquote() << QStringLiteral("Putting back %1%2").arg(cutOff, why);
        Clear(copies);
        return Replayed::PutBack;
    }
    const QString failure = forward.isEmpty() ? replay.failure() : forward + QStringLiteral("; ") + replay.failure();
    const QString aside = journal.aside ? replay.pathOf(*journal.aside) : QString();
    for (const ReplayCopy& copy : copies)
        *copy.refusal = UnfinishedRefusal(copy.target, copy.path, failure, aside);
    const QString kept =
        aside.isEmpty() ? QString() : QStringLiteral(", and the old set that it put aside at %1").arg(aside);
    const QString line = QStringLiteral("Can't finish %1: %2; its journal stays in the swap locks of those sets%3")
                             .arg(cutOff, failure, kept);
    if (LogFirstTime(copies.front().path + QStringLiteral(" unfinished ") + line))
        qCCritical(SetSwapLog).noquote() << line;
    return Replayed::Unfinished;
}

} // namespace RTE::FileSystem
