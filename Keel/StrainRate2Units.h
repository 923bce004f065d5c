#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of squared strain rates.
class StrainRate2Units : public UnitSet<StrainRate2Units>
{
public:
    static const QString TypeIdentifier;
    static const QString StrainSquared;
    static const QString Percent;

    StrainRate2Units();
};

} // namespace RTE
