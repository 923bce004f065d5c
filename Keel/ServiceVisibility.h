#pragma once

// How much of the system's inner detail the current user may see; one process-wide level.
namespace Service {

enum VisibilityLevel : int
{
    CustomerLevel = 0,
    ServiceLevel = 1,
    DeveloperLevel = 2,
};

VisibilityLevel GetVisibilityLevel();
// Stores the level and announces it through ServiceLevelChangedSender, also when it did not change.
void SetVisibilityLevel(VisibilityLevel level);
// Whether the current level reaches the given one; false for values outside the three.
bool IsVisibilityLevel(VisibilityLevel level);
bool IsDeveloperLevel();

} // namespace Service
