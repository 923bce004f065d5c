/*
 * Keeps the cancel flag in an atomic and signals cancel requests; reset clears it without a
 * signal.
 */
#include "Keel/ActivityControl.h"

namespace RTE {

void ActivityControl::cancel()
{
    m_canceled.exchange(true);
    emit canceled();
}

bool ActivityControl::isCanceled() const
{
    return m_canceled.load();
}

void ActivityControl::reset()
{
    m_canceled.exchange(false);
}

} // namespace RTE
