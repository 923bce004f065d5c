#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of accelerations.
class AccelerationUnits : public UnitSet<AccelerationUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString MeterPerSecond2;
    static const QString MillimeterPerSecond2;
    static const QString MicrometerPerSecond2;
    static const QString CentimeterPerSecond2; // an id that no set lists

    AccelerationUnits();
};

} // namespace RTE
