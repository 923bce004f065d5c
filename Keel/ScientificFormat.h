#pragma once

#include "Keel/NumericFormat.h"

namespace Common {

// Mantissa with precision significant digits and a plain exponent ("1.235e5"); readable
// for |x| >= 10^firstExponent and for |x| < 10^secondExponent.
class ScientificFormat : public NumericFormat
{
public:
    ScientificFormat(unsigned int precision = 4, int firstExponent = 5, int secondExponent = -3,
                     bool extendDecimals = false, bool scientific = true, double legibilityScore = 1.0);

    double LegibilityScore(double x) const override;
    QString NumberToString(double x) const override;
    bool WillBeRounded(double x) const override;

private:
    // The mantissa in [1, 10) and its decimal exponent.
    double Mantissa(double x, int& exponent) const;
};

} // namespace Common
