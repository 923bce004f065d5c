/*
 * Maps type identifiers to creator functions and makes shapes from them through one shared table.
 */
#include "Tessera/ShapeFactory.h"

#include "Keel/Exception.h"

namespace DataObjects {

ShapeFactory& ShapeFactory::instance()
{
    // Built on the first call, so registrations during the static initialisation of other units
    // find a ready table whatever their order.
    static ShapeFactory factory;
    return factory;
}

int ShapeFactory::registerCreator(const QString& typeId, Creator creator)
{
    if (typeId.isEmpty())
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("Bad ShapeFactory::registerCreator(): Empty type string"));
    // Refused here, since an empty std::function would otherwise throw only when createShape()
    // calls it.
    if (!creator)
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("Bad ShapeFactory::registerCreator(): Empty creator function"));
    if (m_creators.contains(typeId))
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("Creator for shape type '%1' already registered").arg(typeId));
    m_creators.insert(typeId, std::move(creator));
    return 0;
}

std::unique_ptr<ShapeBase> ShapeFactory::createShape(const QString& typeId) const
{
    const auto found = m_creators.constFind(typeId);
    if (found == m_creators.constEnd())
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("No creator for shape type '%1'").arg(typeId));
    // value() yields the stored creator and the second pair of parentheses runs it.
    return found.value()();
}

void ShapeFactory::clear()
{
    m_creators.clear();
}

} // namespace DataObjects
