/*
 * Maps a settings scope to the folder that RTE::Locations reports for it; FileScope, NoScope and
 * unknown values have no such folder and give an empty string, which callers must expect.
 */
#include "Keel/SettingsScope.h"

#include "Keel/Locations.h"

namespace Storage {

QString GetUserScopePath()
{
    return RTE::Locations::getUserSettingsPath();
}

QString GetAppScopePath()
{
    return RTE::Locations::getProgramDataSettingsPath();
}

namespace Private {

QString ScopeFolder(Scope scope)
{
    switch (scope) {
    case UserScope:
        return RTE::Locations::getUserSettingsPath();
    case AppScope:
        return RTE::Locations::getProgramDataSettingsPath();
    case ReadOnlyScope:
        return RTE::Locations::getReadOnlySettingsPath();
    default:
        return {};
    }
}

} // namespace Private

} // namespace Storage
