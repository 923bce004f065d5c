#pragma once

#include <QString>

namespace Common {

// A plain number format with a readable range 10^firstExponent <= |x| < 10^secondExponent.
class NumericFormat
{
public:
    NumericFormat(unsigned int precision = 4, int firstExponent = -3, int secondExponent = 5,
                  bool extendDecimals = false, bool scientific = false, double legibilityScore = 1.0);
    NumericFormat(const NumericFormat&) = default;
    NumericFormat& operator=(const NumericFormat&) = default;
    virtual ~NumericFormat();

    // 1 inside the readable range, negative outside it and the more so the further out.
    virtual double LegibilityScore(double x) const;
    virtual QString NumberToString(double x) const;
    // Whether NumberToString loses value.
    virtual bool WillBeRounded(double x) const;

    bool ExtendDecimals() const { return m_extendDecimals; }

    static const double m_maxPrecisionValue;

protected:
    // Keeps trailing zeros when extend decimals is set; otherwise strips them.
    QString Finish(QString text) const;

    double m_legibilityScore;
    unsigned int m_precision;
    int m_firstExponent;
    int m_secondExponent;
    double m_firstBound;
    double m_secondBound;
    bool m_scientific;
    bool m_extendDecimals;

private:
    int Decimals(double x) const;
};

namespace Private {

// Ten times the double epsilon: the loss below which a text counts as exact.
constexpr double RoundingTolerance = 2.220446049250313e-15;

// Removes trailing "0"s of a text with a "." and then a "." left at its end.
QString StripTrailingZeros(QString text);

// (int)ceil(log10(|x|)) for finite non-zero x.
int CeilLog10(double x);

} // namespace Private

} // namespace Common
