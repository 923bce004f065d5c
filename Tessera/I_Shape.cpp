/*
 * Defines the virtual destructor that lets shapes be deleted through I_Shape pointers.
 */
#include "Tessera/I_Shape.h"

namespace DataObjects {

I_Shape::~I_Shape() = default;

} // namespace DataObjects
