/*
 * Gives the abstract field interface its one out-of-line definition, the virtual destructor.
 */
#include "Tessera/ScalarFieldVariant.h"

namespace DataObjects {

ScalarFieldVariant::~ScalarFieldVariant() = default;

} // namespace DataObjects
