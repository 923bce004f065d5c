#pragma once

#include <QString>

// Type identifiers of the two range units by which a set's index maps to a value.
namespace SetApi::RangeUnitsIds {

const QString Time = QStringLiteral("RangeUnitsTime");
const QString Phase = QStringLiteral("RangeUnitsPhase");

} // namespace SetApi::RangeUnitsIds
