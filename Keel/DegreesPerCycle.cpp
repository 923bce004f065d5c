/*
 * Keeps the stored value at 360 or 720 by passing construction and assignment from a double
 * through Checked, which throws InvalidArgumentError for anything else, NaN included.
 */
#include "Keel/DegreesPerCycle.h"

#include "Keel/Exception.h"

#include <QString>

namespace RTE {

double DegreesPerCycle::Checked(double degrees)
{
    if (degrees != 360.0 && degrees != 720.0)
        RTE_THROW(InvalidArgumentError, QStringLiteral("Value is not 360 or 720: %1").arg(degrees));
    return degrees;
}

DegreesPerCycle::DegreesPerCycle(double degrees) : m_degrees(Checked(degrees)) {}

DegreesPerCycle& DegreesPerCycle::operator=(double degrees)
{
    // Checked throws before the assignment takes place, so a refused value leaves the old one
    // standing.
    m_degrees = Checked(degrees);
    return *this;
}

} // namespace RTE
