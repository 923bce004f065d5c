/*
 * Keeps name/value pairs in two process-wide maps. New pairs start in the active one, and
 * activating or deactivating moves a pair between the two, so its value survives while it is not
 * handed out.
 */
#include "Keel/SystemAttributes.h"

#include "Keel/Exception.h"

namespace SetApi::SystemAttributes {

namespace {

struct Registry
{
    std::map<QString, QString> active;
    std::map<QString, QString> inactive;
};

Registry& Attributes()
{
    static Registry registry;
    return registry;
}

// Moves the pair of `name`, when `from` holds it, into `to`.
void MovePair(std::map<QString, QString>& from, std::map<QString, QString>& to, const QString& name)
{
    const auto found = from.find(name);
    // An unknown name leaves both maps as they are.
    if (found == from.end())
        return;
    // A pair of the same name in the target is overwritten, so the moved value wins.
    to[name] = found->second;
    from.erase(found);
}

} // namespace

void Register(const QString& name, const QString& value)
{
    RTE_VERIFY(!name.isEmpty(), QStringLiteral("Attribute name must not be empty"));
    Attributes().active[name] = value;
}

void Activate(const QString& name)
{
    MovePair(Attributes().inactive, Attributes().active, name);
}

void Deactivate(const QString& name)
{
    MovePair(Attributes().active, Attributes().inactive, name);
}

const std::map<QString, QString>& Get()
{
    return Attributes().active;
}

} // namespace SetApi::SystemAttributes
