/*
 * Keeps the visibility level in one file-local variable that starts at the customer level, and
 * answers the queries by comparing with it.
 */
#include "Keel/ServiceVisibility.h"

#include "Keel/ServiceLevelChangedSender.h"

namespace Service {

namespace {

VisibilityLevel currentLevel = CustomerLevel;

} // namespace

VisibilityLevel GetVisibilityLevel()
{
    return currentLevel;
}

void SetVisibilityLevel(VisibilityLevel level)
{
    // Stored before the signal goes out, so a directly connected slot that asks for the level
    // reads the new one.
    currentLevel = level;
    ServiceLevelChangedSender::getInstance().emitVisibilityChanged();
}

bool IsVisibilityLevel(VisibilityLevel level)
{
    switch (level) {
    case CustomerLevel:
        return true;
    case ServiceLevel:
        return currentLevel != CustomerLevel;
    case DeveloperLevel:
        return currentLevel == DeveloperLevel;
    }
    return false;
}

bool IsDeveloperLevel()
{
    return currentLevel == DeveloperLevel;
}

} // namespace Service
