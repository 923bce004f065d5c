/*
 * Scales a step's own percentage into a slice of the parent's progress range and forwards it at
 * once. The constructor sets the slice through SetProgressRange, and a later call changes it for
 * the reports that follow.
 */
#include "Keel/SubActivityFeedback.h"

#include "Keel/Exception.h"

#include <QTextStream>

#include <cmath>

namespace RTE {

namespace {

QString AsText(double value)
{
    // QTextStream's default notation keeps six significant digits, so 33.3333333 reads 33.3333.
    QString text;
    QTextStream(&text) << value;
    return text;
}

} // namespace

SubActivityFeedback::SubActivityFeedback(I_ActivityFeedback& parent, double parentProgressMinValue,
                                         double parentProgressMaxValue)
    : m_parent(parent)
{
    SetProgressRange(parentProgressMinValue, parentProgressMaxValue);
}

void SubActivityFeedback::SetProgressRange(double parentProgressMinValue, double parentProgressMaxValue)
{
    m_minimum = Private::ClampPercentage(parentProgressMinValue);
    m_maximum = Private::ClampPercentage(parentProgressMaxValue);
    // Equal bounds pass, and reports then all land on that one value. The text quotes the
    // arguments as given, before clamping.
    RTE_VERIFY(!std::isnan(m_minimum) && !std::isnan(m_maximum) && m_minimum <= m_maximum,
               QStringLiteral("parentProgressMinValue '") + AsText(parentProgressMinValue)
                   + QStringLiteral("' is greater than parentProgressMaxValue '") + AsText(parentProgressMaxValue)
                   + QLatin1Char('\''));
}

void SubActivityFeedback::reportProgress(double percent)
{
    const double q = Private::ClampPercentage(percent);
    // With a range of 20 to 60, a report of 50 becomes 40 / 100 * 50 + 20 = 40 for the parent.
    m_parent.reportProgress((m_maximum - m_minimum) / 100.0 * q + m_minimum);
}

void SubActivityFeedback::reportMessage(const QString& message)
{
    m_parent.reportMessage(message);
}

} // namespace RTE
