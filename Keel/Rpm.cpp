/*
 * Holds an engine speed and converts it to and from a frequency, 1500 RPM being 25 Hz.
 * Constructors and assignment from a number share one check.
 */
#include "Keel/Rpm.h"

#include "Keel/Exception.h"

namespace RTE {

double Rpm::Checked(double rpm)
{
    if (rpm < 0.0)
        RTE_THROW(InvalidArgumentError, QStringLiteral("Invalid RPM value"));
    return rpm;
}

Rpm::Rpm(double rpm) : m_rpm(Checked(rpm)) {}

Rpm::Rpm(const Frequency& frequency) : m_rpm(Checked(frequency.ToHertz() * 60.0)) {}

Rpm& Rpm::operator=(double rpm)
{
    // Checked throws before the assignment, so a refused value leaves the old speed in place.
    m_rpm = Checked(rpm);
    return *this;
}

Frequency Rpm::toFrequency() const
{
    return Frequency::FromHertz(m_rpm / 60.0);
}

std::ostream& operator<<(std::ostream& stream, const Rpm& rpm)
{
    return stream << rpm.get() << " RPM";
}

} // namespace RTE
