/*
 * Brings acquisition times into list form in two independent steps, either of which makes the
 * result true. A scalar under the current name is wrapped into a list of one; then a non-empty
 * text under the older name is converted, unless a current entry exists, and removed.
 */
#include "Cohort/ConvertAcqTimeAttribute.h"

#include "Keel/AttributeNames.h"
#include "Tessera/AcquisitionTimes.h"
#include "Tessera/Attributes.h"

#include <string>
#include <vector>

namespace SetApi {

bool ConvertAcqTimeAttribute(DataObjects::Attributes& attributes)
{
    const std::string& current = Attr::acqTime;
    const std::string& older = Attr::acqTimeDeprecated;
    bool changed = false;
    if (attributes.contains(current) && attributes.attributeValue(current).IsScalar()) {
        const double time = attributes.attributeValue(current).value<double>();
        attributes.remove(current);
        attributes.setAttributeValue(current, std::vector<double>{time});
        changed = true;
    }
    const QString olderText =
        attributes.contains(older) ? attributes.attributeValue(older).value<QString>() : QString();
    // An older entry with empty text counts as absent and is left in place.
    if (olderText.isEmpty())
        return changed;
    // An entry under the current name wins, and the older one is then dropped without being
    // converted.
    if (!attributes.contains(current))
        DataObjects::SetMultiAcqTimes(attributes, DataObjects::GetMultiAcqTimes(attributes));
    attributes.remove(older);
    return true;
}

} // namespace SetApi
