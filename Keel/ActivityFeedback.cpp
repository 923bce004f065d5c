/*
 * Turns reports into signals; a progress of 130 goes out as 100, messages pass unchanged.
 */
#include "Keel/ActivityFeedback.h"

namespace RTE {

void ActivityFeedback::reportProgress(double percent)
{
    emit progressReported(Private::ClampPercentage(percent));
}

void ActivityFeedback::reportMessage(const QString& message)
{
    emit messageReported(message);
}

} // namespace RTE
