/*
 * Finds the element of a set whose first frame carries the attribute value nearest to a given one,
 * and switches the flag for frames of different sizes. Both index lookups share one binary search,
 * which reads just the elements it probes through ValueAt. A probed element without the attribute
 * ends the search with RTE::VerificationFailed; the others go unchecked.
 */
#include "Cohort/SetTools.h"

#include "Cohort/I_Set.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/FeatureFlags.h"
#include "Keel/StringHelpers.h"

#include <cmath>
#include <string>

namespace SetApi {

namespace {

[[noreturn]] void ThrowMissing(const std::string& name)
{
    RTE_THROW(RTE::VerificationFailed,
              QStringLiteral("Set does not have %1 attribute").arg(QString::fromStdString(name)));
}

// The attribute of the element's first frame as a number; an element without it is refused
// like a set without it, rather than read past its frames.
double ValueAt(const I_Set& set, unsigned int index, const std::string& name)
{
    const DataObjects::GlobalAndFrameAttributes attributes = set.GetAttributes(index);
    if (attributes.frames.empty() || !attributes.frames.front().contains(name))
        ThrowMissing(name);
    return RTE::toDouble(attributes.frames.front().attributeValue(name).value<QString>());
}

unsigned int indexForAttributeValue(const I_Set& set, const std::string& name, double x)
{
    if (set.isEmpty())
        ThrowMissing(name);
    const unsigned int size = set.getSize();
    // Read for its check alone: the halving may never probe element 0.
    ValueAt(set, 0, name);
    unsigned int lo = 0;
    unsigned int count = size;
    // Elements below lo are smaller than x, those from lo + count on are larger. For 10, 20, 30,
    // 40 and x = 26 the probes are 30 and 20, which leaves lo = 2; 30 is 4 away and 20 is 6, so
    // the result is 2.
    while (count > 0) {
        const unsigned int half = count / 2;
        const unsigned int mid = lo + half;
        const double v = ValueAt(set, mid, name);
        if (v == x)
            return mid;
        if (x > v) {
            lo = mid + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (lo == size)
        return lo - 1;
    if (lo == 0)
        return 0;
    const double before = std::abs(ValueAt(set, lo - 1, name) - x);
    const double after = std::abs(ValueAt(set, lo, name) - x);
    return after > before ? lo - 1 : lo;
}

} // namespace

unsigned int getIndexForAcqTimeSeriesValue(const I_Set& set, double value)
{
    return indexForAttributeValue(set, Attr::acqTimeSeries, value);
}

unsigned int getIndexForAcqPhaseValue(const I_Set& set, double value)
{
    return indexForAttributeValue(set, Attr::acqPhase, value);
}

void enableDifferentFrameSizeSupport(bool on)
{
    Service::FeatureFlags::instance().setFlag(DifferentFrameSizesFlag, on, false);
}

bool supportsDifferentFrameSize()
{
    return Service::FeatureFlags::instance().isValid(DifferentFrameSizesFlag);
}

} // namespace SetApi
