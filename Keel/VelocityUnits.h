/*
 * Names the velocity units and their type identifier, and declares the constructor that registers
 * those units in the inherited set.
 */
#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of velocities.
class VelocityUnits : public UnitSet<VelocityUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString MeterPerSecond;
    static const QString MillimeterPerSecond;
    static const QString MicrometerPerSecond;

    VelocityUnits();
};

} // namespace RTE
