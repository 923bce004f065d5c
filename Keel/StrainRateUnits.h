#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of strain rates.
class StrainRateUnits : public UnitSet<StrainRateUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString OnePerSecond;

    StrainRateUnits();
};

} // namespace RTE
