#pragma once

#include "Keel/I_ActivityControl.h"

#include <atomic>

namespace RTE {

class ActivityControl : public I_ActivityControl
{
    Q_OBJECT

public:
    ActivityControl() = default;

    // Every call emits canceled, also when the control is canceled already.
    void cancel() override;
    bool isCanceled() const override;
    void reset() override;

private:
    std::atomic<bool> m_canceled{false};
};

} // namespace RTE
