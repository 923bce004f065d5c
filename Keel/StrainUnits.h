/*
 * Declares the ids of strain and of its micro, milli and percent forms, which the constructor
 * registers with the UnitSet base.
 */
#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of strains.
class StrainUnits : public UnitSet<StrainUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString Strain;
    static const QString MicroStrain;
    static const QString MilliStrain;
    static const QString PercentStrain;

    StrainUnits();
};

} // namespace RTE
