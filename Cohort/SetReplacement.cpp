#include "Cohort/SetReplacement.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/Leftovers.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/OperatingSystem/SetSwap.h"
#include "Keel/OperatingSystem/SetTree.h"
#include "Keel/OperatingSystem/WholeRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace SetApi::Private {

namespace {

using RTE::FileSystem::EntryPresent;

Q_LOGGING_CATEGORY(SetReplacementLog, "brindle.cohort.setreplacement")

const QString SetSuffix = QStringLiteral(".set");
constexpr QDir::Filters AllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Through descriptors, never through a link that takes the place of a folder of a set meanwhile, and
// never a copy (which QFile's rename makes where the system's fails, writing through links).
bool PlainRename(const QString& from, const QString& to)
{
    return RTE::FileSystem::RenameSetEntry(from, to);
}

std::atomic<RenameFunction> renameFunction{&PlainRename};

// The part of the set, in the set's folder, made with the folders above it as a new set makes them.
std::unique_ptr<RTE::FileSystem::PartFolder> MakePart(const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    return std::make_unique<RTE::FileSystem::PartFolder>(target);
}

// The target, once RefuseUnremovableSet let it pass: nothing is written for a set that could not replace
// the old one.
const QString& Replaceable(const QString& target)
{
    RefuseUnremovableSet(target);
    return target;
}

} // namespace

namespace {

// The looks at a set's place below each run inside one read of the set as a swap leaves it
// (ReadSetWhole): in a swap's middle the folder or the ".set" file of a set is missing for a moment,
// and a look of several system calls may see both sides of a rename.

bool SetFileNow(const QString& path)
{
    const QFileInfo file(path + SetSuffix);
    return file.isFile() && !file.isSymLink();
}

bool PlaceBlockedNow(const QString& path)
{
    const QFileInfo folder(path);
    const QFileInfo file(path + SetSuffix);
    // A link in the place of the ".set" file can be replaced (it is never written through); a
    // folder, a pipe or a device cannot.
    return (folder.exists() && !folder.isDir()) || (!file.isSymLink() && file.exists() && !file.isFile());
}

// A set reached through a link in the place of its folder and one in the place of its ".set" file
// (to a file): a store replaces both links, as it replaces a link in the folder's place alone.
bool LinkedSetNow(const QString& path)
{
    const QFileInfo file(path + SetSuffix);
    return QFileInfo(path).isSymLink() && file.isSymLink() && file.isFile();
}

bool PlainFolderNow(const QString& path)
{
    return !path.isEmpty() && !SetFileNow(path) && !LinkedSetNow(path) && QFileInfo(path).isDir()
           && !QDir(path).isEmpty(AllEntries);
}

// Why no set is written into the folder at the path, or nothing where it is no PlainFolderNow.
QString PlainFolderRefusal(const QString& path)
{
    if (!PlainFolderNow(path))
        return QString();
    const QString missing = EntryPresent(path + SetSuffix)
                                ? QStringLiteral("\"%1.set\" beside it is no file").arg(QFileInfo(path).fileName())
                                : QStringLiteral("there is no \".set\" file beside it");
    return QStringLiteral("%1 is a folder that holds files but is not a set (%2): no set is written into it")
        .arg(path, missing);
}

template <class Look>
auto LookAtSet(const QString& path, Look&& look)
{
    return RTE::FileSystem::ReadSetWhole(path, [&] { return look(path); });
}

} // namespace

bool SetOnDisk(const QString& path)
{
    return LookAtSet(path, [](const QString& set) { return EntryPresent(set) || EntryPresent(set + SetSuffix); });
}

bool SetFileAt(const QString& path)
{
    return LookAtSet(path, SetFileNow);
}

bool SetPlaceBlocked(const QString& path)
{
    return LookAtSet(path, PlaceBlockedNow);
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(AllEntries);
}

bool PlainFolderAt(const QString& path)
{
    return !path.isEmpty() && LookAtSet(path, PlainFolderNow);
}

bool NoSetAt(const QString& path)
{
    return LookAtSet(path, [](const QString& set) {
        return (!SetFileNow(set) && EntryPresent(set + SetSuffix)) || PlainFolderNow(set);
    });
}

SetPlace LookAtSetPlace(const QString& path)
{
    return LookAtSet(path, [](const QString& set) {
        return SetPlace{set.isEmpty() ? QString() : PlainFolderRefusal(set), PlaceBlockedNow(set),
                        EntryPresent(set) || EntryPresent(set + SetSuffix)};
    });
}

void RefusePlainFolder(const QString& path)
{
    if (const QString refusal = path.isEmpty() ? QString() : LookAtSet(path, PlainFolderRefusal); !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
}

void RefuseSetPlace(const QString& path)
{
    const QString refusal = LookAtSet(path, [](const QString& set) {
        if (const QFileInfo folder(set); folder.exists() && !folder.isDir())
            return QStringLiteral("%1 is a file, not the folder of a set: no set is made there").arg(set);
        if (PlaceBlockedNow(set))
            return QStringLiteral("%1.set is not a file, so %1 is not a set: no set is made there").arg(set);
        return PlainFolderRefusal(set);
    });
    if (!refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    RTE::FileSystem::RefuseTooLongSetPath(path);
}

void RefuseUnremovableSet(const QString& path)
{
    if (!RTE::FileSystem::SetTreeRemovable(path))
        RTE_THROW(RTE::Exception, QStringLiteral("Can't replace the set %1: this process may not remove what its "
                                                 "folder holds, so the old set would stay beside the new one")
                                      .arg(path));
}

ReplacedSet ReplaceSet(const QString& from, const QString& to, const QStringList& carried,
                       const std::function<void()>& placed, SwapSource source, TargetPlace place, bool swept)
{
    // Replacements take turns, threads and processes alike, and readers of either set wait for them:
    // each one's checks and renames find the names as the one before left them, so two stores onto
    // one set both succeed and the later one stays, whole.
    RTE::FileSystem::SetSwap swap(source == SwapSource::Set ? QStringList{to, from} : QStringList{to},
                                  swept ? QStringList{to} : QStringList{});
    // Under the lock no swap moves the set's entries: each is looked at once, as it lies.
    struct stat folder {};
    struct stat file {};
    ReplacedSet replaced;
    replaced.folder = ::lstat(QFile::encodeName(to).constData(), &folder) == 0;
    replaced.file = ::lstat(QFile::encodeName(to + SetSuffix).constData(), &file) == 0;
    // As PlaceBlockedNow: a link in the folder's place counts as what it points at.
    const bool folderThere = replaced.folder && (!S_ISLNK(folder.st_mode) || QFileInfo(to).exists());
    const bool folderIsDir = S_ISLNK(folder.st_mode) ? QFileInfo(to).isDir() : S_ISDIR(folder.st_mode);
    if ((folderThere && !folderIsDir) || (replaced.file && !S_ISLNK(file.st_mode) && !S_ISREG(file.st_mode)))
        RTE_THROW(RTE::Exception, QStringLiteral("Can't replace the set %1: its folder or its \".set\" file is "
                                                 "not of its kind").arg(to));
    const bool onlyALink = !replaced.folder && replaced.file && S_ISLNK(file.st_mode);
    if (place != TargetPlace::Any && (replaced.folder || replaced.file)
        && !(place == TargetPlace::FreeButALink && onlyALink))
        RTE_THROW(SetPlaceTaken, QStringLiteral("Can't put the set %1 at %2: something lies there").arg(from, to));
    // Beside a ".set" file of its own, the folder is a set's.
    if (const QString refusal = replaced.file && S_ISREG(file.st_mode) ? QString() : PlainFolderRefusal(to);
        !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    if (replaced.folder)
        RefuseUnremovableSet(to);
    if (replaced.folder || replaced.file)
        replaced.aside = RTE::FileSystem::DiscardedPath(to);
    std::vector<RTE::FileSystem::SetSwap::Step> steps;
    if (replaced.folder)
        steps.push_back({to, replaced.aside});
    if (replaced.file)
        steps.push_back({to + SetSuffix, replaced.aside + SetSuffix});
    steps.push_back({from, to});
    // A kept folder that the new set has as well is merged into it; on a name both have, the new entry
    // stays. Planned on the sets as they lie now, each folder of them listed once from its descriptor:
    // the old one at the target, the new one at the source.
    using RTE::FileSystem::EntryKind;
    using RTE::FileSystem::TreeEntry;
    using RTE::FileSystem::TreeFolder;
    const std::function<void(const TreeFolder&, const TreeFolder&, const QString&, const QStringList*)> carry =
        [&](const TreeFolder& kept, const TreeFolder& into, const QString& prefix, const QStringList* only) {
            std::vector<TreeEntry> old;
            std::vector<TreeEntry> made;
            // A folder that may be entered but not listed gives the named entries by their names.
            if (!kept.kinds(old) && only != nullptr)
                for (const QString& name : *only)
                    if (std::optional<TreeEntry> entry = kept.entry(QFile::encodeName(name)))
                        old.push_back(std::move(*entry));
            into.kinds(made);
            // Looked up by name, so that the plan stays linear in the entries of large sets.
            const QSet<QString> wanted = only != nullptr ? QSet<QString>(only->begin(), only->end()) : QSet<QString>();
            QHash<QByteArray, EntryKind> madeKinds;
            madeKinds.reserve(qsizetype(made.size()));
            for (const TreeEntry& other : made)
                madeKinds.insert(other.name, other.kind);
            for (const TreeEntry& entry : old) {
                const QString name = prefix + entry.text();
                if (only != nullptr && !wanted.contains(entry.text()))
                    continue;
                const auto both = madeKinds.constFind(entry.name);
                if (both == madeKinds.cend())
                    steps.push_back({replaced.aside + QLatin1Char('/') + name, to + QLatin1Char('/') + name});
                else if (entry.kind == EntryKind::Folder && *both == EntryKind::Folder)
                    carry(kept.below(entry.name), into.below(entry.name), name + QLatin1Char('/'), nullptr);
            }
        };
    // What a link in the old folder's place points at is not the set's: nothing is carried out of it
    // (a folder is held only where none lies in its place).
    if (replaced.folder && !carried.isEmpty())
        carry(TreeFolder::open(to), TreeFolder::open(from), QString(), &carried);
    steps.push_back({from + SetSuffix, to + SetSuffix});
    const RenameFunction rename = renameFunction.load();
    // The system's reason of the rename that failed, before the putting back sets errno anew.
    int renameError = 0;
    const auto recorded = [&renameError, rename](const QString& source, const QString& target) {
        errno = 0;
        const bool renamed = rename(source, target);
        if (!renamed && renameError == 0)
            renameError = errno;
        return renamed;
    };
    QString failed;
    if (!swap.run(steps, replaced.aside, recorded, failed)) {
        if (failed.isEmpty())
            RTE_THROW(RTE::Exception, QStringLiteral("Can't replace the set %1: the swap could not be recorded "
                                                     "beside it").arg(to));
        const QString reason = renameError == 0 ? QString() : QStringLiteral(": ") + qt_error_string(renameError);
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Can't replace the set %1: %2 could not be renamed%3").arg(to, failed, reason));
    }
    if (placed)
        placed();
    // The old set lies under a discarded name that this store holds: removing it needs no turn.
    std::optional<RTE::FileSystem::DiscardedSet> discarded;
    if (!replaced.aside.isEmpty())
        discarded.emplace(replaced.aside);
    swap.release();
    if (discarded && !discarded->remove())
        qCWarning(SetReplacementLog).noquote()
            << QStringLiteral("The replaced set %1 could not be removed from %2").arg(to, replaced.aside);
    return replaced;
}

SetReplacement::SetReplacement(const QString& target, ReplacedModes modes)
    : m_target(Replaceable(target)), m_part(MakePart(target)), m_path(m_part->path()), m_modes(modes)
{
}

SetReplacement::~SetReplacement()
{
    if (!m_committed && !RTE::FileSystem::RemoveSetTree(m_path))
        qCWarning(SetReplacementLog).noquote()
            << QStringLiteral("What an unfinished store of the set %1 wrote could not be removed; the next store to the "
                              "set removes it")
                   .arg(m_target);
}

ReplacedSet SetReplacement::commit(const QStringList& carried, TargetPlace place)
{
    if (m_modes == ReplacedModes::Kept) {
        RTE::FileSystem::TakeOwnersAndModes(m_path, m_target);
        RTE::FileSystem::TakeOwnerAndMode(m_path + SetSuffix, m_target + SetSuffix);
    }
    // In the target's place the folder is no part any more: the next store to the set, which moves
    // it aside, finds it free.
    ReplacedSet replaced =
        ReplaceSet(m_path, m_target, carried, [this] { m_part.reset(); }, SwapSource::Part, place, true);
    m_committed = true;
    return replaced;
}

RenameFunction SetReplacementRename(RenameFunction rename)
{
    return renameFunction.exchange(rename);
}

} // namespace SetApi::Private
