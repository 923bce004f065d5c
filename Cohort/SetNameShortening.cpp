/*
 * Cuts set names longer than a limit to a short form with a tilde, and restores them later from
 * the full title recorded in the set's ".set" file. Both recursive walks handle the folder beneath
 * a set before the set itself, since its path changes with the rename. A set that belongs to a
 * multi-set is renamed only after that multi-set has accepted the new name. Renames are collected
 * as pairs of old and new names relative to the folder walked, and a failed rename does not stop
 * the walk.
 */
#include "Cohort/SetNameShortening.h"

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/MultiSetFacade.h"
#include "Cohort/SetTools.h"

#include "Keel/OperatingSystem/FileSystem.h"

#include <QFileInfo>

#include <cstdlib>

namespace SetApi {

namespace {

// The longest title, in UTF-16 units, that is left alone; one value serves the whole process.
int Limit = 8;

QString LastElement(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The sets of the folder, as paths of their ".set" files.
std::vector<QString> SetFiles(const QString& folder)
{
    return RTE::FileSystem::GetFiles(folder, QStringLiteral(".*\\.set"), false, false);
}

// The "SetTitle" record of the ".set" file; no value when the file cannot be read.
std::optional<QString> ReadRecord(const QString& setFile, C_DataSetParameter& parameters)
{
    // Fills the caller's store, which WriteRecord is later given to write back, so the read has to
    // come first.
    if (!C_SetUtilities::ReadSetGroupVariables(setFile, parameters))
        return std::nullopt;
    QString title;
    parameters.GetValue("SetTitle", title);
    return title;
}

bool WriteRecord(const QString& setFile, C_DataSetParameter& parameters, const QString& title)
{
    parameters.SetValue("SetTitle", title);
    return C_SetUtilities::WriteSettings(setFile, parameters, std::string());
}

// A title ending in "~" or in "~" and a number above 0 was shortened before.
bool LooksShortened(const QString& title)
{
    const qsizetype tilde = title.lastIndexOf(u'~');
    // A tilde at the very start has no name before it: "~1" does not count as shortened,
    // "Measurem~1" does.
    if (tilde <= 0)
        return false;
    const QByteArray rest = title.mid(tilde + 1).toLatin1();
    return rest.isEmpty() || std::atoi(rest.constData()) > 0;
}

// Asks the multi-set of a sub-set to take the new name; true for a set of no multi-set.
bool MultiSetAccepts(const QString& setPath, const QString& oldName, const QString& newName)
{
    const std::shared_ptr<I_Set> set = C_SetFactory::Instance().Open(setPath, true);
    if (!IsSetPartOfAnyMultiSet(set))
        return true;
    return GetMultiSetFromSubSet(set)->ChangePathInConfiguration(oldName, newName);
}

void Merge(SetNameShortening::Result& result, const SetNameShortening::Result& sub, const QString& title,
           const QString& newTitle, bool withNames)
{
    if (withNames) {
        // Names from the level below lack this set's title, so each side gets its own: when
        // "Measurement01" became "Measurem~", the pair "Calibration" and "Calibrat~" turns into
        // "Measurement01/Calibration" and "Measurem~/Calibrat~".
        for (const auto& [from, to] : sub.newNames)
            result.newNames[title + u'/' + from] = newTitle + u'/' + to;
    }
    result.failedNames.insert(result.failedNames.end(), sub.failedNames.begin(), sub.failedNames.end());
}

} // namespace

int SetNameShortening::getLimit()
{
    return Limit;
}

void SetNameShortening::setLimit(int limit)
{
    Limit = limit;
}

// Gives the new path after a rename, an empty string when the title fits or the multi-set refuses,
// and no value when writing the record or renaming fails. With the limit 8, "Measurement01"
// becomes "Measurem~" if that name is free; the tilde comes on top of the limit.
std::optional<QString> SetNameShortening::shorten(const QString& folder, const QString& title)
{
    const QString full = folder + u'/' + title;
    if (title.size() <= Limit)
        return QString();
    qsizetype kept = Limit;
    // The name keeps whole characters: a pair of surrogates stays together or goes together.
    if (kept > 0 && title.at(kept - 1).isHighSurrogate())
        --kept;
    const QString newPath = MakeUniqueSetName(folder + u'/' + title.left(kept) + u'~', true);
    const QString fullTitle = makeUniqueSetNameExempting(full, {title}, true).mid(folder.size() + 1);
    // Asked before the record is written or anything renamed, so a refusal leaves the set as it
    // was.
    if (!MultiSetAccepts(full, title, LastElement(newPath)))
        return QString();
    const QString setFile = full + QStringLiteral(".set");
    C_DataSetParameter parameters;
    const std::optional<QString> record = ReadRecord(setFile, parameters);
    // A record that already holds a title is kept, so shortening again does not replace the full
    // title with a shorter one.
    if (!record || record->isEmpty()) {
        if (!WriteRecord(setFile, parameters, fullTitle))
            return std::nullopt;
    }
    if (!renameSetOrProject(full, newPath, QStringLiteral(".set"), false))
        return std::nullopt;
    return newPath;
}

SetNameShortening::Result SetNameShortening::shortenRecursive(const QString& folder, const QList<QString>& excluded,
                                                              bool includeFolderSet)
{
    Result result;
    const std::vector<QString> files =
        includeFolderSet ? std::vector<QString>{folder + QStringLiteral(".set")} : SetFiles(folder);
    for (const QString& file : files) {
        const QFileInfo info(file);
        const QString title = info.completeBaseName();
        // Skipping a set here also skips everything in its folder, because the recursion comes
        // after this test.
        if (excluded.contains(title) || LooksShortened(title))
            continue;
        const QString parent = info.absolutePath();
        // Must run before the set is renamed, while its folder can still be reached under the old
        // title.
        const Result sub = shortenRecursive(parent + u'/' + title, excluded, false);
        const std::optional<QString> outcome = shorten(parent, title);
        QString newTitle = title;
        if (!outcome) {
            result.failedNames.push_back(title);
        } else if (!outcome->isEmpty()) {
            newTitle = LastElement(*outcome);
            result.newNames[title] = newTitle;
        }
        Merge(result, sub, title, newTitle, true);
    }
    return result;
}

SetNameShortening::Result SetNameShortening::unshorten(const QString& path, bool includePathSet)
{
    Result result;
    const QString folder = includePathSet ? QFileInfo(path).absolutePath() : path;
    const std::vector<QString> files =
        includePathSet ? std::vector<QString>{path + QStringLiteral(".set")} : SetFiles(path);
    for (const QString& file : files) {
        const QString title = QFileInfo(file).completeBaseName();
        const Result sub = unshorten(folder + u'/' + title, false);
        C_DataSetParameter parameters;
        const QString fullTitle = ReadRecord(file, parameters).value_or(QString());
        QString newTitle = fullTitle;
        // A recorded title is free text: one that is no plain set name would move the set away.
        if (!fullTitle.isEmpty() && fullTitle != title && !isPlainSetName(fullTitle)) {
            newTitle = title;
            result.failedNames.push_back(title);
        } else if (!fullTitle.isEmpty() && fullTitle != title) {
            const QString target = makeUniqueSetNameExempting(folder + u'/' + fullTitle, {fullTitle, title}, true);
            if (!MultiSetAccepts(file, title, LastElement(target)))
                continue;
            if (renameSetOrProject(folder + u'/' + title, target, QStringLiteral(".set"), false)) {
                // The record is emptied only after the rename succeeded; after a failure it still
                // holds the full title for another attempt.
                WriteRecord(target + QStringLiteral(".set"), parameters, QString());
                newTitle = LastElement(target);
                result.newNames[title] = newTitle;
            } else {
                result.failedNames.push_back(title);
            }
        }
        Merge(result, sub, title, newTitle, !fullTitle.isEmpty());
    }
    return result;
}

bool SetNameShortening::isShortened(const QString& setPath)
{
    C_DataSetParameter parameters;
    const std::optional<QString> record =
        ReadRecord(C_SetUtilities::PrepareSetName(setPath) + QStringLiteral(".set"), parameters);
    // The record alone decides, not a tilde in the name; a file that cannot be read counts as not
    // shortened.
    return record && !record->isEmpty();
}

void SetNameShortening::cleanSetTitle(const QString& setPath)
{
    const QString setFile = C_SetUtilities::PrepareSetName(setPath) + QStringLiteral(".set");
    C_DataSetParameter parameters;
    // A file without a record stays byte for byte as it is.
    const std::optional<QString> record = ReadRecord(setFile, parameters);
    if (record && !record->isEmpty())
        WriteRecord(setFile, parameters, QString());
}

} // namespace SetApi
