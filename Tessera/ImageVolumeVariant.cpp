/*
 * Anchors the volume interface's virtual destructor and compares volume sizes dimension by
 * dimension.
 */
#include "Tessera/ImageVolumeVariant.h"

namespace DataObjects {

ImageVolumeVariant::~ImageVolumeVariant() = default;

bool SameSize(const Math::Size3T<unsigned int>& a, const Math::Size3T<unsigned int>& b)
{
    return a.width == b.width && a.height == b.height && a.depth == b.depth;
}

} // namespace DataObjects
