#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of temperatures.
class TemperatureUnits : public UnitSet<TemperatureUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString Kelvin;
    static const QString Celsius;

    TemperatureUnits();
};

} // namespace RTE
