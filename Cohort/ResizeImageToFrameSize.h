#pragma once

#include "Keel/Size2T.h"

#include <memory>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {
template <class T>
class Image;
class ImageBufferVariant;
class ImageVariant;
} // namespace DataObjects

namespace SetApi {

// A new image of the frame size: the source cut where it is larger, padded with invalid zeros
// where it is smaller, with its scales and attributes; "RealFrameSize" tells how much of the new
// frame is real data. The source stays as it is. Instantiated for unsigned char, unsigned short,
// int, unsigned int, float and double.
template <class T>
std::unique_ptr<DataObjects::Image<T>> ResizeImageToFrameSize(const DataObjects::Image<T>& image,
                                                              const Math::Size2T<unsigned int>& frameSize);
// The same for an image of any of those pixel types; others raise "Unsupported image type".
std::unique_ptr<DataObjects::ImageVariant> ResizeImageVariantToFrameSize(const DataObjects::ImageVariant& image,
                                                                         const Math::Size2T<unsigned int>& frameSize);

// An independent copy of plane z of the frame; the buffer is freed before the call returns.
std::unique_ptr<DataObjects::ImageVariant> ExtractPlaneFromBuffer(std::unique_ptr<BufferApi::I_Buffer> buffer,
                                                                  unsigned int frame, unsigned int plane);
// An independent copy of plane z of the frame; the plane index is checked, the frame index is not.
std::unique_ptr<DataObjects::ImageVariant> ExtractPlaneFromImageBufferVariant(
    const DataObjects::ImageBufferVariant& buffer, unsigned int frame, unsigned int plane);

} // namespace SetApi
