/*
 * Ignores cancel and reset, so isCanceled answers false at any time.
 */
#include "Keel/DummyActivityControl.h"

namespace RTE {

void DummyActivityControl::cancel() {}

bool DummyActivityControl::isCanceled() const
{
    return false;
}

void DummyActivityControl::reset() {}

} // namespace RTE
