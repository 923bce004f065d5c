/*
 * Fills the unit set with ppm as the base unit and three smaller units, each using its symbol as
 * both leading arguments.
 */
#include "Keel/PartsPerUnit.h"

namespace RTE {

const QString PartsPerUnit::TypeIdentifier = QStringLiteral("Parts-per");
const QString PartsPerUnit::PartsPerMillion = QStringLiteral("ppm");
const QString PartsPerUnit::PartsPerBillion = QStringLiteral("ppb");
const QString PartsPerUnit::PartsPerTrillion = QStringLiteral("ppt");
const QString PartsPerUnit::PartsPerQuadrillion = QStringLiteral("ppq");

PartsPerUnit::PartsPerUnit()
{
    SetBaseUnitId(PartsPerMillion, PartsPerMillion, 0.0);
    // The factor is the unit's size in ppm: 1 ppb is 0.001 ppm.
    AppendTargetUnit(PartsPerBillion, PartsPerBillion, 0.001, 0.0);
    AppendTargetUnit(PartsPerTrillion, PartsPerTrillion, 1e-06, 0.0);
    AppendTargetUnit(PartsPerQuadrillion, PartsPerQuadrillion, 1e-09, 0.0);
}

} // namespace RTE
