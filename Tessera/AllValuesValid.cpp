/*
 * Looks for a zero byte in the masks behind the given object: the image overloads pass their mask
 * on to the Mask overload, and a volume is checked plane by plane.
 */
#include "Tessera/AllValuesValid.h"

#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/Mask.h"
#include "Tessera/RGBImage.h"

#include <algorithm>

namespace DataObjects {

bool AllValuesValid(const Mask& mask)
{
    // Any nonzero byte is valid: a mask viewing a buffer plane may hold 255.
    const auto* bytes = reinterpret_cast<const unsigned char*>(mask.GetRawPointer());
    // find returns the end when no byte is zero, which also holds for an empty range.
    return std::find(bytes, bytes + mask.GetRawSize(), static_cast<unsigned char>(0)) == bytes + mask.GetRawSize();
}

bool AllValuesValid(const ImageVariant& image)
{
    return AllValuesValid(image.GetMask());
}

bool AllValuesValid(const ImageVolumeVariant& volume)
{
    for (unsigned int z = 0; z < volume.GetDepth(); ++z) {
        if (!AllValuesValid(volume.getPlane(z)))
            return false;
    }
    return true;
}

bool AllValuesValid(const RGBImage& image)
{
    return AllValuesValid(image.GetMask());
}

} // namespace DataObjects
