/*
 * Declares the pressure unit set and the ids its units are known by; the constructor fills the
 * set, and the ids serve as labels too.
 */
#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of pressures.
class PressureUnits : public UnitSet<PressureUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString Pascal;
    static const QString Millipascal;
    static const QString Kilopascal;
    static const QString Megapascal;
    static const QString Gigapascal;
    static const QString Millibar;
    static const QString Bar;
    static const QString Kilobar;
    static const QString PSI;

    PressureUnits();
};

} // namespace RTE
