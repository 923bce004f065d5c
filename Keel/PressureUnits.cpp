/*
 * Fills the set of pressure units with pascal as the base. Each target's factor is the number of
 * pascals in one of that unit, and no unit needs an offset because they share the same zero.
 */
#include "Keel/PressureUnits.h"

namespace RTE {

const QString PressureUnits::TypeIdentifier = QStringLiteral("Pressure");
const QString PressureUnits::Pascal = QStringLiteral("Pa");
// Differs from megapascal only in case, so ids must be compared case-sensitively.
const QString PressureUnits::Millipascal = QStringLiteral("mPa");
const QString PressureUnits::Kilopascal = QStringLiteral("kPa");
const QString PressureUnits::Megapascal = QStringLiteral("MPa");
const QString PressureUnits::Gigapascal = QStringLiteral("GPa");
const QString PressureUnits::Millibar = QStringLiteral("mbar");
const QString PressureUnits::Bar = QStringLiteral("bar");
const QString PressureUnits::Kilobar = QStringLiteral("kbar");
const QString PressureUnits::PSI = QStringLiteral("psi");

PressureUnits::PressureUnits()
{
    SetBaseUnitId(Pascal, Pascal, 0.0);
    // A value times its factor gives pascals: 2.5 bar * 100000 = 250000 Pa, and 500 mPa * 0.001 =
    // 0.5 Pa.
    AppendTargetUnit(Millipascal, Millipascal, 0.001, 0.0);
    AppendTargetUnit(Kilopascal, Kilopascal, 1000.0, 0.0);
    AppendTargetUnit(Megapascal, Megapascal, 1000000.0, 0.0);
    AppendTargetUnit(Gigapascal, Gigapascal, 1000000000.0, 0.0);
    AppendTargetUnit(Millibar, Millibar, 100.0, 0.0);
    AppendTargetUnit(Bar, Bar, 100000.0, 0.0);
    AppendTargetUnit(Kilobar, Kilobar, 100000000.0, 0.0);
    AppendTargetUnit(PSI, PSI, 6894.65, 0.0);
}

} // namespace RTE
