#pragma once

#include "Tessera/ImageBuffer.h"

#include <memory>

namespace BufferApi {
class I_Buffer;
} // namespace BufferApi

namespace DataObjects {

class ImageBufferVariant;

// A buffer of image frames as an image buffer: frame i becomes frame volume i. By
// non-const reference a view (the buffer must outlive the image buffer; pixels, masks,
// scales and attributes are the buffer's own, and the global attributes are a view onto
// the buffer's; maskRequired refuses a frame without "MASK"). By rvalue reference a move:
// every frame is checked before any plane gives its memory up, the planes' memory then
// goes to the volumes, and the global attributes are copied; a mask is never required.
// By const reference the view without required masks. T is one of the six pixel types;
// every frame must hold pixels of T.
template <class T>
ImageBuffer<T> GetImageBufferT(BufferApi::I_Buffer& buffer, bool maskRequired);
template <class T>
ImageBuffer<T> GetImageBufferT(BufferApi::I_Buffer&& buffer, bool maskRequired);
template <class T>
const ImageBuffer<T> GetImageBufferT(const BufferApi::I_Buffer& buffer);

// The same for the pixel type of frame 0.
std::unique_ptr<ImageBufferVariant> GetImageBuffer(BufferApi::I_Buffer& buffer, bool maskRequired);
std::unique_ptr<ImageBufferVariant> GetImageBuffer(BufferApi::I_Buffer&& buffer, bool maskRequired);
std::unique_ptr<const ImageBufferVariant> GetImageBuffer(const BufferApi::I_Buffer& buffer);

// A new buffer with one image frame per frame volume (masks only with withMask) and the
// global attributes as buffer attributes. From an rvalue the frames take over the volumes'
// memory where the volumes own it; the image buffer keeps its frame count and attributes.
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageBuffer(const ImageBufferVariant& imageBuffer,
                                                                 bool withMask);
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageBuffer(ImageBufferVariant&& imageBuffer, bool withMask);

} // namespace DataObjects
