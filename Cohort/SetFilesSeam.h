#pragma once

// What the set factory asks of the set-file services that the library does not hold yet:
// the multi-set tools. Each answer is that of a library in which no set is seen as a multi-set
// or a sub-set. The services take the place of these stand-ins, call for call, when they are
// built.

#include "Cohort/I_Set.h"
#include "Cohort/SetIndex.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace SetApi {

namespace Seam {

// The paths of the sub-sets when the set is a multi-set.
inline std::vector<QString> subSetPaths(const std::shared_ptr<I_Set>&)
{
    return {};
}

// Whether the set is a sub-set of a multi-set.
inline bool isSetPartOfAnyMultiSet(const std::shared_ptr<I_Set>&)
{
    return false;
}

// The multi-set that holds the sub-set, as a set, and the element's index in it; empty when
// the multi-set is not also a set.
struct MultiSetElement
{
    std::shared_ptr<I_Set> multiSet;
    SetIndex index;
};
inline std::optional<MultiSetElement> multiSetElementOfSubSet(const std::shared_ptr<I_Set>&, unsigned int)
{
    return std::nullopt;
}

// The index in the set's source set of an element of the set.
inline SetIndex sourceSetIndex(const std::shared_ptr<I_Set>& set, const SetIndex& index)
{
    return SetIndex(set->getSourceIndex(index.setIndex), 0);
}

// The sub-set at that position when the set is a multi-set, else the set itself.
inline std::shared_ptr<I_Set> subSetOfMultiSet(const std::shared_ptr<I_Set>& set, unsigned long long)
{
    return set;
}

} // namespace Seam

} // namespace SetApi
