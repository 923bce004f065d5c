#pragma once

#include <QString>

// The platform's places for application data, each without a final "/".
namespace RTE::KnownFolders {

// The user's home folder.
QString home();
// Per-user application data (the roaming profile on Windows).
QString userApplicationData();
// Application data shared by every user of the machine.
QString machineApplicationData();
// The folder that all users may read and write.
QString publicFolder();
// The all-users profile; empty where the platform has none.
QString allUsersProfile();
// The running program's file as the operating system reports it; needs no Qt application object.
QString executableFile();

} // namespace RTE::KnownFolders
