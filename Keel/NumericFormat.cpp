/*
 * Writes numbers in fixed notation, rounded to the decimals that the precision leaves after the
 * digits before the point. NumberToString and WillBeRounded share that calculation, so the loss
 * reported is the loss in the text. Both deal with zero and non-finite values first, because the
 * calculation needs a finite logarithm.
 */
#include "Keel/NumericFormat.h"

#include <cmath>

namespace Common {

const double NumericFormat::m_maxPrecisionValue = 1e-12;

namespace Private {

QString StripTrailingZeros(QString text)
{
    // Zeros of a whole number count: without this check "100" would become "1".
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

int CeilLog10(double x)
{
    return static_cast<int>(std::ceil(std::log10(std::fabs(x))));
}

} // namespace Private

NumericFormat::NumericFormat(unsigned int precision, int firstExponent, int secondExponent, bool extendDecimals,
                             bool scientific, double legibilityScore)
    : m_legibilityScore(legibilityScore),
      m_precision(precision),
      m_firstExponent(firstExponent),
      m_secondExponent(secondExponent),
      m_firstBound(std::pow(10.0, firstExponent)),
      m_secondBound(std::pow(10.0, secondExponent)),
      m_scientific(scientific),
      m_extendDecimals(extendDecimals)
{
}

NumericFormat::~NumericFormat() = default;

double NumericFormat::LegibilityScore(double x) const
{
    if (x == 0.0)
        return 1.0;
    const double a = std::fabs(x);
    if (m_firstBound <= a && a < m_secondBound)
        return 1.0;
    // The penalty is the distance past the bound relative to that bound: with bounds 0.001 and
    // 100000, 0.0005 scores -0.5 and 200000 scores -1.
    if (a < m_firstBound)
        return (a - m_firstBound) / m_firstBound;
    if (a > m_secondBound)
        return (m_secondBound - a) / m_secondBound;
    return 0.0;
}

int NumericFormat::Decimals(double x) const
{
    const int n = Private::CeilLog10(x);
    const int e = std::fmod(x, 10.0) == 0.0 ? n : n - 1;
    // At precision 4, 123.456 has e = 2 and gets 1 decimal, "123.5". The result stops at 0, so
    // digits before the point are never rounded off: 123456 stays whole.
    const int d = static_cast<int>(m_precision) - 1 - e;
    return d > 0 ? d : 0;
}

QString NumericFormat::NumberToString(double x) const
{
    if (x == 0.0)
        return QStringLiteral("0");
    if (!std::isfinite(x))
        return QString::number(x, 'f', 0);
    const int d = Decimals(x);
    const double power = std::pow(10.0, d);
    return Finish(QString::number(std::round(power * x) / power, 'f', d));
}

bool NumericFormat::WillBeRounded(double x) const
{
    if (x == 0.0 || !std::isfinite(x))
        return false;
    const double power = std::pow(10.0, Decimals(x));
    // The loss is measured relative to x, so the tiny error of scaling by power and back does not
    // count as rounding.
    return std::fabs(x - std::round(power * x) / power) > std::fabs(x) * Private::RoundingTolerance;
}

QString NumericFormat::Finish(QString text) const
{
    return m_extendDecimals ? text : Private::StripTrailingZeros(std::move(text));
}

} // namespace Common
