#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace RTE {

// One independent part of the host application's state that a recipe saves and
// restores, inside a folder of its own in every recipe. The host implements contexts;
// the recipes only ask them in order and pass on what the caller chose.
class RecipeContext
{
public:
    // The verdict of a check; a combined verdict is the largest single one.
    enum class CheckResult { Ok = 0, Warning = 1, Error = 2 };

    // What the caller chose for this context when saving; nothing chosen is an empty
    // text and the number -1.
    struct Selection
    {
        QString text;
        std::int64_t number = -1;
    };

    RecipeContext() = default;
    RecipeContext(const RecipeContext&) = default;
    RecipeContext& operator=(const RecipeContext&) = default;
    virtual ~RecipeContext();

    // Unique in the registry without regard to case; names the context's folder.
    virtual QString name() const = 0;
    virtual QString displayName() const = 0;
    // Contexts with a higher priority are activated first.
    virtual int priority() const = 0;
    // What the context holds in the given folder.
    virtual QString summary(const QString& folder) const = 0;

    virtual CheckResult checkActivate(const QString& folder, bool activation, QList<QString>* messages) = 0;
    virtual QList<QString> prepareActivate(bool activation) = 0;
    virtual QList<QString> activate(const QString& folder, bool activation) = 0;

    virtual CheckResult checkSave(const Selection& selection, QList<QString>* messages) = 0;
    virtual QList<QString> prepareSave(const Selection& selection) = 0;
    virtual QList<QString> save(const QString& folder, const Selection& selection) = 0;
};

} // namespace RTE
