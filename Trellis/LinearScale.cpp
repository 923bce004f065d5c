/*
 * Implements the linear map between raw and physical values with its texts, presets and stream
 * output. The constructors set m_changed to noChange and setChangedCallback() never stores an
 * empty function, so changed() can call it without a test. Setters and both assignments store
 * their values first and then call changed(), so a callback sees the new state.
 */
#include "Trellis/LinearScale.h"

#include <QDataStream>
#include <QTextStream>

#include <ostream>
#include <utility>

namespace Mv {

const QString scalePresetXDescription(QStringLiteral("x"));
const QString scalePresetYDescription(QStringLiteral("y"));
const QString scalePresetZDescription(QStringLiteral("z"));
const QString scalePresetIDescription(QStringLiteral("intensity"));

namespace {

void noChange(const LinearScale&) {}

} // namespace

LinearScale::LinearScale(double factor, double offset, const QString& unit, const QString& description)
    : m_factor(factor), m_offset(offset), m_unit(unit), m_description(description), m_changed(noChange)
{
}

LinearScale::LinearScale(ScalePreset preset)
    : LinearScale(factorFor(preset), offsetFor(preset), unitFor(preset), descriptionFor(preset))
{
}

LinearScale::LinearScale(const LinearScale& other)
    : LinearScale(other.m_factor, other.m_offset, other.m_unit, other.m_description)
{
}

// The callback of other is neither taken over nor called.
LinearScale::LinearScale(LinearScale&& other) noexcept
    : m_factor(other.m_factor),
      m_offset(other.m_offset),
      m_unit(std::move(other.m_unit)),
      m_description(std::move(other.m_description)),
      m_changed(noChange)
{
}

LinearScale::~LinearScale() = default;

LinearScale& LinearScale::operator=(const LinearScale& other)
{
    set(other);
    return *this;
}

// The target keeps its own callback and calls it even on self-assignment, where the guard keeps
// the texts from being moved onto themselves.
LinearScale& LinearScale::operator=(LinearScale&& other)
{
    if (this != &other) {
        m_factor = other.m_factor;
        m_offset = other.m_offset;
        m_unit = std::move(other.m_unit);
        m_description = std::move(other.m_description);
    }
    changed();
    return *this;
}

bool LinearScale::isUniform() const
{
    return m_factor == 1.0 && m_offset == 0.0;
}

void LinearScale::setFactor(double factor)
{
    m_factor = factor;
    changed();
}

void LinearScale::setOffset(double offset)
{
    m_offset = offset;
    changed();
}

void LinearScale::setUnit(const QString& unit)
{
    m_unit = unit;
    changed();
}

void LinearScale::setDescription(const QString& description)
{
    m_description = description;
    changed();
}

// Copies the four values but not the callback, and reports even when nothing differs.
void LinearScale::set(const LinearScale& other)
{
    if (this != &other) {
        m_factor = other.m_factor;
        m_offset = other.m_offset;
        m_unit = other.m_unit;
        m_description = other.m_description;
    }
    changed();
}

// Passing an empty callback removes the current one. Installing a callback does not call it.
void LinearScale::setChangedCallback(ChangedCallback callback)
{
    m_changed = callback ? std::move(callback) : ChangedCallback(noChange);
}

double LinearScale::getScaled(double raw) const
{
    return raw * m_factor + m_offset;
}

// With factor 2 and offset 3, raw 5 scales to 13 and 13 comes back as 5. A factor of zero maps
// every raw value to the offset and has no inverse, so the result is then 0.
double LinearScale::getUnscaled(double scaled) const
{
    if (m_factor == 0.0)
        return 0.0;
    return (scaled - m_offset) / m_factor;
}

// With factor 2 and offset 3 here and factor 10 and offset 1 in other, the result has factor 20
// and offset 3 * 10 + 1 = 31; raw 5 gives 131 either way.
LinearScale LinearScale::applyScaling(const LinearScale& other) const
{
    return LinearScale(m_factor * other.m_factor, m_offset * other.m_factor + other.m_offset, other.m_unit,
                       other.m_description);
}

// Compares the numbers exactly, without a tolerance, and leaves the callback out.
bool LinearScale::operator==(const LinearScale& other) const
{
    return m_factor == other.m_factor && m_offset == other.m_offset && m_unit == other.m_unit
        && m_description == other.m_description;
}

// Numbers keep six significant digits, so 0.12345678 appears as 0.123457. The texts go in with one
// arg() call, so a "%1" inside a unit is not replaced.
QString LinearScale::toString() const
{
    return QStringLiteral("factor: %1, offset: %2, unit: %3, description: %4")
        .arg(QString::number(m_factor, 'g', 6), QString::number(m_offset, 'g', 6), m_unit, m_description);
}

LinearScale combineScales(const LinearScale& first, const LinearScale& second)
{
    const double f2 = second.getFactor();
    return LinearScale(first.getFactor() * f2, first.getOffset() * f2 + second.getOffset(), first.getUnit(),
                       first.getDescription());
}

// Solves physical = raw * f + o for raw: factor 2 and offset 3 invert to factor 0.5 and offset
// -1.5.
std::optional<LinearScale> invertScale(const LinearScale& scale)
{
    const double f = scale.getFactor();
    if (f == 0.0)
        return std::nullopt;
    return LinearScale(1.0 / f, -scale.getOffset() / f);
}

QString descriptionFor(ScalePreset preset)
{
    switch (preset) {
    case ScalePreset::X:
        return scalePresetXDescription;
    case ScalePreset::Y:
        return scalePresetYDescription;
    case ScalePreset::Z:
        return scalePresetZDescription;
    case ScalePreset::I:
        return scalePresetIDescription;
    }
    return QString();
}

QString unitFor(ScalePreset preset)
{
    switch (preset) {
    case ScalePreset::X:
    case ScalePreset::Y:
    case ScalePreset::Z:
        return QStringLiteral("pixel");
    case ScalePreset::I:
        return QStringLiteral("count");
    }
    return QString();
}

double factorFor(ScalePreset)
{
    return 1.0;
}

double offsetFor(ScalePreset)
{
    return 0.0;
}

// Characters outside Latin-1 are lost in this output; the QTextStream version passes the QString
// on.
std::ostream& operator<<(std::ostream& stream, const LinearScale& scale)
{
    return stream << scale.toString().toLatin1().constData();
}

QTextStream& operator<<(QTextStream& stream, const LinearScale& scale)
{
    return stream << scale.toString();
}

QDataStream& operator<<(QDataStream& stream, const LinearScale& scale)
{
    return stream << scale.toString();
}

} // namespace Mv
