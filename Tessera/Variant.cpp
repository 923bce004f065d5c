/*
 * Defines the root class's virtual destructor outside its header.
 */
#include "Tessera/Variant.h"

namespace DataObjects {

Variant::~Variant() = default;

} // namespace DataObjects
