#include "Cohort/SetReplacement.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/PartFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace SetApi::Private {

namespace {

Q_LOGGING_CATEGORY(SetReplacementLog, "brindle.cohort.setreplacement")

const QString SetSuffix = QStringLiteral(".set");
constexpr QDir::Filters AllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool PlainRename(const QString& from, const QString& to)
{
    return QDir().rename(from, to);
}

std::atomic<RenameFunction> renameFunction{&PlainRename};

// Replacements take turns in the process: each one's checks and renames find the names as the one
// before left them, so two stores onto one set both succeed and the later one stays, whole.
std::mutex& ReplacingTurn()
{
    static std::mutex turn;
    return turn;
}

bool Present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Removes the folder (its links, never what they point at) and the ".set" file beside it.
bool RemoveSet(const QString& path)
{
    const bool folder = !Present(path) || QDir(path).removeRecursively();
    const bool file = !Present(path + SetSuffix) || QFile::remove(path + SetSuffix);
    return folder && file;
}

// The part of the set, in the set's folder, made with the folders above it as a new set makes them.
std::unique_ptr<RTE::FileSystem::PartFolder> MakePart(const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    return std::make_unique<RTE::FileSystem::PartFolder>(target);
}

// Every file and folder of the new set that the old one has as well takes the old one's owner,
// group and mode, folders with what is in them.
void TakeOwnersAndModes(const QString& made, const QString& replaced)
{
    if (!RTE::FileSystem::TakeOwnerAndMode(made, replaced) || !QFileInfo(made).isDir())
        return;
    for (const QString& name : QDir(made).entryList(AllEntries))
        TakeOwnersAndModes(made + QLatin1Char('/') + name, replaced + QLatin1Char('/') + name);
}

} // namespace

bool SetOnDisk(const QString& path)
{
    return Present(path) || Present(path + SetSuffix);
}

bool SetFileAt(const QString& path)
{
    const QFileInfo file(path + SetSuffix);
    return file.isFile() && !file.isSymLink();
}

bool SetPlaceBlocked(const QString& path)
{
    const QFileInfo folder(path);
    const QFileInfo file(path + SetSuffix);
    // A link in the place of the ".set" file can be replaced (it is never written through); a folder,
    // a pipe or a device cannot.
    return (folder.exists() && !folder.isDir()) || (!file.isSymLink() && file.exists() && !file.isFile());
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(AllEntries);
}

bool PlainFolderAt(const QString& path)
{
    return !path.isEmpty() && !SetFileAt(path) && QFileInfo(path).isDir() && !QDir(path).isEmpty(AllEntries);
}

void RefusePlainFolder(const QString& path)
{
    // A set that another store swaps lies for a moment without its ".set" file: what looks plain is
    // looked at again once no swap of the set runs.
    if (!PlainFolderAt(path))
        return;
    if (const RTE::FileSystem::SwapLock swap(path); swap.held() && !PlainFolderAt(path))
        return;
    const QString missing = Present(path + SetSuffix)
                                ? QStringLiteral("\"%1.set\" beside it is no file").arg(QFileInfo(path).fileName())
                                : QStringLiteral("there is no \".set\" file beside it");
    RTE_THROW(RTE::Exception,
              QStringLiteral("%1 is a folder that holds files but is not a set (%2): no set is written into it")
                  .arg(path, missing));
}

void RefuseSetPlace(const QString& path)
{
    if (QFileInfo folder(path); folder.exists() && !folder.isDir())
        RTE_THROW(RTE::Exception,
                  QStringLiteral("%1 is a file, not the folder of a set: no set is made there").arg(path));
    if (SetPlaceBlocked(path))
        RTE_THROW(RTE::Exception,
                  QStringLiteral("%1.set is not a file, so %1 is not a set: no set is made there").arg(path));
    RefusePlainFolder(path);
    RTE::FileSystem::RefuseTooLongSetPath(path);
}

ReplacedSet ReplaceSet(const QString& from, const QString& to, const QStringList& carried,
                       const std::function<void()>& placed)
{
    std::unique_lock turn(ReplacingTurn());
    // Threads of this process take turns above; processes take them here.
    RTE::FileSystem::SwapLock swap(to);
    if (SetPlaceBlocked(to))
        RTE_THROW(RTE::Exception, QStringLiteral("Can't replace the set %1: its folder or its \".set\" file is "
                                                 "not of its kind").arg(to));
    ReplacedSet replaced;
    replaced.folder = Present(to);
    replaced.file = Present(to + SetSuffix);
    if (replaced.folder || replaced.file)
        replaced.aside = RTE::FileSystem::AsidePath(to);
    const RenameFunction rename = renameFunction.load();
    std::vector<std::pair<QString, QString>> done;
    const auto move = [&](const QString& source, const QString& target) {
        if (rename(source, target)) {
            done.emplace_back(source, target);
            return;
        }
        for (auto step = done.rbegin(); step != done.rend(); ++step) {
            if (!rename(step->second, step->first))
                qCCritical(SetReplacementLog).noquote()
                    << QStringLiteral("%1 could not be put back from %2").arg(step->first, step->second);
        }
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Can't replace the set %1: %2 could not be renamed").arg(to, source));
    };
    if (replaced.folder)
        move(to, replaced.aside);
    if (replaced.file)
        move(to + SetSuffix, replaced.aside + SetSuffix);
    move(from, to);
    // A kept folder that the new set has as well is merged into it; on a name both have, the new entry stays.
    const std::function<void(const QString&)> carry = [&](const QString& name) {
        const QFileInfo kept(replaced.aside + QLatin1Char('/') + name);
        const QFileInfo into(to + QLatin1Char('/') + name);
        if (!Present(into.filePath()))
            move(kept.filePath(), into.filePath());
        else if (kept.isDir() && !kept.isSymLink() && into.isDir() && !into.isSymLink())
            for (const QString& entry : QDir(kept.filePath()).entryList(AllEntries))
                carry(name + QLatin1Char('/') + entry);
    };
    for (const QString& name : carried) {
        if (replaced.folder && Present(replaced.aside + QLatin1Char('/') + name))
            carry(name);
    }
    move(from + SetSuffix, to + SetSuffix);
    if (placed)
        placed();
    // The old set lies aside under a name of its own: removing it needs no turn.
    swap.release();
    turn.unlock();
    if (!replaced.aside.isEmpty() && !RTE::FileSystem::RemoveAside(replaced.aside, to))
        qCWarning(SetReplacementLog).noquote()
            << QStringLiteral("The replaced set %1 could not be removed from %2").arg(to, replaced.aside);
    return replaced;
}

SetReplacement::SetReplacement(const QString& target, ReplacedModes modes)
    : m_target(target), m_part(MakePart(target)), m_path(m_part->path()), m_modes(modes)
{
}

SetReplacement::~SetReplacement()
{
    if (!m_committed && !RemoveSet(m_path))
        qCWarning(SetReplacementLog).noquote()
            << QStringLiteral("What an unfinished store of the set %1 wrote could not be removed; the next store to the "
                              "set removes it")
                   .arg(m_target);
}

ReplacedSet SetReplacement::commit(const QStringList& carried)
{
    if (m_modes == ReplacedModes::Kept) {
        TakeOwnersAndModes(m_path, m_target);
        RTE::FileSystem::TakeOwnerAndMode(m_path + SetSuffix, m_target + SetSuffix);
    }
    // In the target's place the folder is no part any more: the next store to the set, which moves
    // it aside, finds it free.
    ReplacedSet replaced = ReplaceSet(m_path, m_target, carried, [this] { m_part.reset(); });
    m_committed = true;
    return replaced;
}

RenameFunction SetReplacementRename(RenameFunction rename)
{
    return renameFunction.exchange(rename);
}

} // namespace SetApi::Private
