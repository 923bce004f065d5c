/*
 * Registers SetFileDesc as a Qt meta-type; the returned id is discarded.
 */
#include "Cohort/SetFileDesc.h"

namespace SetApi::Private {

void registerSetFileDescMetaType()
{
    static_cast<void>(qRegisterMetaType<SetFileDesc>());
}

} // namespace SetApi::Private
