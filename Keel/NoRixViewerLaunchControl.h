#pragma once

#include <QStringList>

// Starts the stand-alone viewer application.
namespace NoRixViewerLaunchControl {

// Looks the viewer up and remembers its path; whether it exists.
bool isViewerInstalled();
// Starts the viewer found by isViewerInstalled detached, each item one argument; false when
// the list is empty, no viewer was found or it could not be started.
bool launchViewerDetachedWithArgs(const QStringList& arguments);

} // namespace NoRixViewerLaunchControl
