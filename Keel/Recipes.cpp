/*
 * Keeps the list of recipes in memory in step with the files in the recipes folder, and runs the
 * registered contexts when a recipe is saved, checked, activated or summarised. An operation first
 * finds its record by identifier and archive state, then derives the recipe's folder from it.
 * Changes are made on a copy of the list, which is written to disk and only then becomes the
 * member list, so a failed write leaves the memory as it was. Loops over contexts work on a list
 * of pointers taken from the shared registry beforehand.
 */
#include "Keel/Recipes.h"

#include "Keel/Exception.h"
#include "Keel/Locations.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/RecipeContextRegistry.h"
#include "Keel/SettingsDocument.h"
#include "Keel/SettingsQtForms.h"
#include "Keel/StorageErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace RTE {

namespace {

// These file names and keys are the stored format. A renamed key would no longer find the values
// in existing files.
const QString TocName = QStringLiteral("toc.xml");
const QString MetaName = QStringLiteral("meta.xml");
const QString RecipesKey = QStringLiteral("Recipes");
const QString RecipeKey = QStringLiteral("Recipe");
const QString IdKey = QStringLiteral("Id");
const QString LabelKey = QStringLiteral("Label");
const QString CommentKey = QStringLiteral("Comment");
const QString ArchivedKey = QStringLiteral("Archived");
const QString ArchivedTimeKey = QStringLiteral("ArchivedTime");
const QString SuccessorKey = QStringLiteral("Successor");
const QString FolderNameKey = QStringLiteral("FolderName");

// Accepts a folder with or without a trailing slash: "/r" and "/r/" joined with "toc.xml" both
// give "/r/toc.xml".
QString Join(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Folder names come from "toc.xml" and from callers; each must stay one folder inside the
// recipes folder, since folders are renamed and deleted by it.
bool IsSingleName(const QString& name)
{
    // Both kinds of slash are refused on all platforms, so a list written on one system is judged
    // alike on another.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
}

void RefuseFolderName(const QString& name)
{
    if (!IsSingleName(name))
        RTE_THROW(InvalidArgumentError, QStringLiteral("Bad recipe folder name '%1'").arg(name));
}

// Used for the list and for the recipe's own file, so both hold the same fields. ReadRecord must
// read whatever is added here, or the value is lost at the next load and rewrite.
void WriteRecord(Storage::Settings& node, const Recipe& recipe)
{
    node.Set(IdKey, recipe.id.toString(QUuid::WithBraces));
    node.Set(LabelKey, recipe.label);
    node.Set(CommentKey, recipe.comment);
    node.Set(ArchivedKey, recipe.archived);
    node.Set(ArchivedTimeKey, recipe.archivedTime);
    node.Set(SuccessorKey, recipe.successor);
    node.Set(FolderNameKey, recipe.folderName);
}

Recipe ReadRecord(const Storage::Settings& node)
{
    Recipe recipe;
    // Text that is no UUID gives a null identifier instead of an error, and a record with a null
    // identifier can't be saved or activated.
    recipe.id = QUuid::fromString(node.Get(IdKey, QString()));
    recipe.label = node.Get(LabelKey, QString());
    recipe.comment = node.Get(CommentKey, QString());
    recipe.archived = node.Get(ArchivedKey, false);
    recipe.archivedTime = node.Get(ArchivedTimeKey, QDateTime());
    recipe.successor = node.Get(SuccessorKey, QUuid());
    recipe.folderName = node.Get(FolderNameKey, QString());
    return recipe;
}

std::vector<Recipe> ReadToc(const QString& folder)
{
    // Gives one record per counted index, so positions in the result match those in the file. With
    // a count of 3 and no node at index 1, the result has three records and the middle one is a
    // default Recipe.
    const Storage::SettingsDocument toc(Join(folder, TocName), Storage::LoadOnly);
    const unsigned long long count = toc.Count(RecipesKey);
    const bool collection = toc.IsCollection(RecipesKey);
    std::vector<Recipe> recipes;
    for (unsigned long long i = 0; i < count; ++i) {
        Recipe recipe;
        if (collection) {
            try {
                // The assignment happens only after the whole record was read, so a missing node
                // leaves the default record intact. Other exceptions pass through and end the
                // load.
                recipe = ReadRecord(*toc.GetCollectionNode(RecipesKey, i));
            } catch (const Storage::NotExistingSetting&) {
                // A gap in the indices lists a default record.
            }
        }
        recipes.push_back(recipe);
    }
    return recipes;
}

// Loads a file that is about to change, so that its other content is kept. A file that
// holds something unreadable is not replaced.
void LoadForChange(Storage::SettingsDocument& document, const QString& path)
{
    const QFileInfo info(path);
    // A missing file or a regular file of 0 bytes counts as a new document and is not loaded.
    // Anything else at the path, even a directory, must load, or the change stops before the file
    // is written.
    if (info.exists() && !(info.isFile() && info.size() == 0) && !document.Load())
        RTE_THROW(FileReadError, path);
}

void Store(const Storage::SettingsDocument& document, const QString& path)
{
    // Turns a failed save into an exception, so that callers don't go on to replace the list in
    // memory.
    if (!document.SaveAs(path))
        RTE_THROW(FileWriteError, path);
}

// A recipe folder and everything in it; a link or a file in its place is removed itself,
// never what a link points to.
bool RemoveFolder(const QString& path)
{
    // The link test comes first because exists() follows links and is false for a link whose
    // target is gone; such a link would otherwise count as already removed. A path with nothing at
    // it is a success.
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        return QFile::remove(path);
    return !info.exists() || QDir(path).removeRecursively();
}

// Plain files first, then links, copied as links, then sub-folders; hidden (dot) entries are left out
// and nothing is overwritten.
void CopyFolder(const QString& source, const QString& destination)
{
    // An existing destination is accepted and filled. mkdir creates one level, so the parent must
    // exist already. A missing source yields just the empty destination.
    if (!QFileInfo(destination).isDir() && !QDir().mkdir(destination))
        RTE_THROW(Exception, QStringLiteral("Can't create destination directory"));
    const QDir from(source);
    if (!from.exists())
        return;
    for (const QFileInfo& file : from.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        const QString target = Join(destination, file.fileName());
        // The copy runs on an object rather than through the static function, so that the reason
        // of a failure can be read from it.
        QFile copy(file.filePath());
        if (!copy.copy(target))
            RTE_THROW(Exception,
                      QStringLiteral("Can't copy file '%1' to '%2': %3").arg(file.filePath(), target, copy.errorString()));
    }
    // What a link points to may lie outside the folder or lead back up into it.
    for (const QFileInfo& link : from.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        // The System filter is needed to have links with a missing target listed. It also brings
        // in ordinary entries, which the link test below passes over.
        const QString target = Join(destination, link.fileName());
        if (link.isSymLink() && !RTE::FileSystem::CopyLink(link.filePath(), target))
            RTE_THROW(Exception, QStringLiteral("Can't copy link '%1' to '%2'").arg(link.filePath(), target));
    }
    // The recursive call creates the sub-folder itself, which works because this level's
    // destination exists by now. Links are excluded, so the descent can't run in a circle.
    for (const QFileInfo& folder : from.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        CopyFolder(folder.filePath(), Join(destination, folder.fileName()));
}

// The first entry with a matching name wins; later duplicates are ignored.
RecipeContext::Selection SelectionFor(const Recipes::Selections& selections, const QString& name)
{
    for (const Recipes::ContextSelection& entry : selections) {
        if (entry.contextName.compare(name, Qt::CaseInsensitive) == 0)
            return entry.selection;
    }
    return {};
}

// The context's folder inside a recipe folder, created with its parents when missing.
QString CreatedContextFolder(const QString& recipeFolder, const RecipeContext& context)
{
    // The path uses the context's name, which the activation functions join in the same way to
    // find the folder again; the display name is for the message only.
    const QString folder = Join(recipeFolder, context.name());
    if (!QDir().mkpath(folder))
        RTE_THROW(Exception,
                  QStringLiteral("Can't create directory '%1' for context '%2'").arg(folder, context.displayName()));
    return folder;
}

// An enumerator added without a case of its own would match no recipe, since control then reaches
// the final return.
bool Passes(const Recipe& recipe, Recipes::WhichRecipe which)
{
    switch (which) {
    case Recipes::Active:
        return !recipe.archived;
    case Recipes::Archived:
        return recipe.archived;
    case Recipes::All:
        return true;
    }
    return false;
}

bool Selected(const QString& name, const QList<QString>& contextNames)
{
    return contextNames.isEmpty() || contextNames.contains(name, Qt::CaseInsensitive);
}

// Takes a snapshot, so a context registered while a caller walks the result doesn't disturb the
// loop and isn't visited. The pointers are borrowed: no context may be removed from the registry
// until the caller is done.
std::vector<RecipeContext*> RegisteredContexts()
{
    RecipeContextRegistry& registry = recipeContextRegistry();
    std::vector<RecipeContext*> contexts;
    for (const QString& name : registry.entries())
        contexts.push_back(registry.get(name));
    return contexts;
}

// The contexts to activate: selected, with a folder in the recipe, highest priority first.
std::vector<RecipeContext*> ActivatedContexts(const QString& recipeFolder, const QList<QString>& contextNames)
{
    // Contexts without a folder have nothing stored in this recipe and are dropped before sorting.
    // The stable sort keeps registration order among equals: A, B and C with priorities 1, 5 and 5
    // come out as B, C, A.
    std::vector<RecipeContext*> contexts;
    for (RecipeContext* context : RegisteredContexts()) {
        if (Selected(context->name(), contextNames) && QFileInfo(Join(recipeFolder, context->name())).isDir())
            contexts.push_back(context);
    }
    std::stable_sort(contexts.begin(), contexts.end(),
                     [](const RecipeContext* a, const RecipeContext* b) { return a->priority() > b->priority(); });
    return contexts;
}

QString Refusal(const char* operation, const char* reason)
{
    return QStringLiteral("Bad Recipes::%1(): %2").arg(QLatin1String(operation), QLatin1String(reason));
}

[[noreturn]] void ThrowRemoveFailed()
{
    RTE_THROW(Exception, QStringLiteral("Bad Recipes::remove(): Failed to remove directory"));
}

} // namespace

Recipes::Recipes(const QString& folder)
{
    setRecipesFolder(folder);
}

void Recipes::setRecipesFolder(const QString& folder)
{
    if (!folder.isEmpty() && QDir::isRelativePath(folder))
        RTE_THROW(Exception, QStringLiteral("Bad Recipes::setRecipesFolder(): Relative path"));
    // The new list is read into a local before either member changes, so when reading throws, the
    // object still shows the previous folder with its matching list.
    const QString target = folder.isEmpty() ? systemDefaultRecipesFolder() : folder;
    std::vector<Recipe> recipes = ReadToc(target);
    m_folder = target;
    m_recipes = std::move(recipes);
}

QString Recipes::systemDefaultRecipesFolder()
{
    // No separator is added, so the settings path must end with one.
    return Locations::getUserSettingsPath() + QStringLiteral("Recipes");
}

void Recipes::reload()
{
    // Replaces the whole list, so indices and references into the old one are invalid afterwards.
    // If reading throws, the old list stays.
    m_recipes = ReadToc(m_folder);
}

int Recipes::find(const QUuid& id, WhichRecipe which) const
{
    // Returns the first match in list order, and an identifier may be listed twice, since an
    // active record can be added beside an archived one. For the list X archived, X active, the
    // result is 1 for Active but 0 for Archived and for All. The index holds until the list
    // changes.
    for (std::size_t i = 0; i < m_recipes.size(); ++i) {
        if (m_recipes[i].id == id && Passes(m_recipes[i], which))
            return int(i);
    }
    return -1;
}

QString Recipes::folderOf(const Recipe& recipe) const
{
    // A record without a folder name lives in a folder named after its identifier in braces. The
    // check covers names read from the list as well as those passed in, before a path is built
    // from them.
    const QString name = recipe.folderName.isEmpty() ? recipe.id.toString(QUuid::WithBraces) : recipe.folderName;
    RefuseFolderName(name);
    return Join(m_folder, name);
}

std::vector<QUuid> Recipes::allRecipes(WhichRecipe which) const
{
    std::vector<QUuid> ids;
    for (const Recipe& recipe : m_recipes) {
        if (Passes(recipe, which))
            ids.push_back(recipe.id);
    }
    return ids;
}

bool Recipes::hasRecipe(const QUuid& id, WhichRecipe which) const
{
    return find(id, which) >= 0;
}

Recipe Recipes::recipe(const QUuid& id, WhichRecipe which) const
{
    const int i = find(id, which);
    return i < 0 ? Recipe() : m_recipes[std::size_t(i)];
}

void Recipes::refuseUnsaveable(const Recipe& recipe, const char* operation) const
{
    // Judges the record passed in, not the listed one with the same identifier. As save and update
    // both come through here, neither can write a record marked as archived.
    if (recipe.id.isNull())
        RTE_THROW(Exception, Refusal(operation, "Invalid recipe"));
    if (recipe.archived)
        RTE_THROW(Exception, Refusal("checkSaveOk", "Recipe is archived and can't be changed"));
}

RecipeContext::CheckResult Recipes::checkSaveOk(const Recipe& recipe, const Selections& selections,
                                                QList<QString>* messages)
{
    refuseUnsaveable(recipe, "checkSaveOk");
    RecipeContext::CheckResult result = RecipeContext::CheckResult::Ok;
    for (RecipeContext* context : RegisteredContexts()) {
        // The worst result wins, which relies on the CheckResult values rising in severity with
        // Error as the highest. An Error ends the loop, so contexts after it are not asked and add
        // no messages.
        result = std::max(result, context->checkSave(SelectionFor(selections, context->name()), messages));
        if (result == RecipeContext::CheckResult::Error)
            break;
    }
    return result;
}

void Recipes::prepareSave(const Recipe& recipe, const Selections& selections)
{
    refuseUnsaveable(recipe, "prepareSave");
    // The list is fixed before the loop, so the total reported stays the same throughout. Progress
    // follows the finished work of a context and counts from 1: three contexts report 1, 2 and 3
    // of 3, each followed by that context's warnings.
    const std::vector<RecipeContext*> contexts = RegisteredContexts();
    unsigned int current = 0;
    for (RecipeContext* context : contexts) {
        const QString name = context->name();
        const QList<QString> warnings = context->prepareSave(SelectionFor(selections, name));
        emit prepareProgess(unsigned(contexts.size()), ++current, name);
        for (const QString& warning : warnings)
            emit prepareWarning(name, warning);
    }
}

QList<QString> Recipes::saveSelectedContexts(const QString& recipeFolder, const Selections& selections) const
{
    QList<QString> warnings;
    // Unlike save, this passes over contexts without an entry instead of giving them the default
    // selection, so an empty selection list saves nothing. The folder is used as a path as given,
    // and neither the list nor the recipe's own file is touched.
    for (RecipeContext* context : RegisteredContexts()) {
        const QString name = context->name();
        const auto chosen = std::find_if(selections.begin(), selections.end(), [&name](const ContextSelection& entry) {
            return entry.contextName.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (chosen == selections.end())
            continue;
        warnings += context->save(CreatedContextFolder(recipeFolder, *context), chosen->selection);
    }
    return warnings;
}

QList<QString> Recipes::save(const Recipe& recipe, const Selections& selections)
{
    refuseUnsaveable(recipe, "save");
    // A bad folder name throws here, before anything is created. The contexts write their data
    // first, so one that throws leaves the record files and the list unchanged.
    const QString folder = folderOf(recipe);
    QList<QString> warnings;
    for (RecipeContext* context : RegisteredContexts()) {
        warnings += context->save(CreatedContextFolder(folder, *context), SelectionFor(selections, context->name()));
    }

    // A record with a folder name of its own replaces the active entry of its identifier;
    // that entry's folder goes too, unless it is the folder just written.
    std::vector<Recipe> recipes = m_recipes;
    QString previousFolder;
    // Say X is listed with folder "old" and is saved with folder name "new": the old entry is
    // dropped, X is appended at the end and "old" is marked for deletion. Saved again as "old",
    // the entry still moves to the end but no folder is deleted. Without a folder name in the
    // record, the entry is replaced where it stands.
    if (!recipe.folderName.isEmpty()) {
        const int previous = find(recipe.id, Active);
        if (previous >= 0) {
            previousFolder = folderOf(m_recipes[std::size_t(previous)]);
            if (previousFolder == folder)
                previousFolder.clear();
            // The index was found in m_recipes and fits here because this vector is still an
            // unchanged copy of it.
            recipes.erase(recipes.begin() + previous);
        }
    }
    writeMeta(recipe);
    recipes = withRecord(std::move(recipes), recipe);
    writeToc(recipes);
    // From here on memory and disk agree on the new record. If deleting the old folder then fails,
    // the exception reports that, but the recipe is saved and listed.
    m_recipes = std::move(recipes);
    // Deleted last, so that nothing is lost when a write above fails.
    if (!previousFolder.isEmpty() && !RemoveFolder(previousFolder))
        ThrowRemoveFailed();
    return warnings;
}

void Recipes::update(const Recipe& recipe)
{
    refuseUnsaveable(recipe, "update");
    // An archived entry doesn't count as existing here. Without this test withRecord would append
    // the record as a new one instead of replacing one.
    if (find(recipe.id, Active) < 0)
        RTE_THROW(Exception, Refusal("update", "Recipe does not exist"));
    // The path comes from the record passed in, so that record must carry the folder name of the
    // existing folder. No context is called; the saved context data stays as it is.
    writeMeta(recipe);
    std::vector<Recipe> recipes = withRecord(m_recipes, recipe);
    writeToc(recipes);
    m_recipes = std::move(recipes);
}

QUuid Recipes::copy(const Recipe& recipe, const QUuid& sourceId)
{
    if (sourceId.isNull())
        RTE_THROW(Exception, Refusal("copy", "Invalid source ID"));
    if (find(sourceId, All) < 0)
        RTE_THROW(Exception, Refusal("copy", "Source does not exist"));
    // The source is looked up twice to tell two cases apart: an unknown identifier was refused
    // above, while one listed only as archived is refused here.
    const int source = find(sourceId, Active);
    if (source < 0)
        RTE_THROW(Exception, QStringLiteral("Recipe does not exist."));

    // Takes just the label, comment and folder name from the caller. The identifier is new and the
    // archive fields keep their defaults; with an empty folder name the new identifier also names
    // the folder.
    Recipe fresh;
    fresh.id = QUuid::createUuid();
    fresh.label = recipe.label;
    fresh.comment = recipe.comment;
    fresh.folderName = recipe.folderName;
    CopyFolder(folderOf(m_recipes[std::size_t(source)]), folderOf(fresh));

    std::vector<Recipe> recipes = withRecord(m_recipes, fresh);
    // Must follow the folder copy, which brings along the source's own record file. This replaces
    // the record inside it, so the copy doesn't keep the source's identifier.
    writeMeta(fresh);
    writeToc(recipes);
    m_recipes = std::move(recipes);
    return fresh.id;
}

void Recipes::rename(const QString& newName, const QUuid& id)
{
    // An unknown or archived identifier is ignored without an error, even when the new name would
    // be refused.
    const int i = find(id, Active);
    if (i < 0)
        return;
    // The target path is joined directly and not through folderOf, so the new name needs its own
    // check here.
    RefuseFolderName(newName);
    const QString from = folderOf(m_recipes[std::size_t(i)]);
    const QString to = Join(m_folder, newName);
    if (!QDir().rename(from, to))
        RTE_THROW(Exception, Refusal("rename", "Failed to rename directory"));

    // The name becomes both the label and the folder name. The folder has already moved at this
    // point, so the list must be written now or the move undone.
    std::vector<Recipe> recipes = m_recipes;
    recipes[std::size_t(i)].label = newName;
    recipes[std::size_t(i)].folderName = newName;
    try {
        writeToc(recipes);
    } catch (...) {
        // The list on disk still names the old folder.
        QDir().rename(to, from);
        // Passes on the original write error. The member list was not changed, so it still fits
        // the folder that was moved back.
        throw;
    }
    m_recipes = std::move(recipes);
}

void Recipes::remove(const QUuid& id)
{
    const int i = find(id, Active);
    if (i < 0)
        return;
    // The folder goes before the entry: when deletion fails, the recipe stays listed and can be
    // removed again. A folder that is already gone counts as deleted, so its entry can still be
    // dropped.
    if (!RemoveFolder(folderOf(m_recipes[std::size_t(i)])))
        ThrowRemoveFailed();
    std::vector<Recipe> recipes = m_recipes;
    recipes.erase(recipes.begin() + i);
    writeToc(recipes);
    m_recipes = std::move(recipes);
}

void Recipes::moveToArchive(const QUuid& id, const QUuid& successorId)
{
    if (id.isNull())
        RTE_THROW(Exception, QStringLiteral("Invalid recipe ID"));
    const int i = find(id, Active);
    if (i < 0)
        RTE_THROW(Exception, QStringLiteral("Recipe does not exist or is already archived"));
    // A null successor is allowed and means that there is none; any other must be listed as active
    // at this moment.
    if (!successorId.isNull() && find(successorId, Active) < 0)
        RTE_THROW(Exception, QStringLiteral("Recipe successor does not exist or is archived"));

    std::vector<Recipe> recipes = m_recipes;
    // Refers into the local copy, so nothing may be added to or erased from that vector before the
    // last use. The folder stays in place, which lets an archived recipe still be activated.
    Recipe& archived = recipes[std::size_t(i)];
    archived.archived = true;
    archived.archivedTime = QDateTime::currentDateTimeUtc();
    archived.successor = successorId;
    writeMeta(archived);
    writeToc(recipes);
    m_recipes = std::move(recipes);
}

const Recipe& Recipes::listedForActivation(const QUuid& id, const char* operation) const
{
    if (id.isNull())
        RTE_THROW(Exception, Refusal(operation, "Invalid recipe ID"));
    // Archived recipes are accepted too, and if an identifier is listed twice the first entry is
    // used. The reference is valid until the list changes, so callers turn it into a folder path
    // at once, before contexts or signals run.
    const int i = find(id, All);
    if (i < 0)
        RTE_THROW(Exception, Refusal(operation, "Recipe does not exist"));
    return m_recipes[std::size_t(i)];
}

RecipeContext::CheckResult Recipes::checkActivateOk(const QUuid& id, bool activation,
                                                    const QList<QString>& contextNames, QList<QString>* messages)
{
    const QString folder = folderOf(listedForActivation(id, "checkActivateOk"));
    RecipeContext::CheckResult result = RecipeContext::CheckResult::Ok;
    // With no selected context that has a folder in the recipe, the loop doesn't run and the
    // result is Ok.
    for (RecipeContext* context : ActivatedContexts(folder, contextNames)) {
        result = std::max(result, context->checkActivate(Join(folder, context->name()), activation, messages));
        if (result == RecipeContext::CheckResult::Error)
            break;
    }
    return result;
}

void Recipes::prepareActivate(const QUuid& id, bool activation, const QList<QString>& contextNames)
{
    const QString folder = folderOf(listedForActivation(id, "prepareActivate"));
    // The total counts only the contexts that take part: with five registered, of which two have a
    // folder here, progress runs 1 of 2, 2 of 2.
    const std::vector<RecipeContext*> contexts = ActivatedContexts(folder, contextNames);
    unsigned int current = 0;
    for (RecipeContext* context : contexts) {
        const QList<QString> warnings = context->prepareActivate(activation);
        emit prepareProgess(unsigned(contexts.size()), ++current, context->displayName());
        for (const QString& warning : warnings)
            emit prepareWarning(context->name(), warning);
    }
}

void Recipes::activate(const QUuid& id, bool activation, const QList<QString>& contextNames)
{
    const QString folder = folderOf(listedForActivation(id, "activate"));
    // Filters and sorts afresh by the same rule as the check and the preparation, so the order is
    // the same as long as the registry, priorities and folders are unchanged. A context that
    // throws ends the loop; those before it have already been activated.
    const std::vector<RecipeContext*> contexts = ActivatedContexts(folder, contextNames);
    unsigned int current = 0;
    for (RecipeContext* context : contexts) {
        const QString name = context->name();
        const QList<QString> warnings = context->activate(Join(folder, name), activation);
        emit activationProgess(unsigned(contexts.size()), ++current, name);
        for (const QString& warning : warnings)
            emit activationWarning(name, warning);
    }
}

QString Recipes::contextSummary(const QUuid& id, const QList<QString>& contextNames)
{
    const QString folder = folderOf(listedForActivation(id, "contextSummary"));
    QString summary;
    for (RecipeContext* context : RegisteredContexts()) {
        // Goes by registration order, not priority, and also asks contexts without a folder in the
        // recipe, so the path handed over need not exist. A newline follows each summary, the last
        // one included.
        if (Selected(context->name(), contextNames))
            summary += context->summary(Join(folder, context->name())) + QLatin1Char('\n');
    }
    return summary;
}

void Recipes::writeToc(const std::vector<Recipe>& recipes) const
{
    const QString path = Join(m_folder, TocName);
    Storage::SettingsDocument toc(path, Storage::NoSync);
    LoadForChange(toc, path);
    // The old records must go first, because the loop appends and would otherwise list them twice.
    // Other content of the file was loaded above and is written back.
    toc.Remove(RecipesKey);
    for (const Recipe& recipe : recipes)
        WriteRecord(*toc.AppendCollectionNode(RecipesKey), recipe);
    Store(toc, path);
}

void Recipes::writeMeta(const Recipe& recipe) const
{
    // Holds a single record under its key, not a collection as in the list. The path depends on
    // the record's folder name, so a bad name throws before the file is touched.
    const QString path = Join(folderOf(recipe), MetaName);
    Storage::SettingsDocument meta(path, Storage::NoSync);
    LoadForChange(meta, path);
    meta.Remove(RecipeKey);
    WriteRecord(*meta.CreateNode(RecipeKey), recipe);
    Store(meta, path);
}

std::vector<Recipe> Recipes::withRecord(std::vector<Recipe> recipes, const Recipe& recipe)
{
    // Works on its own copy, so a caller that passes the member list keeps it unchanged until the
    // file is written. An active entry is replaced in place: A, B, C with a new B stays in that
    // order, while D goes to the end. An archived entry with the same identifier is left alone and
    // the record is added beside it.
    const auto active = std::find_if(recipes.begin(), recipes.end(), [&recipe](const Recipe& entry) {
        return entry.id == recipe.id && !entry.archived;
    });
    if (active != recipes.end())
        *active = recipe;
    else
        recipes.push_back(recipe);
    return recipes;
}

} // namespace RTE
