#pragma once

#include "Keel/Parameter/C_Node.h"

namespace RTE::Parameter {

// Base of the number kinds and number lists: the argument-less range, step and precision signals.
class C_NumericValueBase : public C_Node
{
    Q_OBJECT

public:
    C_NumericValueBase();
    ~C_NumericValueBase() override;

Q_SIGNALS:
    void RangeChanged();
    void StepChanged();
    void PrecisionChanged();

protected:
    // Emit the argument-less signal, then the kind's typed one, while signals are enabled.
    virtual void NotifyRangeChanged();
    virtual void NotifyStepChanged();
    virtual void NotifyPrecisionChanged();
    virtual void NotifyRangeChangedWithValue() = 0;
    virtual void NotifyStepChangedWithValue() = 0;
    virtual void NotifyPrecisionChangedWithValue() = 0;
};

} // namespace RTE::Parameter
