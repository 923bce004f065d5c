/*
 * Defines the virtual destructor of the image data base out of line.
 */
#include "Tessera/ImageDataVariant.h"

namespace DataObjects {

ImageDataVariant::~ImageDataVariant() = default;

} // namespace DataObjects
