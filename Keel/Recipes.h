#pragma once

#include "Keel/Recipe.h"
#include "Keel/RecipeContext.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <vector>

namespace RTE {

// The recipes in one folder: "toc.xml" lists their records, and each recipe has a folder
// with a copy of its record in "meta.xml" and one folder per recipe context. Saving and
// activating ask the contexts of the process-wide registry. Every change writes
// "toc.xml" before it returns; a change that cannot be written throws.
class Recipes : public QObject
{
    Q_OBJECT

public:
    enum WhichRecipe { Active = 0, Archived = 1, All = 2 };

    // The caller's choice for one context; a context without an entry gets the default selection.
    struct ContextSelection
    {
        QString contextName;
        RecipeContext::Selection selection;
    };
    using Selections = std::vector<ContextSelection>;

    // An empty folder selects the default; a relative one throws.
    explicit Recipes(const QString& folder = QString());

    void setRecipesFolder(const QString& folder);
    // "Recipes" in the user settings folder.
    static QString systemDefaultRecipesFolder();
    void reload();

    std::vector<QUuid> allRecipes(WhichRecipe which) const;
    bool hasRecipe(const QUuid& id, WhichRecipe which) const;
    // A copy of the first listed recipe that passes; a default record when none does.
    Recipe recipe(const QUuid& id, WhichRecipe which) const;

    RecipeContext::CheckResult checkSaveOk(const Recipe& recipe, const Selections& selections,
                                           QList<QString>* messages);
    void prepareSave(const Recipe& recipe, const Selections& selections);
    QList<QString> save(const Recipe& recipe, const Selections& selections);
    QList<QString> saveSelectedContexts(const QString& recipeFolder, const Selections& selections) const;
    void update(const Recipe& recipe);
    // A new recipe from the record and a copy of the source recipe's folder; its identifier.
    QUuid copy(const Recipe& recipe, const QUuid& sourceId);
    void rename(const QString& newName, const QUuid& id);
    void remove(const QUuid& id);
    void moveToArchive(const QUuid& id, const QUuid& successorId);

    // An empty name list selects every context.
    RecipeContext::CheckResult checkActivateOk(const QUuid& id, bool activation, const QList<QString>& contextNames,
                                               QList<QString>* messages);
    void prepareActivate(const QUuid& id, bool activation, const QList<QString>& contextNames);
    void activate(const QUuid& id, bool activation, const QList<QString>& contextNames);
    QString contextSummary(const QUuid& id, const QList<QString>& contextNames);

signals:
    void activationProgess(unsigned int contextCount, unsigned int currContext, QString const& contextName);
    void activationWarning(QString const& contextName, QString const& warning);
    void prepareProgess(unsigned int contextCount, unsigned int currContext, QString const& contextName);
    void prepareWarning(QString const& contextName, QString const& warning);

private:
    int find(const QUuid& id, WhichRecipe which) const;
    QString folderOf(const Recipe& recipe) const;
    // The listed recipe for activation and summaries; refusals name the operation.
    const Recipe& listedForActivation(const QUuid& id, const char* operation) const;
    void refuseUnsaveable(const Recipe& recipe, const char* operation) const;
    void writeToc(const std::vector<Recipe>& recipes) const;
    void writeMeta(const Recipe& recipe) const;
    static std::vector<Recipe> withRecord(std::vector<Recipe> recipes, const Recipe& recipe);

    QString m_folder;
    std::vector<Recipe> m_recipes;
};

} // namespace RTE
