/*
 * Sends the range, step and precision signals of number nodes in pairs, first the argument-less
 * one and then the typed one through a hook, and sends neither while AreSignalsEnabled reports
 * false.
 */
#include "Keel/Parameter/C_NumericValueBase.h"

namespace RTE::Parameter {

C_NumericValueBase::C_NumericValueBase() = default;

C_NumericValueBase::~C_NumericValueBase() = default;

void C_NumericValueBase::NotifyRangeChanged()
{
    if (!AreSignalsEnabled())
        return;
    Q_EMIT RangeChanged();
    NotifyRangeChangedWithValue();
}

void C_NumericValueBase::NotifyStepChanged()
{
    if (!AreSignalsEnabled())
        return;
    Q_EMIT StepChanged();
    NotifyStepChangedWithValue();
}

void C_NumericValueBase::NotifyPrecisionChanged()
{
    if (!AreSignalsEnabled())
        return;
    Q_EMIT PrecisionChanged();
    NotifyPrecisionChangedWithValue();
}

} // namespace RTE::Parameter
