/*
 * Defines the bridge's defaulted constructor and destructor outside the class definition.
 */
#include "Keel/Parameter/LegacySignalBridge.h"

namespace RTE::Parameter {

LegacySignalBridge::LegacySignalBridge() = default;

LegacySignalBridge::~LegacySignalBridge() = default;

} // namespace RTE::Parameter
