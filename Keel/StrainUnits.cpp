/*
 * Sets up strain as the base unit and three smaller units, whose factors give their size in
 * strain: 1000 mS times 0.001 is 1 S.
 */
#include "Keel/StrainUnits.h"

namespace RTE {

const QString StrainUnits::TypeIdentifier = QStringLiteral("Strain");
const QString StrainUnits::Strain = QStringLiteral("S");
// Byte 0xB5 is the micro sign in Latin-1, hence the explicit conversion.
const QString StrainUnits::MicroStrain = QString::fromLatin1("\xb5" "S");
const QString StrainUnits::MilliStrain = QStringLiteral("mS");
const QString StrainUnits::PercentStrain = QStringLiteral("%_Strain");

StrainUnits::StrainUnits()
{
    SetBaseUnitId(Strain, Strain, 0.0);
    AppendTargetUnit(MicroStrain, MicroStrain, 1e-06, 0.0);
    AppendTargetUnit(MilliStrain, MilliStrain, 0.001, 0.0);
    AppendTargetUnit(PercentStrain, QStringLiteral("%"), 0.01, 0.0);
}

} // namespace RTE
