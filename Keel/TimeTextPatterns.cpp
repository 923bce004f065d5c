/*
 * Compiles the expressions for duration texts; each is anchored at both ends, so trailing text
 * fails the two clock forms.
 */
#include "Keel/TimeTextPatterns.h"

namespace RTE::TimeTextPatterns {

const QString placeholder = QStringLiteral("- - - -");
const QRegularExpression hours(QStringLiteral(R"(^([-+]?)(\d*):([0-5]?\d):([0-5]?[0-9])(\.\d*)?(\s*h)?$)"));
const QRegularExpression minutes(QStringLiteral(R"(^([-+]?)(\d*):([0-5]?[0-9])(\.\d*)?(\s*min)?$)"));
const QRegularExpression numberAndUnit(QStringLiteral(R"(^([-+]?)(\d*)(\.\d*)?\s*(.*)$)"));

} // namespace RTE::TimeTextPatterns
