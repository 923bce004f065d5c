#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of quantities without a unit.
class DimensionlessUnits : public UnitSet<DimensionlessUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString Dimensionless;

    DimensionlessUnits();
};

} // namespace RTE
