#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of lengths.
class LengthUnits : public UnitSet<LengthUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString Meter;
    static const QString Millimeter;
    static const QString Micrometer;
    static const QString Centimeter;
    static const QString Inch;
    static const QString Foot;
    static const QString Pixel; // an id that no set lists
    static const QString Voxel; // an id that no set lists
    static const QString Point; // an id that no set lists

    LengthUnits();
};

} // namespace RTE
