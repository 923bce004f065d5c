#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of refractive powers.
class DiopterUnits : public UnitSet<DiopterUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString Diopter;
    static const QString MilliDiopter;

    DiopterUnits();
};

} // namespace RTE
