#include "Keel/SettingsScope.h"

#include <QDir>
#include <QFileInfo>

namespace Storage {

namespace {

QString environment(const char* name)
{
    return qEnvironmentVariable(name);
}

QString homeFolder()
{
    const QString home = environment("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString asFolder(const QString& path)
{
    return QDir::cleanPath(path) + QLatin1Char('/');
}

QString firstSet(const char* primary, const char* xdg, const QString& fallback)
{
    QString base = environment(primary);
    if (base.isEmpty())
        base = environment(xdg);
    return base.isEmpty() ? fallback : base;
}

QString userSettingsFolder()
{
    const QString folder =
        asFolder(firstSet("APPDATA", "XDG_CONFIG_HOME", homeFolder() + QStringLiteral("/.config"))
                 + QStringLiteral("/brindle"));
    QDir().mkpath(folder);
    return folder;
}

QString programDataSettingsFolder()
{
    return asFolder(firstSet("ALLUSERSPROFILE", "XDG_DATA_HOME", homeFolder() + QStringLiteral("/.local/share"))
                    + QStringLiteral("/brindle"));
}

// The folder of the running program, found without an application object.
QString readOnlySettingsFolder()
{
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    return asFolder(QFileInfo(program.symLinkTarget()).absolutePath() + QStringLiteral("/ReadOnlySettings"));
}

} // namespace

QString GetUserScopePath()
{
    return userSettingsFolder();
}

QString GetAppScopePath()
{
    return programDataSettingsFolder();
}

namespace Private {

QString ScopeFolder(Scope scope)
{
    switch (scope) {
    case UserScope:
        return userSettingsFolder();
    case AppScope:
        return programDataSettingsFolder();
    case ReadOnlyScope:
        return readOnlySettingsFolder();
    default:
        return {};
    }
}

} // namespace Private

} // namespace Storage
