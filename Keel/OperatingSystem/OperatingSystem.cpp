#include "Keel/OperatingSystem/OperatingSystem.h"

namespace RTE {

OperatingSystem& OperatingSystem::GetInstance()
{
    static OperatingSystem instance;
    return instance;
}

} // namespace RTE
