#include "Tessera/AttributeNames.h"

namespace DataObjects {

const QString TimeUnitAutoId = QStringLiteral("TimeUnitAuto");
const std::string missingAttributeName = "<missing>";

} // namespace DataObjects
