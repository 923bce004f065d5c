#pragma once

#include "Keel/I_ActivityControl.h"

namespace RTE {

// A control for callers that never cancel.
class DummyActivityControl : public I_ActivityControl
{
public:
    DummyActivityControl() = default;

    void cancel() override;
    bool isCanceled() const override;
    void reset() override;
};

} // namespace RTE
