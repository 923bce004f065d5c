#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of strain accelerations.
class StrainAccelerationUnits : public UnitSet<StrainAccelerationUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString OnePerSecond2;

    StrainAccelerationUnits();
};

} // namespace RTE
