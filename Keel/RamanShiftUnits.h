#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of Raman shifts.
class RamanShiftUnits : public UnitSet<RamanShiftUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString RamanShift;

    RamanShiftUnits();
};

} // namespace RTE
