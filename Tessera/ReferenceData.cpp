/*
 * Keeps the axis values unscaled and applies the linear scale only when scaled values are passed
 * in or asked for. Changing the description through SetContent therefore leaves the numbers
 * untouched. Access by index is checked and throws, while searches by value turn a scaled argument
 * into an unscaled one and compare that with the stored doubles.
 */
#include "Tessera/ReferenceData.h"

#include "Tessera/PlotValues.h"

#include "Keel/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace DataObjects {

ReferenceData::ReferenceData(const Mv::LinearScale& scale, std::size_t length)
    : m_values(qsizetype(length), 0.0), m_scale(scale)
{
}

// Factor 1 and offset 0 make scaled and unscaled values the same.
ReferenceData::ReferenceData(const QString& content, const QString& unit, std::size_t length)
    : m_values(qsizetype(length), 0.0), m_scale(1.0, 0.0, unit, content)
{
}

QString ReferenceData::GetContent() const
{
    return m_scale.getDescription();
}

void ReferenceData::SetContent(QString content)
{
    m_scale.setDescription(std::move(content));
}

QString ReferenceData::GetUnit() const
{
    return m_scale.getUnit();
}

Mv::LinearScale ReferenceData::GetScale() const
{
    return m_scale;
}

std::size_t ReferenceData::GetLength() const
{
    return std::size_t(m_values.size());
}

void ReferenceData::Resize(std::size_t length)
{
    // Growing fills the new entries with 0.0; a shorter length drops values from the end.
    m_values.resize(qsizetype(length), 0.0);
}

void ReferenceData::Clear()
{
    m_values.clear();
}

bool ReferenceData::IsValidIndex(std::size_t index) const
{
    return index < GetLength();
}

void ReferenceData::CheckIndex(std::size_t index) const
{
    // QList's own operator[] merely asserts its range, so this check is what turns a bad index
    // into an exception in release builds.
    if (!IsValidIndex(index))
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("Reference data index"));
}

double ReferenceData::GetUnscaledValue(std::size_t index) const
{
    CheckIndex(index);
    return m_values[qsizetype(index)];
}

double ReferenceData::GetScaledValue(std::size_t index) const
{
    CheckIndex(index);
    return m_scale.getScaled(m_values[qsizetype(index)]);
}

void ReferenceData::SetUnscaledValue(std::size_t index, double value)
{
    CheckIndex(index);
    m_values[qsizetype(index)] = value;
}

void ReferenceData::SetScaledValue(std::size_t index, double value)
{
    CheckIndex(index);
    m_values[qsizetype(index)] = m_scale.getUnscaled(value);
}

QList<double> ReferenceData::GetUnscaledValues() const
{
    return m_values;
}

QList<double> ReferenceData::GetScaledValues() const
{
    return ConvertedValues(m_values, [this](double value) { return m_scale.getScaled(value); });
}

void ReferenceData::SetUnscaledValues(const QList<double>& values)
{
    m_values = values;
}

void ReferenceData::SetUnscaledValues(const std::vector<double>& values)
{
    m_values = QList<double>(values.begin(), values.end());
}

void ReferenceData::SetScaledValues(const QList<double>& values)
{
    m_values = ConvertedValues(values, [this](double value) { return m_scale.getUnscaled(value); });
}

void ReferenceData::SetScaledValues(const std::vector<double>& values)
{
    m_values = ConvertedValues(values, [this](double value) { return m_scale.getUnscaled(value); });
}

void ReferenceData::AppendUnscaledValue(double value)
{
    m_values.append(value);
}

void ReferenceData::AppendScaledValue(double value)
{
    // With factor 2 and offset 10, a scaled 30 is stored as (30 - 10) / 2 = 10.
    m_values.append((value - m_scale.getOffset()) / m_scale.getFactor());
}

bool ReferenceData::ContainsUnscaledValue(double value) const
{
    // NaN equals nothing, so it is never found, even when stored.
    return std::find(m_values.begin(), m_values.end(), value) != m_values.end();
}

bool ReferenceData::ContainsScaledValue(double value) const
{
    // The conversion can round, so a scaled value computed another way may miss its entry by the
    // last bit.
    return ContainsUnscaledValue(m_scale.getUnscaled(value));
}

std::size_t ReferenceData::GetIndexOfUnscaledValue(double value) const
{
    // Among equal values the first one's index is returned.
    const auto found = std::find(m_values.begin(), m_values.end(), value);
    RTE_VERIFY(found != m_values.end(), QStringLiteral("The value does not exist in the reference data."));
    return std::size_t(found - m_values.begin());
}

std::size_t ReferenceData::GetIndexOfScaledValue(double value) const
{
    return GetIndexOfUnscaledValue(m_scale.getUnscaled(value));
}

double ReferenceData::GetUniqueUnscaledValue(double value) const
{
    // Steps to the next representable double until one is free: if 1.0 and its successor are both
    // stored, the one after that is returned. The result is not inserted.
    while (ContainsUnscaledValue(value)) {
        const double next = std::nextafter(value, std::numeric_limits<double>::max());
        // At the largest finite double nextafter returns its argument, and without this check the
        // loop would never end.
        RTE_VERIFY(next != value, QStringLiteral("Can't create unique value"));
        value = next;
    }
    return value;
}

} // namespace DataObjects
