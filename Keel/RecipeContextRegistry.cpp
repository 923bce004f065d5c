/*
 * Keeps an owning, ordered list of contexts and looks them up by a linear, case-insensitive scan
 * that the lookup, membership and removal functions share. Adding checks a context completely
 * before the list changes, so a refusal leaves the registry as it was. The recipe code reads the
 * names and then fetches the matching pointers from the one shared instance.
 */
#include "Keel/RecipeContextRegistry.h"

#include "Keel/Exception.h"

#include <QRegularExpression>

#include <algorithm>

namespace RTE {

namespace {

// The lambda holds the name by reference, so the string must outlive the predicate; use it within
// the calling expression and don't store it.
auto Named(const QString& name)
{
    return [&name](const std::unique_ptr<RecipeContext>& context) {
        return context->name().compare(name, Qt::CaseInsensitive) == 0;
    };
}

} // namespace

int RecipeContextRegistry::add(std::unique_ptr<RecipeContext> context)
{
    if (!context)
        RTE_THROW(Exception, QStringLiteral("Bad RecipeContextRegistry::add(): Null context"));
    const QString name = context->name();
    if (!isValidContextName(name))
        RTE_THROW(Exception, QStringLiteral("Bad RecipeContextRegistry::add(): Invalid context name"));
    if (contains(name))
        RTE_THROW(Exception, QStringLiteral("Bad RecipeContextRegistry::add(): Context does already exist"));
    m_contexts.push_back(std::move(context));
    return 0;
}

bool RecipeContextRegistry::contains(const QString& name) const
{
    return std::any_of(m_contexts.begin(), m_contexts.end(), Named(name));
}

std::vector<QString> RecipeContextRegistry::entries() const
{
    std::vector<QString> names;
    for (const auto& context : m_contexts)
        names.push_back(context->name());
    return names;
}

RecipeContext* RecipeContextRegistry::get(const QString& name)
{
    const auto found = std::find_if(m_contexts.begin(), m_contexts.end(), Named(name));
    // The pointer is borrowed and dangles once the context is removed or the registry is cleared.
    return found == m_contexts.end() ? nullptr : found->get();
}

void RecipeContextRegistry::remove(const QString& name)
{
    const auto found = std::find_if(m_contexts.begin(), m_contexts.end(), Named(name));
    if (found != m_contexts.end())
        m_contexts.erase(found);
}

void RecipeContextRegistry::clear()
{
    m_contexts.clear();
}

bool RecipeContextRegistry::isValidContextName(const QString& name)
{
    // The star lets an empty name match too, so the pattern judges characters only and emptiness
    // needs its own test below. "a:b" fails because the colon is in the excluded set.
    static const QRegularExpression allowed(
        QStringLiteral("^[^%1]*$").arg(QRegularExpression::escape(QStringLiteral("/\\:*?\"<>|"))));
    // The name becomes a folder inside the recipe's folder, so "." and ".." are no names.
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return allowed.match(name).hasMatch();
}

RecipeContextRegistry& recipeContextRegistry()
{
    static RecipeContextRegistry registry;
    return registry;
}

} // namespace RTE
