/*
 * Checks which folders the program picks for settings, program data and temporary files, and when
 * those choices become fixed. The fixture points the environment variables into a scratch folder
 * and clears the process-wide folder state, so each test on it begins unresolved. A test then
 * usually starts an application object, sets its options, and calls a getter, which works out the
 * paths and can create folders. Because the state is shared by the whole process, the order of
 * option calls and getters inside a test is part of what it checks. Two plain tests at the end
 * cover the host name, user name and thread services, with no fixture.
 */
#include "Keel/Exception.h"
#include "Keel/Locations.h"
#include "Keel/OperatingSystem/OperatingSystem.h"
#include "Keel/OperatingSystem/SystemInfo.h"
#include "Keel/OperatingSystem/ThreadHandle.h"
#include "Keel/TempFolder.h"

#include "ExceptionTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>

namespace locations_test_file {

namespace Locations = RTE::Locations;

namespace {

// QFile::open does not create missing folders, so the parent is made first. A failed ASSERT_TRUE
// leaves only this helper: the calling test is marked as failed but runs on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Every place the folders depend on points into a fresh scratch folder; the
// process-wide folder state starts over for each test.
class LocationsTest : public testing::Test
{
protected:
    // The environment has to point into the scratch folder before the folder state is reset and a
    // getter runs, or paths would be worked out from the real user's variables. A failed assertion
    // here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        // An unset variable is stored as nullopt and a set but empty one as an empty array, so
        // TearDown can tell the two apart when it restores them.
        for (const char* name : {"HOME", "APPDATA", "PUBLIC", "ALLUSERSPROFILE", "COMPUTERNAME", "XDG_CONFIG_HOME",
                                 "XDG_DATA_HOME"})
            saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        home = scratch.filePath("home");
        setEnv("HOME", home);
        setEnv("APPDATA", scratch.filePath("appdata"));
        setEnv("PUBLIC", scratch.filePath("public"));
        setEnv("ALLUSERSPROFILE", scratch.filePath("programdata"));
        setEnv("COMPUTERNAME", "HOSTX");
        // With both XDG variables unset, the fallback places are the plain ones under HOME, which
        // UnsetVariablesFallBackToPlacesUnderHome spells out as .config and .local/share.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        Locations::Private::reset();
        // Names set by an earlier test outlive its application object.
        QCoreApplication::setApplicationName(QString());
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationVersion(QString());
        // A user name of this process alone: tests run in parallel beside the same executable.
        user = QStringLiteral("lab%1").arg(QCoreApplication::applicationPid());
    }

    // Unloading comes first, while the application object and the scratch environment still exist,
    // and removes folders that the test caused to be made. The second reset leaves clear state for
    // whatever runs next in this process. The variables are restored last.
    void TearDown() override
    {
        Locations::Private::unload();
        app.reset();
        Locations::Private::reset();
        // This folder lies beside the executable, outside the scratch folder, so QTemporaryDir
        // does not remove it. UnloadKeepsExistingFolderOfForcedUser leaves one behind on purpose.
        QDir(root + "Users/" + user).removeRecursively();
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

    // Values are stored as UTF-8 bytes, since qputenv takes a byte array and not a QString.
    static void setEnv(const char* name, const QString& value) { qputenv(name, value.toUtf8()); }

    // Tests call this themselves rather than SetUp, because some of them check what happens before
    // an application object exists.
    void startApplication()
    {
        app = std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setApplicationName("Recorder");
        QCoreApplication::setOrganizationName("Morvane");
        QCoreApplication::setApplicationVersion("1.2");
        // applicationDirPath needs the application object, so root stays empty until this point.
        // The slash at the end lets tests append folder names directly and matches the form in
        // which the getters return their paths.
        root = QCoreApplication::applicationDirPath() + "/";
    }

    // The portable layout keeps its folders beside the executable, which the tests of a build that
    // another user made may not write: there it cannot be seen made.
    bool besideExecutableWritable() const { return ::access(QFile::encodeName(root).constData(), W_OK) == 0; }

    // Builds the folder name from the application name, two underscores, the host name from
    // COMPUTERNAME and the main thread's id. With thread id 4321 it is Recorder__HOSTX_4321. It is
    // only right while the application name is Recorder and no name modifier is set.
    QString expectedTemporaryName() const
    {
        return QStringLiteral("Recorder__HOSTX_%1").arg(RTE::ThreadHandle::GetMainThreadId());
    }

    // The folder and its contents are deleted when the fixture is destroyed, which is after
    // TearDown has unloaded the locations.
    QTemporaryDir scratch;
    QString home;
    QString root;
    QString user;
    std::unique_ptr<QCoreApplication> app;
    std::map<std::string, std::optional<QByteArray>> saved;
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are members of the fixture and not locals of startApplication.
    int argc = 1;
    // Nine letters and the closing zero fill the ten bytes exactly; a longer name needs a larger
    // array. The null pointer after it ends argv in the usual way.
    char name[10] = "KeelTests";
    char* argv[2] = {name, nullptr};
};

// Without forceAppDataUsage the program uses the portable layout here: user, shared and program
// data sit beside the executable. Only the global program data path leads elsewhere, to
// ALLUSERSPROFILE followed by organization, application and version.
TEST_F(LocationsTest, PortableLayoutBesideExecutable)
{
    startApplication();
    if (!besideExecutableWritable())
        GTEST_SKIP() << "this user may not write beside the executable, in " << root.toStdString();
    // Nothing has been resolved yet, and this getter returns an empty path instead of triggering
    // the resolution. The same getter gives the full path further down.
    EXPECT_TRUE(Locations::getGlobalProgramDataPath().isEmpty());
    // The name must be forced before the first settings getter, because that call fixes the user
    // folder.
    Locations::forceUserName(user);

    EXPECT_EQ(Locations::getApplicationRootPath(), root);
    EXPECT_TRUE(Locations::applicationUsesPortableSettings());
    EXPECT_EQ(Locations::getUserSettingsPath(), root + "Users/" + user + "/");
    EXPECT_EQ(Locations::getAllUsersSettingsPath(), root + "Users/All users/");
    EXPECT_EQ(Locations::getProgramDataSettingsPath(), root + "ProgramData/");
    EXPECT_EQ(Locations::getReadOnlySettingsPath(), root + "ReadOnlySettings/");
    EXPECT_EQ(Locations::getGlobalProgramDataPath(), scratch.filePath("programdata") + "/Morvane/Recorder/1.2/");
    // These folders exist on disk once their paths have been worked out, so callers can write into
    // them without creating them first.
    for (const QString& folder : {Locations::getUserSettingsPath(), Locations::getAllUsersSettingsPath(),
                                  Locations::getProgramDataSettingsPath(), Locations::getGlobalProgramDataPath()})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    // The read-only folder is only named. Its path is returned although no such folder was made.
    EXPECT_FALSE(QFileInfo::exists(Locations::getReadOnlySettingsPath()));

    // The forced user's folder was made here, so unloading removes it.
    Locations::Private::unload();
    // Removal is limited to the forced user's own folder; the shared one next to it stays, since
    // other users depend on it.
    EXPECT_FALSE(QFileInfo::exists(root + "Users/" + user));
    EXPECT_TRUE(QFileInfo(root + "Users/All users").isDir());
}

// The counterpart of the portable test: a forced user's folder that was there before the
// resolution is not removed on unload, so existing settings survive.
TEST_F(LocationsTest, UnloadKeepsExistingFolderOfForcedUser)
{
    startApplication();
    if (!besideExecutableWritable())
        GTEST_SKIP() << "this user may not write beside the executable, in " << root.toStdString();
    // The file has to exist before the first getter runs. Created later, the folder would count as
    // made by this process and be removed on unload.
    touch(root + "Users/" + user + "/settings.xml");
    Locations::forceUserName(user);
    EXPECT_EQ(Locations::getUserSettingsPath(), root + "Users/" + user + "/");
    Locations::Private::unload();
    EXPECT_TRUE(QFileInfo::exists(root + "Users/" + user + "/settings.xml"));
}

// Once the user folder is resolved, forcing another name is accepted but leaves the current path
// as it is. Code that has already read the path therefore keeps a valid one.
TEST_F(LocationsTest, ForcedUserNameAfterResolutionWaitsForNextResolution)
{
    startApplication();
    Locations::forceUserName(user);
    const QString first = Locations::getUserSettingsPath();
    Locations::forceUserName(user + "b");
    EXPECT_EQ(Locations::getUserSettingsPath(), first);
    // Puts back the name whose folder TearDown deletes, so that a later resolution would not leave
    // a folder for the second name beside the executable.
    Locations::forceUserName(user);
}

// The name becomes one folder below Users, so it may not lead out of it or go deeper. Separators
// of both kinds are refused, and so are the names . and .. on their own.
TEST_F(LocationsTest, ForcedUserNameMustBeOneFolderName)
{
    for (const char* bad : {"..", ".", "a/b", "a\\b", "../x", "/", "x/.."}) {
        EXPECT_THROW(Locations::forceUserName(QString::fromUtf8(bad)), RTE::InvalidArgumentError) << bad;
    }
    // A dot inside a name is harmless, so ann.b passes. An empty name is accepted too.
    EXPECT_NO_THROW(Locations::forceUserName("ann.b"));
    EXPECT_NO_THROW(Locations::forceUserName(""));
}

// The first flag selects the application data layout, the second adds the version to the folders.
// User settings go below APPDATA, shared settings below PUBLIC without the organization name, and
// program data below ALLUSERSPROFILE.
TEST_F(LocationsTest, ApplicationDataLayout)
{
    startApplication();
    Locations::forceAppDataUsage(true, true);
    EXPECT_FALSE(Locations::applicationUsesPortableSettings());
    EXPECT_EQ(Locations::getUserSettingsPath(), scratch.filePath("appdata") + "/Morvane/Recorder/1.2/");
    EXPECT_EQ(Locations::getAllUsersSettingsPath(), scratch.filePath("public") + "/Recorder/1.2/Users/All users/");
    EXPECT_EQ(Locations::getProgramDataSettingsPath(), scratch.filePath("programdata") + "/Morvane/Recorder/1.2/");
    EXPECT_EQ(Locations::getProgramDataSettingsPath(), Locations::getGlobalProgramDataPath());
    // The read-only folder stays beside the executable in this layout as well.
    EXPECT_EQ(Locations::getReadOnlySettingsPath(), root + "ReadOnlySettings/");
    EXPECT_EQ(Locations::getAllUsersProfilePath(), scratch.filePath("programdata"));

    // Calling this again after paths were handed out makes the next getter work them out anew.
    // Without the version flag, 1.2 disappears from the user and shared paths, while program data
    // keeps it.
    Locations::forceAppDataUsage(true, false);
    EXPECT_EQ(Locations::getUserSettingsPath(), scratch.filePath("appdata") + "/Morvane/Recorder/");
    EXPECT_EQ(Locations::getAllUsersSettingsPath(), scratch.filePath("public") + "/Recorder/Users/All users/");
    EXPECT_EQ(Locations::getProgramDataSettingsPath(), scratch.filePath("programdata") + "/Morvane/Recorder/1.2/");
}

// APPDATA falls back to .config under HOME; PUBLIC and ALLUSERSPROFILE both fall back to
// .local/share. The profile path itself has no substitute and is returned empty.
TEST_F(LocationsTest, UnsetVariablesFallBackToPlacesUnderHome)
{
    for (const char* name : {"APPDATA", "PUBLIC", "ALLUSERSPROFILE"})
        qunsetenv(name);
    startApplication();
    Locations::forceAppDataUsage(true, true);
    EXPECT_EQ(Locations::getUserSettingsPath(), home + "/.config/Morvane/Recorder/1.2/");
    EXPECT_EQ(Locations::getAllUsersSettingsPath(), home + "/.local/share/Recorder/1.2/Users/All users/");
    EXPECT_EQ(Locations::getProgramDataSettingsPath(), home + "/.local/share/Morvane/Recorder/1.2/");
    EXPECT_TRUE(Locations::getAllUsersProfilePath().isEmpty());
}

// In all-users mode the personal settings path is the shared one. The mode is read from
// Locations.ini in the Users folder when the paths are resolved.
TEST_F(LocationsTest, AllUsersModeFromIniFile)
{
    startApplication();
    {
        // QSettings writes its file at the latest when it is destroyed, so the inner block makes
        // sure that the value is on disk before the paths are resolved.
        QSettings ini(scratch.filePath("public") + "/Recorder/1.2/Users/Locations.ini", QSettings::IniFormat);
        ini.setValue("AllUsersMode", true);
    }
    Locations::forceAppDataUsage(true, true);
    EXPECT_EQ(Locations::getUserSettingsPath(), Locations::getAllUsersSettingsPath());

    // The change is stored but does not move a path that is already resolved. Only the next
    // forceAppDataUsage causes the file to be read again, and then the user path returns to
    // APPDATA.
    Locations::changeUsersMode(false);
    EXPECT_EQ(Locations::getUserSettingsPath(), Locations::getAllUsersSettingsPath());
    Locations::forceAppDataUsage(true, true);
    EXPECT_EQ(Locations::getUserSettingsPath(), scratch.filePath("appdata") + "/Morvane/Recorder/1.2/");
}

// No getter has run when the mode is changed, so the call has to find the Users folder by itself.
// The second check makes sure that the file did not land in the current directory, as it would
// with an empty folder path.
TEST_F(LocationsTest, ChangeUsersModeBeforeResolutionWritesIntoUsersRoot)
{
    startApplication();
    Locations::forceAppDataUsage(true, true);
    Locations::changeUsersMode(true);
    EXPECT_TRUE(QFileInfo::exists(scratch.filePath("public") + "/Recorder/1.2/Users/Locations.ini"));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("Locations.ini")));
}

// Files below DefaultUser in program data are copied into a fresh user folder, subfolders
// included.
TEST_F(LocationsTest, DefaultUserSettingsFillFreshFolderOnce)
{
    startApplication();
    // This local name hides the fixture's user member and holds a folder path here, not a user
    // name.
    const QString user = scratch.filePath("appdata") + "/Morvane/Recorder/1.2/";
    const QString defaults = scratch.filePath("programdata") + "/Morvane/Recorder/1.2/DefaultUser/";
    // A user folder that contains nothing but a log folder still counts as fresh, so this file
    // must not prevent the copying.
    touch(user + "log/old.txt");
    touch(defaults + "a.xml");
    touch(defaults + "sub/b.xml");
    Locations::forceAppDataUsage(true, true);

    Locations::initializeUserSettingsFromDefaults();
    EXPECT_TRUE(QFileInfo::exists(user + "a.xml"));
    EXPECT_TRUE(QFileInfo::exists(user + "sub/b.xml"));
    // A default file that the user has deleted must not come back at the next call.
    QFile::remove(user + "a.xml");
    Locations::initializeUserSettingsFromDefaults();
    EXPECT_FALSE(QFileInfo::exists(user + "a.xml"));
}

// A single file of the user's own, unlike the log folder in the test before, is enough to stop the
// copying. Defaults are then not mixed into existing settings.
TEST_F(LocationsTest, UsedUserFolderIsNotFilledFromDefaults)
{
    startApplication();
    const QString user = scratch.filePath("appdata") + "/Morvane/Recorder/1.2/";
    const QString defaults = scratch.filePath("programdata") + "/Morvane/Recorder/1.2/DefaultUser/";
    touch(user + "mine.xml");
    touch(defaults + "a.xml");
    Locations::forceAppDataUsage(true, true);
    Locations::initializeUserSettingsFromDefaults();
    EXPECT_FALSE(QFileInfo::exists(user + "a.xml"));
}

// Covers calls made before main has built its application object. The paths still have to be
// usable then, and have to follow the real names once the object exists.
TEST_F(LocationsTest, WithoutApplicationObjectTheOperatingSystemNamesTheExecutable)
{
    EXPECT_FALSE(Locations::areLocationsWorking());
    // On Linux /proc/self/exe is a link to the running program, which gives the expected folder
    // without help from Qt's application object.
    const QString executableRoot = QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).absolutePath() + "/";
    EXPECT_EQ(Locations::getApplicationRootPath(), executableRoot);
    EXPECT_FALSE(Locations::appDataUsageConfigured());
    Locations::forceUserName(user);
    // Without an application object nothing is kept beside the executable.
    EXPECT_FALSE(Locations::applicationUsesPortableSettings());
    EXPECT_TRUE(Locations::getUserSettingsPath().startsWith(scratch.filePath("appdata") + "/Unknown Organization/KeelTests"));
    EXPECT_FALSE(Locations::getProgramDataSettingsPath().startsWith(executableRoot));
    Locations::forceAppDataUsage(true, true);
    // The version flag is on, yet no version folder appears: SetUp cleared the application
    // version, so there is nothing to append.
    EXPECT_EQ(Locations::getUserSettingsPath(), scratch.filePath("appdata") + "/Unknown Organization/KeelTests/");
    EXPECT_TRUE(QFileInfo(Locations::getTemporaryPath()).isDir());
    EXPECT_EQ(Locations::getAllUsersProfilePath(), scratch.filePath("programdata"));

    // Names given to the application object afterwards still reach the folders.
    startApplication();
    EXPECT_TRUE(Locations::areLocationsWorking());
    EXPECT_EQ(Locations::getUserSettingsPath(), scratch.filePath("appdata") + "/Morvane/Recorder/1.2/");
}

// The root can be moved to the parent folder only while nothing is resolved. Later the call
// throws, because paths built on the old root may already be in use.
TEST_F(LocationsTest, OneLevelUpOnlyBeforeResolution)
{
    startApplication();
    Locations::setApplicationPathOneLevelUp();
    // The canonical path resolves the two dots, so a root of /opt/demo/bin/ is expected to become
    // /opt/demo/.
    EXPECT_EQ(Locations::getApplicationRootPath(), QFileInfo(root + "..").canonicalFilePath() + "/");
    Locations::forceAppDataUsage(true, true);
    EXPECT_EQ(Locations::getReadOnlySettingsPath(), Locations::getApplicationRootPath() + "ReadOnlySettings/");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { Locations::setApplicationPathOneLevelUp(); }),
              "Locations are already initialized!");
}

// The default temporary folder is made below tmp in HOME. Resolving it also fixes its name, so a
// later name modifier is refused with an exception.
TEST_F(LocationsTest, TemporaryFolderNamedAfterApplicationHostAndMainThread)
{
    startApplication();
    const QString expected = home + "/tmp/" + expectedTemporaryName();
    EXPECT_EQ(Locations::getTemporaryPath(), expected);
    EXPECT_EQ(Locations::getDefaultTemporaryPath(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_TRUE(Locations::getTemporaryPathSettings().useDefaultPath);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { Locations::modifyTemporaryPathApplicationName("x"); }),
              "Locations are already initialized!");

    // After unloading, the folder is gone and the getter throws instead of making a new one, which
    // nobody would remove during shutdown.
    Locations::Private::unload();
    EXPECT_FALSE(QFileInfo::exists(expected));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { Locations::getTemporaryPath(); }),
              "Temporary path not initialized or already removed during shutdown.");
}

// The modifier is appended straight to the application name, before the two underscores, and must
// be set before the first getter.
TEST_F(LocationsTest, TemporaryNameModifier)
{
    startApplication();
    Locations::modifyTemporaryPathApplicationName("Batch");
    EXPECT_EQ(Locations::getTemporaryPath(),
              home + "/tmp/RecorderBatch__HOSTX_" + QString::number(RTE::ThreadHandle::GetMainThreadId()));
}

// If the expected name already exists, the process makes a folder of its own with a suffix rather
// than using the one it found. The suffix has the form of a UUID: groups of 8, 4, 4, 4 and 12
// hexadecimal digits.
TEST_F(LocationsTest, TakenTemporaryNameIsNeverShared)
{
    startApplication();
    const QString taken = home + "/tmp/" + expectedTemporaryName();
    touch(taken + "/foreign.txt");
    const QString path = Locations::getTemporaryPath();
    // The path is escaped because it can contain characters, such as dots, that have a meaning in
    // a regular expression.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(taken) +
                                   "_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(path)
                    .hasMatch())
        << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).isDir());
    // Unloading deletes only the folder made by this process; the foreign one keeps its file.
    Locations::Private::unload();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(taken + "/foreign.txt"));
}

// Changing the base moves a temporary folder that is already in use: the old one is removed and
// one with the same name is made below the new base. Paths read before the change are no longer
// valid.
TEST_F(LocationsTest, MovingTheTemporaryFolder)
{
    startApplication();
    const QString first = Locations::getTemporaryPath();
    const QString base = scratch.filePath("elsewhere");
    Locations::setTemporaryPathSettings({base, false});
    const QString moved = base + "/" + expectedTemporaryName();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(Locations::getTemporaryPath(), moved);
    EXPECT_TRUE(QFileInfo(moved).isDir());
    EXPECT_EQ(Locations::getTemporaryPathSettings().path, base);
    EXPECT_FALSE(Locations::getTemporaryPathSettings().useDefaultPath);

    Locations::useDefaultTemporaryPath();
    EXPECT_FALSE(QFileInfo::exists(moved));
    // The first folder was removed by the move, so its name is free again and is used without a
    // suffix.
    EXPECT_EQ(Locations::getTemporaryPath(), first);
    EXPECT_TRUE(QFileInfo(first).isDir());
    // Going back to the default switches only the flag. The chosen base is remembered and can be
    // offered to the user again.
    EXPECT_EQ(Locations::getTemporaryPathSettings().path, base);
}

// Setting an explicit base creates the folder at once, even before an application object exists.
// The later resolution must take over that folder and not replace it.
TEST_F(LocationsTest, ExplicitBaseBeforeResolutionIsKept)
{
    // The name is static in Qt and can be set without an application object. It has to be set this
    // early because the next call already builds the folder name from it.
    QCoreApplication::setApplicationName("Recorder");
    const QString base = scratch.filePath("elsewhere");
    Locations::setTemporaryPathSettings({base, false});
    const QString made = base + "/" + expectedTemporaryName();
    EXPECT_TRUE(QFileInfo(made).isDir());
    startApplication();
    Locations::forceAppDataUsage(true, true);
    Locations::getUserSettingsPath();
    EXPECT_EQ(Locations::getTemporaryPath(), made);
    // Exactly one folder below the base shows that starting the application and resolving the
    // settings did not make a second one.
    EXPECT_EQ(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

// With HOME set to /root, the temporary folder is not made below the home folder but in tmp inside
// the user settings.
TEST_F(LocationsTest, RootHomeKeepsTemporaryFolderInUserSettings)
{
    setEnv("HOME", "/root");
    startApplication();
    Locations::forceAppDataUsage(true, true);
    EXPECT_EQ(Locations::getTemporaryPath(),
              scratch.filePath("appdata") + "/Morvane/Recorder/1.2/tmp/" + expectedTemporaryName());
}

// A TempFolder owns its folder: the constructor creates it under a new name and the destructor
// deletes it with its contents.
TEST_F(LocationsTest, ScratchFoldersAreUniqueAndRemovedWithTheirObject)
{
    const QString parent = scratch.filePath("scratch");
    // The same pseudo-random sequence twice: names may coincide, folders never.
    std::srand(7);
    auto first = std::make_unique<RTE::TempFolder>(parent);
    // Seeding again makes rand repeat its values, so a name built from them alone could clash. The
    // first object is still alive at this point, and its folder must not be reused.
    std::srand(7);
    const RTE::TempFolder second(parent);
    EXPECT_NE(first->GetPath(), second.GetPath());
    EXPECT_TRUE(first->GetPath().startsWith(parent + "/Temp_"));
    EXPECT_TRUE(QRegularExpression("/Temp_\\d{8}_\\d{9}_\\d+$").match(first->GetPath()).hasMatch())
        << first->GetPath().toStdString();
    EXPECT_TRUE(QFileInfo(first->GetPath()).isDir());
    touch(second.GetPath() + "/keep.txt");

    const QString firstPath = first->GetPath();
    touch(firstPath + "/inner/file.txt");
    // Destroying the first object removes its folder together with the nested file, and leaves the
    // neighbour in the same parent untouched.
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(firstPath));
    EXPECT_TRUE(QFileInfo::exists(second.GetPath() + "/keep.txt"));

    // Without a parent argument the folder is made inside the temporary folder of this process.
    const RTE::TempFolder inProcessFolder;
    EXPECT_TRUE(inProcessFolder.GetPath().startsWith(Locations::getTemporaryPath() + "/Temp_"));
    EXPECT_TRUE(QFileInfo(inProcessFolder.GetPath()).isDir());
}

// COMPUTERNAME takes precedence over the system's own host name, which is used when the variable
// is unset. There is no fixture here, so the variable is saved and restored by hand.
TEST(OperatingSystemServices, AnswersOfThisPlatform)
{
    EXPECT_TRUE(RTE::OperatingSystem::GetInstance().IsLinux());
    const QString user = RTE::C_SystemInfo::GetInstance().getUserName();
    EXPECT_FALSE(user.isEmpty());

    const QByteArray saved = qgetenv("COMPUTERNAME");
    qputenv("COMPUTERNAME", "HOSTY");
    EXPECT_EQ(RTE::C_SystemInfo::GetInstance().GetHostName(), "HOSTY");
    qunsetenv("COMPUTERNAME");
    EXPECT_FALSE(RTE::C_SystemInfo::GetInstance().GetHostName().isEmpty());
    // A null array means that the variable was not set before; it is then left unset rather than
    // set to an empty value.
    if (!saved.isNull())
        qputenv("COMPUTERNAME", saved);
}

// Relies on the tests running on the thread that loaded the program. Run from another thread, the
// first two checks would fail.
TEST(OperatingSystemServices, MainThreadIsTheLoadingThread)
{
    EXPECT_TRUE(RTE::ThreadHandle::IsMainThread());
    EXPECT_EQ(RTE::ThreadHandle::GetMainThreadId(), RTE::ThreadHandle::GetThreadId());
    bool elsewhere = true;
    long long otherId = 0;
    // Joining before the checks guarantees that the other thread has finished writing both
    // variables, which it captures by reference.
    std::thread([&] {
        elsewhere = RTE::ThreadHandle::IsMainThread();
        otherId = RTE::ThreadHandle::GetThreadId();
    }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_NE(otherId, RTE::ThreadHandle::GetMainThreadId());
}

} // namespace

} // namespace locations_test_file
