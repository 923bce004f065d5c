#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of concentrations.
class ConcentrationUnits : public UnitSet<ConcentrationUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString pH;

    ConcentrationUnits();
};

} // namespace RTE
