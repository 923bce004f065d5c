#pragma once

#include "Tessera/ImageData.h"

#include <memory>
#include <string>

namespace BufferApi {
class I_Buffer;
class I_Frame;
class I_FrameImage;
class I_PlaneBase;
} // namespace BufferApi

namespace DataObjects {

// Pixel blocks of buffer planes. Passed by non-const reference, the buffer, frame or
// plane is viewed: the block reads and writes the plane's memory, which must outlive it.
// Passed by rvalue reference, the plane hands its memory over to the block (a plane
// sharing one block with others hands over a copy) and holds none afterwards; the
// buffer keeps its structure. Const forms view. A refused call leaves the plane as it was.
// T is one of unsigned char, unsigned short, int, unsigned int, float and double.

// Plane z of "PIXEL" of the image frame at the frame index.
template <class T>
ImageData<T> GetImageDataT(BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z);
template <class T>
ImageData<T> GetImageDataT(BufferApi::I_Buffer&& buffer, unsigned int frameIndex, unsigned int z);
// Plane z of "PIXEL".
template <class T>
ImageData<T> GetImageDataT(BufferApi::I_FrameImage& frame, unsigned int z);
template <class T>
ImageData<T> GetImageDataT(BufferApi::I_FrameImage&& frame, unsigned int z);
template <class T>
ImageData<T> GetImageDataT(BufferApi::I_PlaneBase& plane);
template <class T>
ImageData<T> GetImageDataT(BufferApi::I_PlaneBase&& plane);
// Plane z of the typed scalar of the name.
template <class T>
ImageData<T> GetImageDataFromTypedScalarT(BufferApi::I_Frame& frame, const std::string& name, unsigned int z);
template <class T>
ImageData<T> GetImageDataFromTypedScalarT(BufferApi::I_Frame&& frame, const std::string& name, unsigned int z);

// Plane z of "PIXEL" as image data of the frame's pixel type.
std::unique_ptr<const ImageDataVariant> GetImageData(const BufferApi::I_Buffer& buffer, unsigned int frameIndex,
                                                     unsigned int z);
std::unique_ptr<ImageDataVariant> GetImageData(BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z);
std::unique_ptr<ImageDataVariant> GetImageData(BufferApi::I_Buffer&& buffer, unsigned int frameIndex,
                                               unsigned int z);
std::unique_ptr<const ImageDataVariant> GetImageData(const BufferApi::I_FrameImage& frame, unsigned int z);
std::unique_ptr<ImageDataVariant> GetImageData(BufferApi::I_FrameImage& frame, unsigned int z);
std::unique_ptr<ImageDataVariant> GetImageData(BufferApi::I_FrameImage&& frame, unsigned int z);

namespace Private {

// The component name of the typed scalar of the name: "TS:" followed by the name as it is.
std::string GetTypedScalarName(const std::string& name);

} // namespace Private

} // namespace DataObjects
