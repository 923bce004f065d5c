/*
 * Turns a stored value text into what the user reads and decides whether the user level may see
 * the entry. Formatting strips the stored unit, then tries the time formats, then a scaling to the
 * display unit; a step that does not fit falls through to the next, so text without a number still
 * comes out followed by its stored unit.
 */
#include "Tessera/AttributeDescriptor.h"

#include "Tessera/AttributeNames.h"

#include "Keel/ServiceVisibility.h"
#include "Keel/TimeUnits.h"
#include "Keel/UnitsRegistry.h"

#include <optional>

namespace DataObjects {

namespace {

std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

QString withUnit(const QString& text, const QString& unit)
{
    return QStringLiteral("%1 %2").arg(text, unit);
}

} // namespace

QString AttributeDescriptor::getFormattedValue(const QString& value) const
{
    QString text = value;
    // With unit "mm", "5 mm" is cut to "5", so the number can be parsed and the unit is not
    // written twice.
    if (!unit.isEmpty() && text.endsWith(unit)) {
        text.chop(unit.size());
        text = text.trimmed();
    }
    // The text that marks a missing attribute gets no unit.
    if (unit.isEmpty() || text.endsWith(unit) || text == QString::fromLatin1(missingAttributeName.c_str()))
        return text;

    const RTE::TimeUnits timeUnits;
    if (timeUnits.ContainsUnitId(unit, false)) {
        if (const std::optional<double> number = numberOf(text)) {
            if (displayUnit == TimeUnitAutoId)
                return RTE::TimeUnits::toNiceString(*number, unit);
            if (displayUnit == RTE::TimeUnits::Minute)
                return RTE::TimeUnits::toMinuteString(*number, unit);
            if (displayUnit == RTE::TimeUnits::Hour)
                return RTE::TimeUnits::toHourString(*number, unit);
        }
    }

    const RTE::UnitsRegistry& registry = RTE::UnitsRegistry::getInstance();
    if (registry.containsUnitId(unit, false)) {
        const RTE::Units& units = registry.getUnits(unit, false);
        if (units.CanScale(unit, displayUnit)) {
            const Mv::LinearScale scale = units.GetScale(unit, displayUnit);
            bool ok = false;
            double number = static_cast<double>(text.toLongLong(&ok));
            // Text such as "12.5" or "1e3" is no integer and is read as a double instead.
            if (!ok)
                number = text.toDouble(&ok);
            if (ok)
                return withUnit(QString::number(scale.getScaled(number), 'g', 6), displayUnit);
        }
    }
    return withUnit(text, unit);
}

bool AttributeDescriptor::isVisible() const
{
    switch (Service::GetVisibilityLevel()) {
    case Service::CustomerLevel:
        return visibility == 0;
    case Service::ServiceLevel:
        return visibility <= 1;
    // Levels other than the two above see every entry, whatever its number.
    default:
        return true;
    }
}

} // namespace DataObjects
