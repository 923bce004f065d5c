/*
 * Hands the merge to the target's own merge function, passing the overwrite choice through
 * unchanged.
 */
#include "Cohort/MergeAttributes.h"

#include "Tessera/Attributes.h"

namespace SetApi::Private {

void mergeAttributes(DataObjects::Attributes& target, const DataObjects::Attributes& source, bool overwrite)
{
    target.merge(source, overwrite);
}

} // namespace SetApi::Private
