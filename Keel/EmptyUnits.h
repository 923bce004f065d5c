#pragma once

#include "Keel/Units.h"

namespace RTE {

// The set of a value without units: base "None", shown as "Off".
class EmptyUnits : public Units
{
public:
    static const QString TypeIdentifier;

    EmptyUnits();

    // A fresh empty set, whatever was added to this one.
    std::unique_ptr<Units> Clone() const override;
    QString GetTypeIdentifier() const override { return TypeIdentifier; }
};

} // namespace RTE
