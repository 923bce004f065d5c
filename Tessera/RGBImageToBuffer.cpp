/*
 * Converts a colour image into a single-channel one, either as a Bayer mosaic, which is delegated
 * to a temporary BayerTransformer, or as per-pixel intensity computed here.
 */
#include "Tessera/RGBImageToBuffer.h"

#include "Tessera/BayerTransformer.h"
#include "Tessera/Image.h"
#include "Tessera/RGBImage.h"

#include <algorithm>
#include <type_traits>

namespace DataObjects {

Image<unsigned short> createBayerPatternImageFromRGBImage(const RGBImage& image, int patternId)
{
    return BayerTransformer().createBayerPatternImage(image, patternId);
}

template <class T>
Image<T> createMonochromeImageFromRGBImage(const RGBImage& image)
{
    Image<T> result(image.GetSize(), true);
    result.SetAttributes(image.GetAttributes());
    result.GetMask() = image.GetMask();
    T* out = result.GetRawPointer();
    for (std::uint64_t i = 0; i < image.size(); ++i) {
        const float intensity = image[i].Intensity();
        // Converting a float beyond the range of unsigned char is undefined, so the value is
        // capped first: 300.7 gives 255 and 254.9 gives 254.
        if constexpr (std::is_same_v<T, unsigned char>)
            out[i] = static_cast<T>(std::min(intensity, 255.0f));
        else
            out[i] = static_cast<T>(intensity);
    }
    return result;
}

// The template body lives in this source, so a pixel type absent from this list fails to link.
template Image<unsigned char> createMonochromeImageFromRGBImage<unsigned char>(const RGBImage&);
template Image<unsigned short> createMonochromeImageFromRGBImage<unsigned short>(const RGBImage&);
template Image<int> createMonochromeImageFromRGBImage<int>(const RGBImage&);
template Image<unsigned int> createMonochromeImageFromRGBImage<unsigned int>(const RGBImage&);
template Image<float> createMonochromeImageFromRGBImage<float>(const RGBImage&);
template Image<double> createMonochromeImageFromRGBImage<double>(const RGBImage&);

} // namespace DataObjects
