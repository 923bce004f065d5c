#pragma once

#include "Tessera/RGBImageBuffer.h"

#include <memory>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

// Every frame of the buffer as a colour image (RGB frames and Bayer patterns, as
// createRGBImageFromBuffer reads them) with a copy of the global attributes. Refused for a
// buffer without frames and for any frame of more than one plane. The buffer is not changed.
RGBImageBuffer createRGBImageBufferFromBuffer(const BufferApi::I_Buffer& buffer);
std::unique_ptr<RGBImageBuffer> createRGBImageBufferUPtrFromBuffer(const BufferApi::I_Buffer& buffer);

} // namespace DataObjects
