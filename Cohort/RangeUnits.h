#pragma once

#include "Keel/Units.h"

#include <QString>

#include <memory>

namespace SetApi {

// The units of a set's range axis (acquisition time or crank angle), told apart by their type
// identifier.
class RangeUnits : public RTE::Units
{
public:
    // The base unit gets sort order 0; the default unit id starts empty.
    RangeUnits(const QString& typeIdentifier, const QString& description, const QString& baseUnitId,
               const QString& baseUnitLabel);
    RangeUnits(const RangeUnits& other);
    RangeUnits(RangeUnits&& other) noexcept;
    RangeUnits& operator=(const RangeUnits& other);
    RangeUnits& operator=(RangeUnits&& other) noexcept;
    ~RangeUnits() override;

    // Type identifier, description, base unit and target units; the default unit id is not copied.
    std::unique_ptr<RTE::Units> Clone() const override;
    QString GetTypeIdentifier() const override;

    QString getDescription() const;
    QString getDefaultUnitId() const;
    void setDefaultUnitId(const QString& id);

    // Only the type identifiers are compared.
    bool operator==(const RangeUnits& other) const;
    bool operator!=(const RangeUnits& other) const;

private:
    QString m_typeIdentifier;
    QString m_description;
    QString m_defaultUnitId;
};

} // namespace SetApi
