/*
 * Emits each text as a signal of one shared object, or drops it when the visibility check fails at
 * the time of the call.
 */
#include "Keel/DeveloperInfoText.h"

#include "Keel/ServiceVisibility.h"

namespace RTE::Logging {

DeveloperInfoText& DeveloperInfoText::instance()
{
    // Created on the first call; receivers connect to this object to get the texts.
    static DeveloperInfoText object;
    return object;
}

void DeveloperInfoText::logInfoText(const QString& text)
{
    if (Service::IsVisibilityLevel(Service::DeveloperLevel))
        emit reportInfoText(text);
}

} // namespace RTE::Logging
