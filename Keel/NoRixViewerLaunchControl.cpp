/*
 * The lookup stores the path in viewerPath and a launch only reads it, so a launch before the
 * first lookup returns false. The file is checked again in case it has gone.
 */
#include "Keel/NoRixViewerLaunchControl.h"

#include "Keel/DesktopPlatform.h"

#include <QFileInfo>
#include <QProcess>

namespace NoRixViewerLaunchControl {

namespace {

QString viewerPath;

} // namespace

bool isViewerInstalled()
{
    viewerPath = RTE::Private::desktopPlatform().viewerProgram();
    return !viewerPath.isEmpty() && QFileInfo(viewerPath).isFile();
}

bool launchViewerDetachedWithArgs(const QStringList& arguments)
{
    if (arguments.isEmpty() || viewerPath.isEmpty() || !QFileInfo(viewerPath).isFile())
        return false;
    return QProcess::startDetached(viewerPath, arguments);
}

} // namespace NoRixViewerLaunchControl
