// Half-placed sets on Linux: the entries beside the set looked at with lstat, renamed with renameat2
// so that nothing is replaced, an old set that a store removes (it holds its folder's lock) left alone.
#include "Keel/OperatingSystem/HalfPlacedSets.h"

#include "Keel/OperatingSystem/Leftovers.h"
#include "Keel/OperatingSystem/NativeEntries.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/SwapLock.h"

#include <QLoggingCategory>

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace RTE::FileSystem {

using namespace Private;

namespace {

// How many free discarded numbers in a row end the look for an old set.
constexpr int AsideGap = 2;

enum class Kind { None, Folder, File, Other };

Kind KindAt(const QString& path)
{
    struct stat status {};
    if (::lstat(Native(path).constData(), &status) != 0)
        return Kind::None;
    return S_ISDIR(status.st_mode) ? Kind::Folder : S_ISREG(status.st_mode) ? Kind::File : Kind::Other;
}

// The last old set that lies aside beside the set: its folder, and whether its ".set" file lies
// beside it. None where no store removes it meanwhile is not sure.
struct Aside
{
    QString path;
    bool file = false;
};

std::optional<Aside> OldSetAside(const QString& set)
{
    std::optional<Aside> found;
    int free = 0;
    for (std::uint64_t number = 0; number < MostParts && free < AsideGap; ++number) {
        const QString path = PartPath(set, PartKind::Discarded, number);
        const Kind folder = KindAt(path);
        const Kind file = KindAt(path + SetSuffix);
        if (folder == Kind::None && file == Kind::None) {
            ++free;
            continue;
        }
        free = 0;
        if (folder == Kind::Folder && (file == Kind::File || file == Kind::None))
            found = Aside{path, file == Kind::File};
    }
    return found;
}

// The part whose ".set" file lies without its folder: the part whose folder took the set's place.
QString OrphanPart(const QString& set)
{
    for (std::uint64_t number = 0; number < MostParts; ++number) {
        const QString path = PartPath(set, PartKind::Set, number);
        const Kind folder = KindAt(path);
        const Kind file = KindAt(path + SetSuffix);
        if (folder == Kind::None && file == Kind::File)
            return path;
        if (folder == Kind::None && file == Kind::None)
            return QString();
    }
    return QString();
}

// Whether a store holds the old set's folder while it removes it.
bool BeingRemoved(const QString& path)
{
    int handle = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_DIRECTORY);
    const bool held = handle >= 0 && TryLock(handle) == Lock::Busy;
    Close(handle);
    return held;
}

bool Move(const QString& from, const QString& to)
{
    return ::renameat2(AT_FDCWD, Native(from).constData(), AT_FDCWD, Native(to).constData(), RENAME_NOREPLACE) == 0;
}

// What puts the set whole again: the old set that lies aside (its folder alone where the set's
// ".set" file lies in its place still), after the new folder in its place goes back to its part;
// or, with no old set aside, the part's ".set" file beside the new folder.
struct Placing
{
    std::optional<Aside> aside;
    bool onlyTheFolder = false;
    // The part whose folder lies in the set's place.
    QString part;
};

std::optional<Placing> PlacingOf(const QString& set)
{
    const Kind folder = KindAt(set);
    const Kind file = KindAt(set + SetSuffix);
    if (folder != Kind::None && file != Kind::None)
        return std::nullopt;
    Placing placing;
    if (folder == Kind::Folder && file == Kind::None)
        placing.part = OrphanPart(set);
    placing.aside = OldSetAside(set);
    if (!placing.aside)
        return placing.part.isEmpty() ? std::nullopt : std::optional<Placing>(placing);
    placing.onlyTheFolder = !placing.aside->file && folder == Kind::None && file == Kind::File;
    const bool whole = placing.aside->file && file == Kind::None && (folder == Kind::None || !placing.part.isEmpty());
    if (!placing.onlyTheFolder && !whole)
        return std::nullopt;
    return placing;
}

} // namespace

bool LiesHalfPlaced(const QString& set)
{
    return PlacingOf(set).has_value();
}

void PlaceHalfPlacedSet(const QString& set)
{
    const std::optional<Placing> placing = PlacingOf(set);
    if (!placing)
        return;
    QString done;
    if (const std::optional<Aside>& aside = placing->aside) {
        if (BeingRemoved(aside->path) || (!placing->part.isEmpty() && !Move(set, placing->part)))
            return;
        if (Move(aside->path, set) && (placing->onlyTheFolder || Move(aside->path + SetSuffix, set + SetSuffix)))
            done = QStringLiteral("its old set was put back from %1").arg(aside->path);
    } else if (Move(placing->part + SetSuffix, set + SetSuffix)) {
        done = QStringLiteral("the \".set\" file of its new folder was put beside it from %1.set").arg(placing->part);
    }
    if (!done.isEmpty())
        qCWarning(SetSwapLog).noquote()
            << QStringLiteral("The set %1 lay as a swap left it that was cut off with no journal to follow: %2")
                   .arg(set, done);
}

} // namespace RTE::FileSystem
