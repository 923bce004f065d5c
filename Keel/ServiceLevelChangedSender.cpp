/*
 * Creates the announcing object on first use and turns emitVisibilityChanged into its signal,
 * which carries no level.
 */
#include "Keel/ServiceLevelChangedSender.h"

namespace Service {

ServiceLevelChangedSender& ServiceLevelChangedSender::getInstance()
{
    static ServiceLevelChangedSender instance;
    return instance;
}

void ServiceLevelChangedSender::emitVisibilityChanged()
{
    emit visibilityChanged();
}

} // namespace Service
