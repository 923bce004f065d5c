/*
 * Writes numbers in fixed-point notation, using the precision and score that the constructor hands
 * to the base class.
 */
#include "Keel/FixedNumericFormat.h"

namespace Common {

FixedNumericFormat::FixedNumericFormat(unsigned int precision, int firstExponent, int secondExponent,
                                       bool extendDecimals, bool scientific, double legibilityScore)
    : NumericFormat(precision, firstExponent, secondExponent, extendDecimals, scientific, legibilityScore)
{
}

double FixedNumericFormat::LegibilityScore(double) const
{
    return m_legibilityScore;
}

QString FixedNumericFormat::NumberToString(double x) const
{
    // With precision 4, 2.5 gives "2.5000" and 0.00001 gives "0.0000".
    return QString::number(x, 'f', static_cast<int>(m_precision));
}

} // namespace Common
