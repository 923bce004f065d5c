#pragma once

#include <QString>

namespace SetApi {

class I_Set;

// The feature flag that lets one element hold frames of different sizes.
const QString DifferentFrameSizesFlag = QStringLiteral("SetApiSupportsDifferentFrameSizes");

// The element whose first frame's "AcqTimeSeries" (or "AcqPhase") lies nearest to the value,
// found by halving, the values taken as rising with the index; a tie goes to the later element.
// A set without the attribute raises RTE::VerificationFailed "Set does not have <name> attribute".
unsigned int getIndexForAcqTimeSeriesValue(const I_Set& set, double value);
unsigned int getIndexForAcqPhaseValue(const I_Set& set, double value);

// The flag in memory only; the flag file stays as it is.
void enableDifferentFrameSizeSupport(bool on);
bool supportsDifferentFrameSize();

} // namespace SetApi
