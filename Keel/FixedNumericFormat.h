#pragma once

#include "Keel/NumericFormat.h"

namespace Common {

// Always precision decimals; its legibility score is the one it was given.
class FixedNumericFormat : public NumericFormat
{
public:
    FixedNumericFormat(unsigned int precision = 4, int firstExponent = -3, int secondExponent = 5,
                       bool extendDecimals = false, bool scientific = false, double legibilityScore = 1.0);

    double LegibilityScore(double x) const override;
    QString NumberToString(double x) const override;
};

} // namespace Common
