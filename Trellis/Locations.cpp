/*
 * Derives the application-data folder from the environment anew on each call.
 */
#include "Trellis/Locations.h"

#include <QtGlobal>

namespace Mv::Locations {

Path appDataPath()
{
    return Path(qEnvironmentVariable("APPDATA")) + QStringLiteral("Morvane GmbH");
}

} // namespace Mv::Locations
