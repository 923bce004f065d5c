// Set tools that name sets and move their folders.
#include "Cohort/SetTools.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/SetFolderTitles.h"
#include "Cohort/SetNameShortening.h"
#include "Cohort/SetReplacement.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/Leftovers.h"
#include "Keel/OperatingSystem/SetSwap.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Stratum/CNumberText.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <vector>

namespace SetApi {

namespace {

QString LastElement(const QString& path)
{
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

bool RenameFile(const QString& from, const QString& to)
{
    try {
        RTE::FileSystem::Rename(from, to);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Whether both paths name one entry of the file system, as two spellings on a file system
// that ignores letter case do.
bool SameEntry(const QString& first, const QString& second)
{
    const QFileInfo a(first);
    const QFileInfo b(second);
    return a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

// Whether anything but an empty folder lies at the set path or in the place of its ".set" file: a
// set, a folder that holds files, a file, a link. A set made there would replace it or be refused.
bool PlaceTaken(const QString& path)
{
    const QFileInfo folder(path);
    return RTE::FileSystem::EntryPresent(path + QStringLiteral(".set"))
           || ((folder.exists() || folder.isSymLink()) && !folder.isDir())
           || Private::PlainFolderAt(path);
}

} // namespace

QString MakeUniqueSetName(const QString& path, bool cache)
{
    return makeUniqueSetNameExempting(C_SetUtilities::PrepareSetName(path), {}, cache);
}

QString makeUniqueSetNameExempting(const QString& path, const QStringList& exempt, bool cache)
{
    C_SetFactory& factory = C_SetFactory::Instance();
    QString base = path;
    QString separator = QStringLiteral("_");
    const qsizetype tilde = path.lastIndexOf(QLatin1Char('~'));
    if (tilde > 0 && tilde > path.lastIndexOf(QLatin1Char('/')) && tilde > path.lastIndexOf(QLatin1Char('\\'))) {
        const int number = BufferApi::Private::ReadInteger(path.mid(tilde + 1).toLatin1());
        if (number > 0 || tilde == path.size() - 1) {
            base = path.left(tilde + 1);
            separator.clear();
        }
    }
    return Private::withSetTitles(QFileInfo(path).absolutePath(), cache, [&](const Private::TitleQuery& isTitle) {
        QString candidate = base;
        for (int counter = 1;; ++counter) {
            // What lies in the way, a folder that holds files but is no set or a file, takes no set either.
            const bool used = factory.Exists(candidate) || isTitle(LastElement(candidate))
                              || candidate.endsWith(QLatin1Char('~'))
                              || PlaceTaken(C_SetUtilities::PrepareSetName(candidate));
            if (!used || exempt.contains(LastElement(candidate)))
                return candidate;
            candidate = base + separator + QStringLiteral("%1").arg(counter, 2, 10, QLatin1Char('0'));
        }
    });
}

bool renameFolder(const QString& from, const QString& to)
{
    if (QDir().rename(RTE::FileSystem::FixPath(from), RTE::FileSystem::FixPath(to)))
        return true;
    try {
        RTE::FileSystem::MoveFolder(from, to);
        return true;
    } catch (const RTE::Exception&) {
        return false;
    }
}

bool renameSetOrProject(const QString& from, const QString& to, const QString& suffix, bool clearTitle)
{
    // The renames are one swap of both names: readers see the set under one name or the other, and
    // a rename cut off by a kill is finished by the next one to take a lock of either.
    RTE::FileSystem::SetSwap swap({from, to});
    std::vector<RTE::FileSystem::SetSwap::Step> steps;
    if (RTE::FileSystem::Exists(to)) {
        if (from.compare(to, Qt::CaseInsensitive) != 0)
            return false;
        // Where letter case counts, the other spelling is another set, which stays.
        if (!SameEntry(from, to))
            return false;
        const QString aside = RTE::FileSystem::DiscardedPath(to);
        steps = {{from, aside}, {from + suffix, aside + suffix}, {aside, to}, {aside + suffix, to + suffix}};
    } else {
        steps = {{from, to}, {from + suffix, to + suffix}};
    }
    const auto rename = [](const QString& source, const QString& target) {
        return QFileInfo(source).isDir() ? renameFolder(source, target) : RenameFile(source, target);
    };
    QString failed;
    try {
        if (!swap.run(steps, QString(), rename, failed))
            return false;
    } catch (const RTE::Exception&) {
        // A swap of either set that was not finished: the log names what it left.
        return false;
    }
    swap.release();
    if (clearTitle)
        SetNameShortening::cleanSetTitle(to);
    return true;
}

} // namespace SetApi
