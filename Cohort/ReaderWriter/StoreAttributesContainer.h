#pragma once

#include "Keel/I_AttributesSink.h"

namespace DataObjects {
class AttributesContainer;
}

namespace SetApi::Private {

// Hands the attributes of the container to the sink in name order, without the provenance
// attributes, "_NoRixVersion" and the names of the system attributes (which an attribute writer
// adds by itself). Throws RTE::Exception for a value of a kind the sink has no call for.
void storeAttributesContainerIntoAttributeSink(const DataObjects::AttributesContainer& attributes,
                                               RTE::I_AttributesSink& sink);

} // namespace SetApi::Private
