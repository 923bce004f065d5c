#include "Cohort/RangeUnits.h"

#include <utility>

namespace SetApi {

RangeUnits::RangeUnits(const QString& typeIdentifier, const QString& description, const QString& baseUnitId,
                       const QString& baseUnitLabel)
    : m_typeIdentifier(typeIdentifier), m_description(description)
{
    SetBaseUnitId(baseUnitId, baseUnitLabel, 0.0);
}

RangeUnits::RangeUnits(const RangeUnits& other) = default;

RangeUnits::RangeUnits(RangeUnits&& other) noexcept
    : RTE::Units(other), m_typeIdentifier(std::move(other.m_typeIdentifier)),
      m_description(std::move(other.m_description)), m_defaultUnitId(std::move(other.m_defaultUnitId))
{
}

RangeUnits& RangeUnits::operator=(const RangeUnits& other) = default;

RangeUnits& RangeUnits::operator=(RangeUnits&& other) noexcept
{
    RTE::Units::operator=(other);
    m_typeIdentifier = std::move(other.m_typeIdentifier);
    m_description = std::move(other.m_description);
    m_defaultUnitId = std::move(other.m_defaultUnitId);
    return *this;
}

RangeUnits::~RangeUnits() = default;

std::unique_ptr<RTE::Units> RangeUnits::Clone() const
{
    auto clone = std::make_unique<RangeUnits>(m_typeIdentifier, m_description, GetBaseUnit().id, GetBaseUnit().label);
    for (const RTE::Unit& unit : GetTargetUnits(true))
        clone->AppendTargetUnit(unit);
    return clone;
}

QString RangeUnits::GetTypeIdentifier() const
{
    return m_typeIdentifier;
}

QString RangeUnits::getDescription() const
{
    return m_description;
}

QString RangeUnits::getDefaultUnitId() const
{
    return m_defaultUnitId;
}

void RangeUnits::setDefaultUnitId(const QString& id)
{
    m_defaultUnitId = id;
}

bool RangeUnits::operator==(const RangeUnits& other) const
{
    return m_typeIdentifier == other.m_typeIdentifier;
}

bool RangeUnits::operator!=(const RangeUnits& other) const
{
    return !(*this == other);
}

} // namespace SetApi
