/*
 * Builds the unit set of lengths on the metre as base, with five further units entered by their
 * size in metres.
 */
#include "Keel/LengthUnits.h"

namespace RTE {

const QString LengthUnits::TypeIdentifier = QStringLiteral("Length");
const QString LengthUnits::Meter = QStringLiteral("m");
const QString LengthUnits::Millimeter = QStringLiteral("mm");
// Byte 0xB5 is the micro sign in Latin-1, hence fromLatin1 where the others use a plain literal.
const QString LengthUnits::Micrometer = QString::fromLatin1("\xb5" "m");
const QString LengthUnits::Centimeter = QStringLiteral("cm");
const QString LengthUnits::Inch = QStringLiteral("in");
const QString LengthUnits::Foot = QStringLiteral("ft");
const QString LengthUnits::Pixel = QStringLiteral("pixel");
const QString LengthUnits::Voxel = QStringLiteral("voxel");
const QString LengthUnits::Point = QStringLiteral("pt");

LengthUnits::LengthUnits()
{
    SetBaseUnitId(Meter, Meter, 0.0);
    // The third argument is one unit in metres: 25 mm is 25 * 0.001 = 0.025 m.
    AppendTargetUnit(Millimeter, Millimeter, 0.001, 0.0);
    AppendTargetUnit(Micrometer, Micrometer, 1e-06, 0.0);
    AppendTargetUnit(Centimeter, Centimeter, 0.01, 0.0);
    AppendTargetUnit(Inch, Inch, 0.0254, 0.0);
    AppendTargetUnit(Foot, Foot, 0.3048, 0.0);
}

} // namespace RTE
