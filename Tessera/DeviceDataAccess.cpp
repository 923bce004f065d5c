/*
 * Turns one decoded signal into statistics and display texts. The constructor takes over the
 * scaled samples and computes the figures once; the other methods only read the public fields, so
 * changing values afterwards does not update the statistics. Single figures are looked up by the
 * end of a key, and the summary text is built from the same lookups.
 */
#include "Tessera/DeviceDataAccess.h"

#include "Tessera/DeviceDataStatistics.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace DataObjects {

namespace {

// Six significant digits, with an exponent for large or tiny numbers: 0.1234567 gives "0.123457",
// 1234567 gives "1.23457e+06".
QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

DeviceDataAccess::DeviceDataAccess(const RTE::DeviceDataT<double>& signal)
    : name(signal.getName())
    , alias(signal.getAlias())
    , deviceClass(signal.getClass())
    , values(signal.getTraceDataScaled())
    , unit(signal.getScaleI().getUnit())
    , description(signal.getScaleI().getDescription())
{
    // Without samples the figures stay NaN, which getValueAsString relies on to fall through to
    // the reference.
    if (!values.empty()) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        minimum = *low;
        maximum = *high;
        average = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    }
    // Sample deviation with the divisor n - 1, hence at least two values: 1, 2, 3 have the average
    // 2 and squares 2, giving sqrt(2 / 2) = 1.
    if (values.size() >= 2) {
        double squares = 0.0;
        for (double value : values)
            squares += (value - average) * (value - average);
        standardDeviation = std::sqrt(squares / static_cast<double>(values.size() - 1));
    }
    if (signal.hasReference()) {
        const Mv::LinearScale& scale = signal.getScaleI();
        hasReference = true;
        // A NaN factor or offset would turn the reference into NaN, so the raw value is kept then.
        reference = std::isnan(scale.getFactor()) || std::isnan(scale.getOffset())
                        ? signal.getReference()
                        : scale.getScaled(signal.getReference());
    }
    if (signal.hasNamedValue()) {
        hasNamedValue = true;
        namedValue = signal.getNamedValue();
    }
}

QString DeviceDataAccess::getValue(const QString& key) const
{
    using namespace DeviceDataStatistics;
    if (key.endsWith(Minimum))
        return numberText(minimum);
    if (key.endsWith(Maximum))
        return numberText(maximum);
    if (key.endsWith(Average))
        return numberText(average);
    if (key.endsWith(StandardDeviation))
        return numberText(standardDeviation);
    if (key.endsWith(Reference))
        return numberText(reference);
    // Must be tested before Value, because "NamedValue" also ends with "Value".
    if (key.endsWith(NamedValue))
        return namedValue;
    if (key.endsWith(Value))
        return numberText(average);
    return QString();
}

QString DeviceDataAccess::getValueWithUnit(const QString& key) const
{
    const QString text = getValue(key);
    return unit.isEmpty() ? text : QStringLiteral("%1 %2").arg(text, unit);
}

QString DeviceDataAccess::getValueAsString() const
{
    using namespace DeviceDataStatistics;
    if (hasNamedValue)
        return namedValue;
    if (deviceClass == 1)
        return getValueWithUnit(Average) + (values.size() >= 2 ? QStringLiteral(" ...") : QString());
    // One sample has no standard deviation and would fail the test below; its average is the
    // sample itself.
    if (values.size() == 1)
        return getValueWithUnit(Value);
    if (!std::isnan(average) && !std::isnan(minimum) && !std::isnan(maximum) && !std::isnan(standardDeviation))
        return QStringLiteral("avg: %1 | min: %2 | max: %3 | stdDev: %4")
            .arg(getValueWithUnit(Average), getValueWithUnit(Minimum), getValueWithUnit(Maximum),
                 getValueWithUnit(StandardDeviation));
    if (hasReference)
        return getValueWithUnit(Reference);
    return QStringLiteral("---");
}

QList<QString> DeviceDataAccess::getValuesAsList() const
{
    // Three samples 1, 2, 3 without a unit give "avg: 2 | min: 1 | max: 3 | stdDev: 1", which
    // becomes four entries from "Average: 2" to "Standard deviation: 1".
    QString text = getValueAsString();
    text.replace(QStringLiteral("avg"), QStringLiteral("Average"));
    text.replace(QStringLiteral("min"), QStringLiteral("Minimum"));
    text.replace(QStringLiteral("max"), QStringLiteral("Maximum"));
    text.replace(QStringLiteral("stdDev"), QStringLiteral("Standard deviation"));
    return text.split(QStringLiteral(" | "), Qt::SkipEmptyParts);
}

bool DeviceDataAccess::isTrace() const
{
    // The same cases that getValueAsString answers early are excluded here: a named value, class 1
    // and a single sample.
    return !hasNamedValue && deviceClass != 1 && values.size() >= 2;
}

} // namespace DataObjects
