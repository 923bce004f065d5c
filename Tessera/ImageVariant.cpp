/*
 * Defines the virtual destructor that lets an image be deleted through ImageVariant.
 */
#include "Tessera/ImageVariant.h"

namespace DataObjects {

ImageVariant::~ImageVariant() = default;

} // namespace DataObjects
