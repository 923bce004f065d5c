#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of swirling strengths without a unit.
class SwirlingStrengthDimensionlessUnits : public UnitSet<SwirlingStrengthDimensionlessUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString StrainFourthPower;
    static const QString Percent;

    SwirlingStrengthDimensionlessUnits();
};

} // namespace RTE
