/*
 * Defines the force units and relates each of them to newton, the base unit of the set.
 */
#include "Keel/ForceUnits.h"

namespace RTE {

const QString ForceUnits::TypeIdentifier = QStringLiteral("Force");
const QString ForceUnits::Newton = QStringLiteral("N");
const QString ForceUnits::MilliNewton = QStringLiteral("mN");
const QString ForceUnits::KiloNewton = QStringLiteral("kN");
const QString ForceUnits::MegaNewton = QStringLiteral("MN");
const QString ForceUnits::GigaNewton = QStringLiteral("GN");

ForceUnits::ForceUnits()
{
    SetBaseUnitId(Newton, Newton, 0.0);
    // The factor is the number of newtons in one unit: 1 mN is 0.001 N, and 5 kN are 5000 N.
    AppendTargetUnit(MilliNewton, MilliNewton, 0.001, 0.0);
    AppendTargetUnit(KiloNewton, KiloNewton, 1000.0, 0.0);
    AppendTargetUnit(MegaNewton, MegaNewton, 1000000.0, 0.0);
    AppendTargetUnit(GigaNewton, GigaNewton, 1000000000.0, 0.0);
}

} // namespace RTE
