/*
 * Asks a plain and a scientific format how legible a number would be and lets the better one write
 * it. The default formatter is one shared constant object, handed out by reference.
 */
#include "Keel/NumberFormatter.h"

namespace Common {

const NumberFormatter NumberFormatter::m_defaultFormatter(4, -3, 5, false);

// The scientific format takes the same two exponents in the opposite order, upper first.
NumberFormatter::NumberFormatter(unsigned int precision, int lowerExponent, int upperExponent, bool extendDecimals)
    : m_plain(precision, lowerExponent, upperExponent, extendDecimals, false, 1.0),
      m_scientific(precision, upperExponent, lowerExponent, extendDecimals, true, 1.0)
{
}

QString NumberFormatter::NumberToString(double x) const
{
    // Ties go to the plain form.
    if (m_plain.LegibilityScore(x) >= m_scientific.LegibilityScore(x))
        return m_plain.NumberToString(x);
    return m_scientific.NumberToString(x);
}

const NumberFormatter& NumberFormatter::DefaultFormatter()
{
    return m_defaultFormatter;
}

} // namespace Common
