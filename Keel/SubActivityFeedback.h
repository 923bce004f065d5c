#pragma once

#include "Keel/I_ActivityFeedback.h"

namespace RTE {

// Maps the 0 to 100 % of one step onto a part of the parent's range and passes
// messages on; it emits no signal of its own. The parent must outlive it.
class SubActivityFeedback : public I_ActivityFeedback
{
    Q_OBJECT

public:
    SubActivityFeedback(I_ActivityFeedback& parent, double parentProgressMinValue, double parentProgressMaxValue);

    // Stores the clamped range first and then refuses an inverted one.
    void SetProgressRange(double parentProgressMinValue, double parentProgressMaxValue);

    void reportProgress(double percent) override;
    void reportMessage(const QString& message) override;

private:
    I_ActivityFeedback& m_parent;
    double m_minimum = 0.0;
    double m_maximum = 100.0;
};

} // namespace RTE
