// Whole reads on Linux: the state of a set is the identity and status change time of its entries,
// which every rename moves on.
#include "Keel/OperatingSystem/WholeRead.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/NativeEntries.h"

#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace RTE::FileSystem {

using namespace Private;

bool IsWholeSet(const QString& set)
{
    // A folder and a file as they are, while no swap is under way: whole now, with no other look.
    const QByteArray folder = Native(set);
    struct stat folderStatus {};
    struct stat fileStatus {};
    if (!Present(Native(PartPath(set, PartKind::Lock, 0))) && ::lstat(folder.constData(), &folderStatus) == 0
        && S_ISDIR(folderStatus.st_mode) && ::lstat((folder + ".set").constData(), &fileStatus) == 0
        && S_ISREG(fileStatus.st_mode))
        return true;
    return ReadSetWhole(set, [&set] { return QFileInfo(set).isDir() && QFileInfo(set + SetSuffix).isFile(); });
}

bool EntryPresent(const QString& path)
{
    return Present(Native(path));
}

namespace {

struct WholeReadOfSet
{
    QString set;
    std::optional<SetState> seen;
};

// The sets that the thread reads whole at the moment.
thread_local std::vector<WholeReadOfSet> wholeReads;

} // namespace

WholeRead::WholeRead(const QString& set) : m_index(wholeReads.size())
{
    wholeReads.push_back({set, std::nullopt});
}

WholeRead::~WholeRead()
{
    wholeReads.pop_back();
}

void WholeRead::see(const SetState& state) const
{
    wholeReads[m_index].seen = state;
}

bool WholeRead::underWay(const QString& set)
{
    return std::any_of(wholeReads.begin(), wholeReads.end(),
                       [&set](const WholeReadOfSet& read) { return read.set == set; });
}

std::optional<SetState> WholeRead::seen(const QString& set)
{
    const auto read = std::find_if(wholeReads.rbegin(), wholeReads.rend(),
                                   [&set](const WholeReadOfSet& whole) { return whole.set == set; });
    return read == wholeReads.rend() ? std::nullopt : read->seen;
}

SetState StateOfSet(const QString& set)
{
    const QByteArray folder = Native(set);
    const auto entry = [](const QByteArray& path) {
        struct stat status {};
        SetState::Entry state;
        if (::lstat(path.constData(), &status) != 0)
            return state;
        state.present = true;
        state.device = status.st_dev;
        state.node = status.st_ino;
        state.seconds = status.st_ctim.tv_sec;
        state.nanoseconds = status.st_ctim.tv_nsec;
        return state;
    };
    return SetState{entry(folder), entry(folder + ".set")};
}

UnlockedReads::UnlockedReads(const QString& set)
    : m_set(set), m_end(std::chrono::steady_clock::now() + SwapLockPatience)
{
}

SetState UnlockedReads::start()
{
    m_before = StateOfSet(m_set);
    return m_before;
}

namespace {

// Whether the lock file of the set holds a journal: a swap wrote it before its first rename and
// empties it after its last, so a set that is not whole meanwhile lies in the middle of that swap.
bool JournalHeld(const QString& set)
{
    struct stat status {};
    return ::lstat(Native(PartPath(set, PartKind::Lock, 0)).constData(), &status) == 0 && S_ISREG(status.st_mode)
           && status.st_size > 0;
}

} // namespace

bool UnlockedReads::stands()
{
    const SetState after = StateOfSet(m_set);
    if (after == m_before && (m_before.whole() || (m_last == m_before && !JournalHeld(m_set))))
        return true;
    m_last = after;
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_end)
        RTE_THROW(Exception, QStringLiteral("The set %1 was not read: without its swap lock, no read of it stood, as "
                                            "its entries changed or lay as in the middle of a swap for %2 s")
                                 .arg(m_set)
                                 .arg(SwapLockPatience.count()));
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(m_pause, m_end - now));
    m_pause = std::min(m_pause * 2, std::chrono::microseconds(50000));
    return false;
}

} // namespace RTE::FileSystem
