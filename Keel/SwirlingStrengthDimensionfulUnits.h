#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of swirling strengths with a unit.
class SwirlingStrengthDimensionfulUnits : public UnitSet<SwirlingStrengthDimensionfulUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString OnePerSecond4;

    SwirlingStrengthDimensionfulUnits();
};

} // namespace RTE
