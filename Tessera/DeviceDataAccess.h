#pragma once

#include "Keel/DeviceData.h"

#include <QList>
#include <QString>

#include <limits>
#include <vector>

namespace DataObjects {

// Statistics and display texts of one device signal; the values are scaled by the
// signal's intensity scale.
struct DeviceDataAccess
{
    QString name;
    QString alias;
    double average = std::numeric_limits<double>::quiet_NaN();
    double minimum = std::numeric_limits<double>::quiet_NaN();
    double maximum = std::numeric_limits<double>::quiet_NaN();
    double standardDeviation = std::numeric_limits<double>::quiet_NaN();
    double reference = std::numeric_limits<double>::quiet_NaN();
    bool hasReference = false;
    QString namedValue;
    bool hasNamedValue = false;
    unsigned int deviceClass = 0;
    std::vector<double> values;
    QString unit;
    QString description;

    DeviceDataAccess() = default;
    explicit DeviceDataAccess(const RTE::DeviceDataT<double>& signal);

    // The statistic that the end of the key names ("Minimum", "Maximum", "Average",
    // "StandardDeviation", "Reference", "NamedValue", "Value"); empty for any other key.
    QString getValue(const QString& key) const;
    // getValue followed by a blank and the unit, when there is a unit.
    QString getValueWithUnit(const QString& key) const;
    // The named value, the average, the single value, the four statistics or the reference.
    QString getValueAsString() const;
    // getValueAsString with the statistics named in full, one entry per statistic.
    QList<QString> getValuesAsList() const;
    bool isTrace() const;
};

} // namespace DataObjects
