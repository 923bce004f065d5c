#pragma once

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

template <class T>
class ImageBuffer;
class ImageBufferVariant;

// Every frame as float: RGB planes become the mean of their three 8-bit channels, with the
// frame's mask and scalar fields of that plane; other planes their values converted. The
// frames' scales and attributes and the buffer's global attributes go along.
ImageBuffer<float> ConvertToFloat(const BufferApi::I_Buffer& buffer);
// Every Bayer-pattern plane replaced by the intensity of its demosaiced colour image, every
// other plane converted to float; the frames lose "RGBFrame".
ImageBuffer<float> BayerRGBBufferToImageBuffer(const ImageBufferVariant& buffer);

} // namespace DataObjects
