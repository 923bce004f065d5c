#pragma once

#include "Keel/NumericFormat.h"
#include "Keel/ScientificFormat.h"

#include <QString>

namespace Common {

// Writes a number in the plain or the scientific form, whichever is more legible.
class NumberFormatter
{
public:
    NumberFormatter(unsigned int precision, int lowerExponent, int upperExponent, bool extendDecimals);

    QString NumberToString(double x) const;

    // Precision 4, exponents -3 and 5, no extended decimals.
    static const NumberFormatter& DefaultFormatter();

private:
    NumericFormat m_plain;
    ScientificFormat m_scientific;

    static const NumberFormatter m_defaultFormatter;
};

} // namespace Common
