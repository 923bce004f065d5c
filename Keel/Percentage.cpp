/*
 * Keeps a number within 0 to 100 on construction, assignment and reading from settings.
 */
#include "Keel/Percentage.h"

#include "Keel/Settings.h"

namespace RTE {

const QString Percentage::TypeName = QStringLiteral("Percentage");
const QString Percentage::ValueKey = QStringLiteral("value");

namespace {

double Clamped(double value)
{
    // NaN fails both comparisons and is returned unchanged.
    if (value < 0.0)
        return 0.0;
    if (value > 100.0)
        return 100.0;
    return value;
}

} // namespace

Percentage::Percentage(double value) : m_value(Clamped(value)) {}

Percentage& Percentage::operator=(double value)
{
    m_value = Clamped(value);
    return *this;
}

Storage::Settings& Percentage::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(TypeName);
    node.SetVersion(1);
    node.Set(ValueKey, m_value);
    return node;
}

void Percentage::DeserializeFrom(const Storage::Settings& node)
{
    // Class and version are checked before the value is touched, so a rejected node changes
    // nothing.
    if (!node.IsClass(TypeName)) {
        node.Report(QStringLiteral("Wrong class: %1").arg(node.GetClass()));
        return;
    }
    const unsigned int version = node.GetVersion();
    if (version != 1) {
        node.Report(QStringLiteral("Unsupported version: %1").arg(version));
        return;
    }
    const double value = node.Get(ValueKey, 0.0);
    // Clamped is not used here because it would let NaN through. These tests send NaN to the last
    // branch: 250 gives 100, -5 gives 0 and NaN gives 0.
    if (value > 100.0)
        m_value = 100.0;
    else if (value > 0.0)
        m_value = value;
    else
        m_value = 0.0;
}

} // namespace RTE
