#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of angles.
class AngleUnits : public UnitSet<AngleUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString Radian;
    static const QString Degree;

    AngleUnits();
};

} // namespace RTE
