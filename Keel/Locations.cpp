/*
 * Works out where the process keeps its settings and temporary files, and creates most of those
 * folders. One State object holds the choices and the results: load caches the user name at
 * startup, the setters record choices, and getters such as getUserSettingsPath run resolve on
 * demand. That first picks the layout, beside the executable or in the system's application-data
 * places, then the user folders, then claims a temporary folder. The temporary half can also be
 * resolved alone through getTemporaryPath. At exit, unload deletes the temporary folders made here
 * and a folder made for a forced user name.
 */
#include "Keel/Locations.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/KnownFolders.h"
#include "Keel/OperatingSystem/OperatingSystem.h"
#include "Keel/OperatingSystem/SystemInfo.h"
#include "Keel/OperatingSystem/ThreadHandle.h"
#include "Trellis/Locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace RTE::Locations {

namespace {

const QString iniFileName(QStringLiteral("Locations.ini"));
const QString allUsersModeKey(QStringLiteral("AllUsersMode"));

// The two halves resolve separately: resolved can be taken back by forceAppDataUsage, while
// temporaryResolved stays set until reset, so a new layout does not move the temporary folder.
struct State
{
    bool resolved = false;
    bool useAppData = false;
    bool forcedAppData = false;
    bool versionInNames = true;
    bool oneLevelUp = false;
    bool userSettingsFresh = false;
    QString cachedUserName;
    QString forcedUserName;
    QString forcedUserFolder; // only when this process created it
    QString usersRoot;
    QString userSettingsPath;
    QString allUsersSettingsPath;
    QString programDataSettingsPath;
    QString readOnlySettingsPath;
    QString globalProgramDataPath;
    QString allUsersProfilePath;

    bool temporaryResolved = false;
    TemporaryPathSettings temporarySettings;
    QString nameModifier;
    QString defaultTemporaryPath;
    QString temporaryPath;
    bool temporaryPathOwned = false;
    // Folders that could not be deleted when the settings changed; unload tries them again.
    QStringList leftoverTemporaryFolders;
};

State& state()
{
    // Created on first use, inside load at startup at the latest, so it still exists when the
    // startup object's destructor calls unload.
    static State instance;
    return instance;
}

// A name that stays inside the folder it is put in.
bool isSinglePathElement(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString withSlash(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString under(QString base, const QString& name)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + name;
}

void makeFolder(const QString& path)
{
    QDir().mkpath(path);
}

void removeFolder(const QString& path)
{
    // QDir takes an empty path for the working folder, so an unset path must not get through to
    // the removal.
    if (!path.isEmpty())
        QDir(path).removeRecursively();
}

bool hasApplicationObject()
{
    return QCoreApplication::instance() != nullptr;
}

// Without the Qt application object (a plain process such as Python) the executable
// is what the operating system reports, as Qt itself would report it.
QString executableFolder()
{
    if (hasApplicationObject())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(KnownFolders::executableFile()).absolutePath();
}

QString applicationName()
{
    // A name set before the application object exists counts too. The fallback stops at the first
    // dot: "tool.v2.bin" gives "tool".
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty() || hasApplicationObject())
        return name;
    return QFileInfo(KnownFolders::executableFile()).baseName();
}

// Organisation, application and (optionally) version, as Qt's settings store names its folders.
QString settingsLevels(bool withVersion)
{
    QString organisation = QCoreApplication::organizationName();
    if (organisation.isEmpty())
        organisation = QStringLiteral("Unknown Organization");
    QString levels = organisation + QLatin1Char('/') + applicationName();
    if (withVersion)
        levels += QLatin1Char('/') + QCoreApplication::applicationVersion();
    return levels;
}

QString usersRoot()
{
    State& s = state();
    if (s.usersRoot.isEmpty()) {
        QString root;
        if (!s.useAppData) {
            root = getApplicationRootPath();
        } else {
            QString name = applicationName();
            if (s.versionInNames)
                name += QLatin1Char('/') + QCoreApplication::applicationVersion();
            root = withSlash(under(KnownFolders::publicFolder(), name));
        }
        s.usersRoot = root + QStringLiteral("Users/");
        makeFolder(s.usersRoot);
    }
    return s.usersRoot;
}

bool isFreshUserFolder(const QString& path)
{
    const QDir dir(path);
    if (!dir.exists())
        return true;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // A lone "log" entry still counts as unused; hidden files count as use.
    return entries.isEmpty() || (entries.size() == 1 && entries.first() == QLatin1String("log"));
}

void resolveUserFolders()
{
    State& s = state();
    s.allUsersSettingsPath = usersRoot() + QStringLiteral("All users/");
    // The all-users switch beats the application-data layout, which beats a forced user name,
    // which beats the cached one. So a forced name has no effect unless the portable layout is in
    // use.
    const bool allUsers = QSettings(usersRoot() + iniFileName, QSettings::IniFormat).value(allUsersModeKey, false).toBool();
    bool forced = false;
    if (allUsers) {
        s.userSettingsPath = s.allUsersSettingsPath;
    } else if (s.useAppData) {
        s.userSettingsPath = withSlash(under(KnownFolders::userApplicationData(), settingsLevels(s.versionInNames)));
    } else {
        forced = !s.forcedUserName.isEmpty();
        const QString user = forced ? s.forcedUserName : s.cachedUserName;
        s.userSettingsPath = getApplicationRootPath() + QStringLiteral("Users/") + user + QLatin1Char('/');
    }
    s.userSettingsFresh = isFreshUserFolder(s.userSettingsPath);
    // Must be read before makeFolder, after which the folder exists either way and one that was
    // there before could not be told from a new one.
    const bool existed = QFileInfo::exists(s.userSettingsPath);
    makeFolder(s.userSettingsPath);
    makeFolder(s.allUsersSettingsPath);
    // Only a folder made here for a forced name is removed at unload, never a user's own.
    if (forced && !existed && QFileInfo(s.userSettingsPath).isDir())
        s.forcedUserFolder = s.userSettingsPath;
}

void resolveFolderPaths();

QString defaultTemporaryBase()
{
    if (!OperatingSystem::GetInstance().IsLinux())
        return QDir::tempPath();
    const QString home = KnownFolders::home();
    if (home == QLatin1String("/root")) {
        // Calls resolveFolderPaths and not resolve, which would come back to claim a temporary
        // folder while one is being worked out here.
        if (state().userSettingsPath.isEmpty())
            resolveFolderPaths();
        return state().userSettingsPath + QStringLiteral("tmp");
    }
    return home + QStringLiteral("/tmp");
}

// The process's folder under base; created atomically when create is set, so that
// it is never shared with another process or object.
QString temporaryFolderUnder(const QString& base, bool create, bool& owned)
{
    const State& s = state();
    // With application "Tool", no modifier, host "pc1" and main thread 4711 the first candidate on
    // Linux is "Tool__pc1_4711"; elsewhere, or with no host name, it is "Tool__4711".
    QString prefix = under(base, applicationName() + s.nameModifier + QLatin1Char('_'));
    const QString host = C_SystemInfo::GetInstance().GetHostName();
    if (OperatingSystem::GetInstance().IsLinux() && !host.isEmpty())
        prefix += QLatin1Char('_') + host;
    const QString first = prefix + QLatin1Char('_') + QString::number(ThreadHandle::GetMainThreadId());
    owned = false;
    QString candidate = first;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!create) {
            if (!QFileInfo::exists(candidate))
                return candidate;
        } else {
            bool failed = false;
            if (Private::createNewFolder(candidate, failed)) {
                owned = true;
                return candidate;
            }
            // A real error, such as missing rights, would most likely meet another name too, so
            // the path is returned uncreated and unowned.
            if (failed)
                return candidate;
        }
        // The suffix is added to first, not to the last candidate, so names do not grow from try
        // to try.
        candidate = first + QLatin1Char('_') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return candidate;
}

void resolveTemporaryFolders()
{
    State& s = state();
    if (s.temporaryResolved)
        return;
    const bool useDefault = s.temporarySettings.useDefaultPath;
    // A folder already made under an explicit base before resolution stays in use.
    const bool keepCurrent = !useDefault && !s.temporaryPath.isEmpty();
    bool owned = false;
    s.defaultTemporaryPath = temporaryFolderUnder(defaultTemporaryBase(), useDefault, owned);
    if (useDefault) {
        s.temporaryPath = s.defaultTemporaryPath;
        s.temporaryPathOwned = owned;
    } else if (!keepCurrent) {
        s.temporaryPath = temporaryFolderUnder(s.temporarySettings.path, true, s.temporaryPathOwned);
    }
    s.temporaryResolved = true;
}

// Every folder but the temporary ones.
void resolveFolderPaths()
{
    State& s = state();
    const QString root = getApplicationRootPath();
    const bool oneLevelUp = s.oneLevelUp;
    // The marker file is looked for beside the executable even when the root lies one level up.
    // For /opt/tool/bin that is /opt/tool/bin/useAppData, while root is already /opt/tool/.
    s.oneLevelUp = false;
    // A process without an application object (a Python interpreter) has no application folder of
    // its own to keep settings in, so it uses the per-user and machine-wide places.
    s.useAppData = s.forcedAppData || appDataUsageConfigured() || !hasApplicationObject();
    // Put back before resolveUserFolders, which asks getApplicationRootPath again.
    s.oneLevelUp = oneLevelUp;

    resolveUserFolders();
    s.globalProgramDataPath = withSlash(under(KnownFolders::machineApplicationData(), settingsLevels(true)));
    makeFolder(s.globalProgramDataPath);
    s.programDataSettingsPath = s.useAppData ? s.globalProgramDataPath : root + QStringLiteral("ProgramData/");
    makeFolder(s.programDataSettingsPath);
    s.readOnlySettingsPath = root + QStringLiteral("ReadOnlySettings/");
}

void resolve()
{
    State& s = state();
    // While no application object exists resolved stays false, so getters that call this derive
    // the settings folders again each time.
    if (s.resolved)
        return;
    resolveFolderPaths();
    // The process keeps its temporary folder when the layout is resolved again.
    resolveTemporaryFolders();
    s.allUsersProfilePath = KnownFolders::allUsersProfile();
    // Names given to the application object later must still reach the folders.
    s.resolved = hasApplicationObject();
}

} // namespace

QString getApplicationRootPath()
{
    QDir folder(executableFolder());
    if (state().oneLevelUp)
        folder.cdUp();
    return withSlash(folder.absolutePath());
}

bool areLocationsWorking()
{
    return hasApplicationObject();
}

bool appDataUsageConfigured()
{
    return QFileInfo::exists(getApplicationRootPath() + QStringLiteral("useAppData"));
}

bool applicationUsesPortableSettings()
{
    resolve();
    return !state().useAppData;
}

QString getUserSettingsPath()
{
    resolve();
    return state().userSettingsPath;
}

QString getAllUsersSettingsPath()
{
    resolve();
    return state().allUsersSettingsPath;
}

QString getProgramDataSettingsPath()
{
    resolve();
    return state().programDataSettingsPath;
}

QString getReadOnlySettingsPath()
{
    resolve();
    return state().readOnlySettingsPath;
}

QString getGlobalProgramDataPath()
{
    return state().globalProgramDataPath;
}

QString getAllUsersProfilePath()
{
    // Needs no application folder, so it answers without the Qt application object too.
    return state().resolved ? state().allUsersProfilePath : KnownFolders::allUsersProfile();
}

QString getAppDataPath()
{
    return Mv::Locations::appDataPath().toString() + QDir::separator();
}

void initializeUserSettingsFromDefaults()
{
    resolve();
    State& s = state();
    // The freshness was noted before the folder was made. The note is used up below even without a
    // DefaultUser folder, so later calls copy nothing until the folders are resolved again.
    if (!s.userSettingsFresh)
        return;
    const QDir defaults(s.programDataSettingsPath + QStringLiteral("DefaultUser/"));
    if (defaults.exists())
        FileSystem::LazyCopyFolderContent(defaults, QDir(s.userSettingsPath));
    s.userSettingsFresh = false;
}

void changeUsersMode(bool allUsers)
{
    // Resolving first keeps the file out of the working folder.
    resolve();
    // Paths already resolved stay as they are; the switch is read when resolveUserFolders next
    // runs.
    QSettings ini(usersRoot() + iniFileName, QSettings::IniFormat);
    ini.setValue(allUsersModeKey, allUsers);
}

void forceAppDataUsage(bool force, bool withVersion)
{
    // Passing false does not rule application data out: the marker file or a missing application
    // object still selects it.
    State& s = state();
    s.forcedAppData = force;
    s.versionInNames = withVersion;
    s.resolved = false;
    // The cached root belongs to the old layout and would otherwise be returned again.
    s.usersRoot.clear();
}

void forceUserName(const QString& name)
{
    // An empty name is let through because it ends the forcing; "a/b" or ".." is refused, as the
    // name becomes a folder below Users.
    if (!name.isEmpty() && !isSinglePathElement(name))
        RTE_THROW(InvalidArgumentError,
                  QStringLiteral("Invalid user name \"%1\": it must be a single folder name.").arg(name));
    state().forcedUserName = name;
}

void setApplicationPathOneLevelUp()
{
    // The portable folders are built on the root, so it can no longer move once they are set.
    RTE_VERIFY(!state().resolved, QStringLiteral("Locations are already initialized!"));
    state().oneLevelUp = true;
}

QString getTemporaryPath()
{
    resolveTemporaryFolders();
    const QString& path = state().temporaryPath;
    // Once resolved, unload empties the path but leaves temporaryResolved set, so a late call
    // fails here instead of making a folder that nobody would remove.
    RTE_VERIFY(!path.isEmpty(), QStringLiteral("Temporary path not initialized or already removed during shutdown."));
    return path;
}

QString getDefaultTemporaryPath()
{
    resolveTemporaryFolders();
    return state().defaultTemporaryPath;
}

const TemporaryPathSettings& getTemporaryPathSettings()
{
    resolveTemporaryFolders();
    return state().temporarySettings;
}

void setTemporaryPathSettings(const TemporaryPathSettings& settings)
{
    State& s = state();
    // The old folder goes before the new one is made, and only if it was made here.
    if (!s.temporaryPath.isEmpty() && s.temporaryPathOwned && !QDir(s.temporaryPath).removeRecursively())
        s.leftoverTemporaryFolders.append(s.temporaryPath);
    s.temporaryPath.clear();
    s.temporaryPathOwned = false;
    s.temporarySettings = settings;
    // An explicit base gets its folder at once, even before the first resolution, and
    // resolveTemporaryFolders then keeps it.
    if (!settings.useDefaultPath) {
        s.temporaryPath = temporaryFolderUnder(settings.path, true, s.temporaryPathOwned);
    } else if (!s.defaultTemporaryPath.isEmpty()) {
        // Reached only when the default was worked out before; otherwise resolveTemporaryFolders
        // makes the folder on first use.
        s.defaultTemporaryPath = temporaryFolderUnder(defaultTemporaryBase(), true, s.temporaryPathOwned);
        s.temporaryPath = s.defaultTemporaryPath;
    }
}

void useDefaultTemporaryPath()
{
    TemporaryPathSettings settings = state().temporarySettings;
    settings.useDefaultPath = true;
    setTemporaryPathSettings(settings);
}

void modifyTemporaryPathApplicationName(const QString& text)
{
    RTE_VERIFY(!state().temporaryResolved, QStringLiteral("Locations are already initialized!"));
    state().nameModifier = text;
}

namespace Private {

void load()
{
    const QString name = C_SystemInfo::GetInstance().getUserName();
    state().cachedUserName = isSinglePathElement(name) ? name : QStringLiteral("unknown");
}

void unload()
{
    State& s = state();
    if (s.temporaryPathOwned)
        removeFolder(s.temporaryPath);
    s.temporaryPath.clear();
    s.temporaryPathOwned = false;
    for (const QString& folder : s.leftoverTemporaryFolders)
        removeFolder(folder);
    s.leftoverTemporaryFolders.clear();
    removeFolder(s.forcedUserFolder);
    s.forcedUserFolder.clear();
}

void reset()
{
    state() = State();
    load();
}

bool createNewFolder(const QString& path, bool& failed)
{
    namespace fs = std::filesystem;
    const fs::path folder(QFile::encodeName(path).toStdString());
    std::error_code error;
    // An error here is dropped, because a parent that is still missing makes the next call fail as
    // well.
    fs::create_directories(folder.parent_path(), error);
    error.clear();
    // True only for the caller that really made the folder; one that exists already gives false
    // without an error, which makes this a claim on the name.
    if (fs::create_directory(folder, error)) {
        failed = false;
        return true;
    }
    // A plain file of that name counts as taken, not as failure, so the caller tries another name.
    failed = error && error != std::errc::file_exists;
    return false;
}

} // namespace Private

} // namespace RTE::Locations
