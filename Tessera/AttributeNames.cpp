/*
 * Defines the three constants that the header declares extern, giving each a single shared object.
 */
#include "Tessera/AttributeNames.h"

namespace DataObjects {

const QString TimeUnitAutoId = QStringLiteral("TimeUnitAuto");
const std::string missingAttributeName = "<missing>";
const RTE::HierarchyPath MiscHierarchyPath(QStringLiteral("Misc"), QStringLiteral("/"));

} // namespace DataObjects
