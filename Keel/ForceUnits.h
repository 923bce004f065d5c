/*
 * Declares the set of force units; its constructor registers newton as the base and the units
 * scaled from it.
 */
#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of forces.
class ForceUnits : public UnitSet<ForceUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString Newton;
    static const QString MilliNewton;
    static const QString KiloNewton;
    static const QString MegaNewton;
    static const QString GigaNewton;

    ForceUnits();
};

} // namespace RTE
