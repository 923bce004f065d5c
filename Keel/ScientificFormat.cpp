/*
 * Writes numbers as a mantissa and a power of ten, and rates how well that form suits a value.
 * Writing and the rounding test both split the number with Mantissa, after handling zero and
 * non-finite values themselves because those have no usable logarithm.
 */
#include "Keel/ScientificFormat.h"

#include <cmath>

namespace Common {

ScientificFormat::ScientificFormat(unsigned int precision, int firstExponent, int secondExponent,
                                   bool extendDecimals, bool scientific, double legibilityScore)
    : NumericFormat(precision, firstExponent, secondExponent, extendDecimals, scientific, legibilityScore)
{
}

double ScientificFormat::LegibilityScore(double x) const
{
    if (x == 0.0)
        return 1.0;
    const double a = std::fabs(x);
    if (a >= m_firstBound)
        return 1.0;
    if (a < m_secondBound)
        return 1.0;
    // Between the bounds the score is negative and rises towards 0 at the first bound: with a
    // bound of 100000, 25000 scores -0.75.
    if (a < m_firstBound)
        return (a - m_firstBound) / m_firstBound;
    if (a > m_secondBound)
        return (m_secondBound - a) / m_secondBound;
    return 0.0;
}

double ScientificFormat::Mantissa(double x, int& exponent) const
{
    const int n = Private::CeilLog10(x);
    double c = std::pow(10.0, 1 - n);
    // An exact power of ten lands on 10 here: 1000 with n = 3 gives 10, so it is scaled once more
    // to 1 with exponent 3. For 1234, n = 4 gives 1.234 directly, with exponent 3.
    if (std::fabs(c * x) >= 10.0) {
        c /= 10.0;
        exponent = n;
    } else {
        exponent = n - 1;
    }
    return c * x;
}

QString ScientificFormat::NumberToString(double x) const
{
    if (x == 0.0)
        return QStringLiteral("0");
    if (!std::isfinite(x))
        return QString::number(x, 'f', 0);
    int exponent = 0;
    const double mantissa = Mantissa(x, exponent);
    // One digit stands before the point: precision 4 leaves 3 decimals, so 123456 becomes 1.235
    // with exponent 5.
    const int decimals = static_cast<int>(m_precision) - 1;
    const double power = std::pow(10.0, decimals);
    return Finish(QString::number(std::round(mantissa * power) / power, 'f', decimals)) +
           QStringLiteral("e%1").arg(exponent);
}

bool ScientificFormat::WillBeRounded(double x) const
{
    if (x == 0.0 || !std::isfinite(x))
        return false;
    int exponent = 0;
    const double m = Mantissa(x, exponent);
    const double power = std::pow(10.0, static_cast<int>(m_precision) - 1);
    // The tolerance is relative to the mantissa, so tiny binary errors from the scaling do not
    // count as rounding.
    return std::fabs(m - std::round(m * power) / power) > std::fabs(m) * Private::RoundingTolerance;
}

} // namespace Common
