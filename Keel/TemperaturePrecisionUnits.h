#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of temperature precisions (differences).
class TemperaturePrecisionUnits : public UnitSet<TemperaturePrecisionUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString KelvinPrecisionId;
    static const QString CelsiusPrecisionId;

    TemperaturePrecisionUnits();
};

} // namespace RTE
