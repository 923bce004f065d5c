/*
 * Relates the frequency units to hertz, with factors in hertz per unit, and writes a value with a
 * fitting prefix. toNiceString builds a set of its own, converts to hertz and then picks the
 * prefix by size.
 */
#include "Keel/FrequencyUnits.h"

#include "Keel/NumberFormat.h"

namespace RTE {

const QString FrequencyUnits::TypeIdentifier = QStringLiteral("Frequency");
const QString FrequencyUnits::Hertz = QStringLiteral("Hz");
const QString FrequencyUnits::Kilohertz = QStringLiteral("kHz");
const QString FrequencyUnits::Megahertz = QStringLiteral("MHz");
const QString FrequencyUnits::Gigahertz = QStringLiteral("GHz");

FrequencyUnits::FrequencyUnits()
{
    SetBaseUnitId(Hertz, Hertz, 0.0);
    AppendTargetUnit(Kilohertz, Kilohertz, 1000.0, 0.0);
    AppendTargetUnit(Megahertz, Megahertz, 1000000.0, 0.0);
    AppendTargetUnit(Gigahertz, Gigahertz, 1000000000.0, 0.0);
}

QString FrequencyUnits::toNiceString(double value, const QString& unitId)
{
    const FrequencyUnits units;
    // Tested before Convert, which needs an id that this set can relate to hertz.
    if (!units.CanScale(unitId, Hertz))
        return QString();
    const double hertz = units.Convert(value, unitId, Hertz);
    // The thresholds go from the largest down, so the first match wins: 2500000 Hz is shown in
    // MHz. Negative values reach none of them and stay in Hz.
    if (hertz >= 1e9)
        return QStringLiteral("%1 GHz").arg(Common::FormatWithoutTrailingZeros(hertz / 1e9));
    if (hertz >= 1e6)
        return QStringLiteral("%1 MHz").arg(Common::FormatWithoutTrailingZeros(hertz / 1e6));
    if (hertz >= 1e3)
        return QStringLiteral("%1 kHz").arg(Common::FormatWithoutTrailingZeros(hertz / 1e3));
    return QStringLiteral("%1 Hz").arg(Common::FormatWithoutTrailingZeros(hertz));
}

} // namespace RTE
