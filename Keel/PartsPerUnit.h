#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of ratios in parts per million and smaller.
class PartsPerUnit : public UnitSet<PartsPerUnit>
{
public:
    static const QString TypeIdentifier;
    static const QString PartsPerMillion;
    static const QString PartsPerBillion;
    static const QString PartsPerTrillion;
    static const QString PartsPerQuadrillion;

    PartsPerUnit();
};

} // namespace RTE
