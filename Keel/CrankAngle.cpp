/*
 * Checks each angle against its cycle's range before storing it, on construction and on assignment
 * alike.
 */
#include "Keel/CrankAngle.h"

#include "Keel/Exception.h"

#include <QString>

namespace RTE {

namespace {

// NaN lies in no range, so it is refused like any angle outside.
double Checked(double angle, double degreesPerCycle)
{
    // The upper end is excluded: with 720 degrees, -360 is accepted and 360 refused.
    const double half = degreesPerCycle / 2.0;
    if (!(angle >= -half && angle < half))
        RTE_THROW(InvalidArgumentError,
                  QStringLiteral("Crank angle %1%4 is not in the allowed range between %2%4 and %3%4.")
                      .arg(angle)
                      .arg(-half)
                      .arg(half)
                      .arg(QChar(0xB0)));
    return angle;
}

} // namespace

CrankAngle::CrankAngle(double angle, DegreesPerCycle degreesPerCycle)
    : m_degreesPerCycle(degreesPerCycle), m_angle(Checked(angle, degreesPerCycle))
{
}

CrankAngle& CrankAngle::operator=(double angle)
{
    // Checked throws before the assignment, so a refused angle leaves the old one.
    m_angle = Checked(angle, m_degreesPerCycle);
    return *this;
}

} // namespace RTE
