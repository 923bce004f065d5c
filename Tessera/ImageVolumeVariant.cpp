#include "Tessera/ImageVolumeVariant.h"

namespace DataObjects {

ImageVolumeVariant::~ImageVolumeVariant() = default;

} // namespace DataObjects
