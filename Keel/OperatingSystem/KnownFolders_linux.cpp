/*
 * Looks the folders up afresh on each call and keeps no state, so a changed environment shows at
 * once. Variables are read through fromEnvironment(), and the XDG fallbacks end at home(), which
 * itself falls back to loggedOnUserHome().
 */
#include "Keel/OperatingSystem/KnownFolders.h"

#include "Keel/OperatingSystem/SystemInfo.h"

#include <QFileInfo>
#include <QtGlobal>

// The Windows variables are honoured when set; otherwise XDG places under the home folder.
namespace RTE::KnownFolders {

namespace {

// Unset and empty variables both give an empty string, which the callers take as not set.
// "C:\Data\" becomes "C:/Data", while a lone "/" stays, since the loop keeps the last character.
QString fromEnvironment(const char* name)
{
    QString value = qEnvironmentVariable(name);
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (value.length() > 1 && value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

QString xdg(const char* variable, const char* underHome)
{
    const QString value = fromEnvironment(variable);
    // A relative value is passed over just like an empty one.
    return value.startsWith(QLatin1Char('/')) ? value : home() + QLatin1Char('/') + QLatin1String(underHome);
}

} // namespace

QString home()
{
    const QString value = fromEnvironment("HOME");
    return value.isEmpty() ? Private::loggedOnUserHome() : value;
}

QString userApplicationData()
{
    const QString value = fromEnvironment("APPDATA");
    return value.isEmpty() ? xdg("XDG_CONFIG_HOME", ".config") : value;
}

QString machineApplicationData()
{
    const QString value = fromEnvironment("ALLUSERSPROFILE");
    return value.isEmpty() ? xdg("XDG_DATA_HOME", ".local/share") : value;
}

QString publicFolder()
{
    const QString value = fromEnvironment("PUBLIC");
    return value.isEmpty() ? xdg("XDG_DATA_HOME", ".local/share") : value;
}

QString allUsersProfile()
{
    return fromEnvironment("ALLUSERSPROFILE");
}

QString executableFile()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace RTE::KnownFolders
