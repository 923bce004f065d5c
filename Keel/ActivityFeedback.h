#pragma once

#include "Keel/I_ActivityFeedback.h"

namespace RTE {

// Emits each report as a signal, progress clamped to 0 to 100.
class ActivityFeedback : public I_ActivityFeedback
{
public:
    ActivityFeedback() = default;

    void reportProgress(double percent) override;
    void reportMessage(const QString& message) override;
};

} // namespace RTE
