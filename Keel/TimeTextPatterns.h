#pragma once

#include <QRegularExpression>
#include <QString>

// Shared by the readers and writers of duration texts; built once while the library loads.
namespace RTE::TimeTextPatterns {

// "- - - -", written for a duration that has no readable scale.
extern const QString placeholder;
// [sign]hours:minutes:seconds[.fraction][ h]
extern const QRegularExpression hours;
// [sign]minutes:seconds[.fraction][ min]
extern const QRegularExpression minutes;
// [sign]digits[.fraction][blanks]unit
extern const QRegularExpression numberAndUnit;

} // namespace RTE::TimeTextPatterns
