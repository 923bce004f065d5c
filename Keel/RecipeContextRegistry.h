#pragma once

#include "Keel/RecipeContext.h"

#include <QString>

#include <memory>
#include <vector>

namespace RTE {

// The recipe contexts in registration order; owns them. Names are compared without regard to case.
class RecipeContextRegistry
{
public:
    RecipeContextRegistry() = default;
    RecipeContextRegistry(const RecipeContextRegistry&) = delete;
    RecipeContextRegistry& operator=(const RecipeContextRegistry&) = delete;

    // Refuses an empty pointer, an invalid name and a name already registered; a refused
    // context is destroyed. Returns 0.
    int add(std::unique_ptr<RecipeContext> context);
    bool contains(const QString& name) const;
    std::vector<QString> entries() const;
    // The context of that name, or null; the registry keeps it.
    RecipeContext* get(const QString& name);
    void remove(const QString& name);
    void clear();

    // Not empty, one folder name: none of / \ : * ? " < > | and not "." or "..".
    static bool isValidContextName(const QString& name);

private:
    std::vector<std::unique_ptr<RecipeContext>> m_contexts;
};

// The process-wide registry, which the recipes use; created on first use.
RecipeContextRegistry& recipeContextRegistry();

} // namespace RTE
