#pragma once

#include "Keel/Size2T.h"
#include "Stratum/DataType.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Mv {
class LinearScale;
}

namespace BufferApi {
class I_Buffer;
class I_Frame;
class I_FrameImage;
class I_PlaneBase;
} // namespace BufferApi

namespace DataObjects {

class Attributes;
class ImageDataVariant;
class ImageVariant;
class ScalarFields;
template <class T>
class Image;
template <class T>
class ImageData;

// Copies of images and pixel blocks into buffer frames; the source is only read. New
// frames are the caller's (delete them or hand them to a buffer). A copy into an existing
// frame checks everything before it writes anything, so a refused copy leaves the frame
// as it was. The same names taking an rvalue move the memory instead (ImageMoveToBuffer.h).

// The block into plane z of "PIXEL"; plane, size and element type must match.
template <class T>
void CopyImageDataToFrameT(const ImageData<T>& data, BufferApi::I_FrameImage& frame, unsigned int z);
// The block into plane z of the typed scalar of the name, which is made with T's element
// type when missing; one of another type is replaced on a one-plane frame and refused on a
// frame of several planes, whose other planes would lose their values.
template <class T>
void CopyImageDataToTypedScalarT(const ImageData<T>& data, BufferApi::I_Frame& frame, const std::string& name,
                                 unsigned int z);
// Pixels into plane z, the mask into plane z of "MASK" when the frame has one, the four
// scales, the attributes (the frame keeps exactly the image's) and the scalar fields into
// plane z of the typed scalars. An image that views that very plane writes only its scales.
template <class T>
void CopyImageToFrameT(const Image<T>& image, BufferApi::I_FrameImage& frame, unsigned int z);
// The pixels as in CopyImageDataToTypedScalarT, and the intensity scale as the typed scalar's scale.
template <class T>
void CopyImageToTypedScalarT(const Image<T>& image, BufferApi::I_Frame& frame, const std::string& name,
                             unsigned int z);
// A one-plane frame with the block's pixels and the plain scales of a new frame.
template <class T>
BufferApi::I_FrameImage* CreateFrameFromImageDataT(const ImageData<T>& data);
// A one-plane frame with the image's pixels, scales, attributes, scalar fields and, with
// withMask, its mask.
template <class T>
BufferApi::I_FrameImage* CreateFrameFromImageT(const Image<T>& image, bool withMask);
// A new buffer whose only frame is made as above; it has no buffer attributes.
template <class T>
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageDataT(const ImageData<T>& data);
template <class T>
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageT(const Image<T>& image, bool withMask);

// The same for any of the six pixel types; any other raises RTE::Exception.
void CopyImageDataToTypedScalar(const ImageDataVariant& data, BufferApi::I_Frame& frame, const std::string& name,
                                unsigned int z);
void CopyImageToFrame(const ImageVariant& image, BufferApi::I_FrameImage& frame, unsigned int z);
void CopyImageToTypedScalar(const ImageVariant& image, BufferApi::I_Frame& frame, const std::string& name,
                            unsigned int z);
BufferApi::I_FrameImage* CreateFrameFromImage(const ImageVariant& image, bool withMask);
BufferApi::I_FrameImage* CreateFrameFromImageData(const ImageDataVariant& data);
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImage(const ImageVariant& image, bool withMask);
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageData(const ImageDataVariant& data);

// The element type of the pixel type; DT_UNKNOWN for anything but the six pixel types.
BufferApi::E_DataType GetImageDataType(const ImageDataVariant& data);
BufferApi::E_DataType GetImageDataType(const ImageVariant& image);

namespace Private {

// Whether the size is the frame's width and height.
bool HasFrameSize(const Math::Size2T<unsigned int>& size, const BufferApi::I_Frame& frame);
// The frame's X, Y, Z and intensity scales.
void SetFrameScales(BufferApi::I_Frame& frame, const Mv::LinearScale& x, const Mv::LinearScale& y,
                    const Mv::LinearScale& z, const Mv::LinearScale& i);
// One contiguous run of bytes into the plane's elements.
void CopyIntoPlane(BufferApi::I_PlaneBase& plane, const void* source, std::uint64_t bytes);
// A new image frame of the element type, size and planes; "Invalid data type for image
// frame." when the frame factory makes none.
std::unique_ptr<BufferApi::I_FrameImage> CreateImageFrameOrFail(BufferApi::E_DataType type, unsigned int width,
                                                                unsigned int height, unsigned int planes);
// A new buffer whose only frame is the one given.
std::unique_ptr<BufferApi::I_Buffer> CreateBufferHolding(std::unique_ptr<BufferApi::I_FrameImage> frame);
// Appends the frame; it stays the caller's when appending fails.
void AppendFrame(BufferApi::I_Buffer& buffer, std::unique_ptr<BufferApi::I_FrameImage> frame);
// The frame's attributes become exactly those given.
void ReplaceFrameAttributes(BufferApi::I_Frame& frame, const Attributes& attributes);
// Refuses what copying the fields into plane z of the frame's typed scalars cannot do
// without loss: fields of another size than the frame, and on a frame of several planes a
// typed scalar that the fields lack or hold with another element type.
void VerifyScalarFieldsCopy(const BufferApi::I_Frame& frame, const ScalarFields& fields);
// Plane z of the frame's typed scalars becomes a copy of the fields (after the check above).
void CopyScalarFieldsToFrame(BufferApi::I_Frame& frame, unsigned int z, const ScalarFields& fields);

} // namespace Private

} // namespace DataObjects
