#pragma once

#include <QString>

// The application's folders, resolved once per process on first use. Every
// folder text uses "/"; the settings folders end with "/", the temporary ones not.
namespace RTE::Locations {

struct TemporaryPathSettings
{
    QString path;
    bool useDefaultPath = true;
};

// These depend on the executable's folder: the Qt application object's, or without one
// the operating system's, so that a plain process finds its folders too.
QString getApplicationRootPath();
bool appDataUsageConfigured();
bool applicationUsesPortableSettings();
QString getUserSettingsPath();
QString getAllUsersSettingsPath();
QString getProgramDataSettingsPath();
QString getReadOnlySettingsPath();
void initializeUserSettingsFromDefaults();

bool areLocationsWorking();
QString getGlobalProgramDataPath();
QString getAllUsersProfilePath();
QString getAppDataPath();
void changeUsersMode(bool allUsers);
void forceAppDataUsage(bool force, bool withVersion);
// The name must be one path element; anything else throws InvalidArgumentError.
void forceUserName(const QString& name);
void setApplicationPathOneLevelUp();

QString getTemporaryPath();
QString getDefaultTemporaryPath();
const TemporaryPathSettings& getTemporaryPathSettings();
void setTemporaryPathSettings(const TemporaryPathSettings& settings);
void useDefaultTemporaryPath();
void modifyTemporaryPathApplicationName(const QString& text);

namespace Private {
// Load step: reads the user name once.
void load();
// Unload step: removes the folders that this process created.
void unload();
// Back to the state right after load, without removing anything.
void reset();
// Creates path as a new folder (parents as needed); false when it exists already.
bool createNewFolder(const QString& path, bool& failed);
} // namespace Private

} // namespace RTE::Locations
