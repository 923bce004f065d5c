#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of frequencies.
class FrequencyUnits : public UnitSet<FrequencyUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString Hertz;
    static const QString Kilohertz;
    static const QString Megahertz;
    static const QString Gigahertz;

    FrequencyUnits();

    // The value in hertz with the decimal prefix that reads best; empty for an id of another set.
    static QString toNiceString(double value, const QString& unitId);
};

} // namespace RTE
