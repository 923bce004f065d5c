/*
 * Turns an image frame of a buffer into a volume, one z-plane at a time. Calls that start from a
 * buffer look up the frame and go on to the frame calls; those without a pixel type read the
 * frame's own type and go on to the typed ones, which build an Image<T> per plane and let the
 * ImageVolume constructor check and join them. An rvalue frame has all its planes checked before
 * the first is taken; const and writable frames share the other path.
 */
#include "Tessera/ImageVolumeFromFrame.h"

#include "Tessera/ImageFromBuffer.h"
#include "Tessera/PixelTypeDispatch.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <utility>

namespace DataObjects {

namespace {

// Yields a writable frame even from a const buffer, which lets all buffer overloads share this
// lookup. With 2 frames, index 1 is the last accepted; a frame that is not an image is refused
// too.
BufferApi::I_FrameImage& ImageFrameAt(const BufferApi::I_Buffer& buffer, unsigned int frameIndex)
{
    RTE_VERIFY(frameIndex < buffer.GetNumberOfFrames(), QStringLiteral("Frame index out of bounds"));
    auto* frame = dynamic_cast<BufferApi::I_FrameImage*>(buffer.GetFrame(frameIndex));
    RTE_VERIFY(frame, QStringLiteral("Frame type of buffer is not image"));
    return *frame;
}

// The visitor gets a tag whose nested type is the pixel type. It is compiled for several types but
// has to return the same one for each, which is why the callers' lambdas spell out the base
// pointer.
template <class Visitor>
auto ForPixelType(const BufferApi::I_FrameImage& frame, Visitor&& visit)
{
    return Private::DispatchElementType(frame.GetDataType(), QStringLiteral("RGB image volume is not supported."),
                                        QStringLiteral("Image volume has unsupported data type"),
                                        std::forward<Visitor>(visit));
}

} // namespace

template <class T>
ImageVolume<T> GetImageVolumeT(BufferApi::I_Buffer&& buffer, unsigned int frameIndex, bool)
{
    return GetImageVolumeT<T>(std::move(ImageFrameAt(buffer, frameIndex)), false);
}

template <class T>
ImageVolume<T> GetImageVolumeT(BufferApi::I_FrameImage&& frame, bool)
{
    // All planes are checked up front: if plane 5 of 8 were refused in the loop, planes 0 to 4
    // would already have been taken from the frame.
    Private::VerifyImageFrameMovable<T>(frame);
    const unsigned int depth = frame.GetSizeZ();
    typename ImageVolume<T>::Planes planes;
    planes.reserve(depth);
    // std::move is only a cast, so the same frame can be passed again for each z.
    for (unsigned int z = 0; z < depth; ++z)
        planes.push_back(std::make_shared<Image<T>>(GetImageT<T>(std::move(frame), z, false)));
    return ImageVolume<T>(planes);
}

template <class T>
ImageVolume<T> GetImageVolumeT(BufferApi::I_Buffer& buffer, unsigned int frameIndex, bool requireMask)
{
    return GetImageVolumeT<T>(ImageFrameAt(buffer, frameIndex), requireMask);
}

template <class T>
ImageVolume<T> GetImageVolumeT(BufferApi::I_FrameImage& frame, bool requireMask)
{
    // Asked once for the whole frame, before any plane is built.
    RTE_VERIFY(!requireMask || frame.HasMask(), QStringLiteral("Frame requires a mask, but has no mask."));
    const unsigned int depth = frame.GetSizeZ();
    typename ImageVolume<T>::Planes planes;
    planes.reserve(depth);
    for (unsigned int z = 0; z < depth; ++z)
        planes.push_back(std::make_shared<Image<T>>(GetImageT<T>(frame, z, requireMask)));
    // A frame of depth 0 gives an empty list, which this constructor refuses. It also puts plane
    // 0's attributes and scales into all planes.
    return ImageVolume<T>(planes);
}

template <class T>
ImageVolume<T> GetImageVolumeT(const BufferApi::I_Buffer& buffer, unsigned int frameIndex)
{
    return GetImageVolumeT<T>(ImageFrameAt(buffer, frameIndex), false);
}

template <class T>
ImageVolume<T> GetImageVolumeT(const BufferApi::I_FrameImage& frame)
{
    // The cast selects the overload for writable frames, with no mask demanded.
    return GetImageVolumeT<T>(const_cast<BufferApi::I_FrameImage&>(frame), false);
}

std::unique_ptr<ImageVolumeVariant> GetImageVolume(BufferApi::I_Buffer&& buffer, unsigned int frameIndex, bool)
{
    return GetImageVolume(std::move(ImageFrameAt(buffer, frameIndex)), false);
}

std::unique_ptr<ImageVolumeVariant> GetImageVolume(BufferApi::I_FrameImage&& frame, bool)
{
    return ForPixelType(frame, [&](auto tag) -> std::unique_ptr<ImageVolumeVariant> {
        using T = typename decltype(tag)::type;
        return std::make_unique<ImageVolume<T>>(GetImageVolumeT<T>(std::move(frame), false));
    });
}

std::unique_ptr<ImageVolumeVariant> GetImageVolume(BufferApi::I_Buffer& buffer, unsigned int frameIndex,
                                                   bool requireMask)
{
    return GetImageVolume(ImageFrameAt(buffer, frameIndex), requireMask);
}

std::unique_ptr<ImageVolumeVariant> GetImageVolume(BufferApi::I_FrameImage& frame, bool requireMask)
{
    return ForPixelType(frame, [&](auto tag) -> std::unique_ptr<ImageVolumeVariant> {
        using T = typename decltype(tag)::type;
        return std::make_unique<ImageVolume<T>>(GetImageVolumeT<T>(frame, requireMask));
    });
}

std::unique_ptr<const ImageVolumeVariant> GetImageVolume(const BufferApi::I_Buffer& buffer, unsigned int frameIndex)
{
    return GetImageVolume(ImageFrameAt(buffer, frameIndex), false);
}

std::unique_ptr<const ImageVolumeVariant> GetImageVolume(const BufferApi::I_FrameImage& frame)
{
    return GetImageVolume(const_cast<BufferApi::I_FrameImage&>(frame), false);
}

namespace Private {

// Goes through the planes in order and only reads the frame, so it can run ahead of the move.
template <class T>
void VerifyImageFrameMovable(const BufferApi::I_FrameImage& frame)
{
    const unsigned int depth = frame.GetSizeZ();
    for (unsigned int z = 0; z < depth; ++z)
        VerifyImagePlaneMovable<T>(frame, z);
}

} // namespace Private

// The templates are defined here and not in a header, so callers can link only against the types
// listed below.
#define BRINDLE_IMAGE_VOLUME_FROM_FRAME(T)                                                                        \
    template ImageVolume<T> GetImageVolumeT<T>(BufferApi::I_Buffer&&, unsigned int, bool);                        \
    template ImageVolume<T> GetImageVolumeT<T>(BufferApi::I_FrameImage&&, bool);                                  \
    template ImageVolume<T> GetImageVolumeT<T>(BufferApi::I_Buffer&, unsigned int, bool);                         \
    template ImageVolume<T> GetImageVolumeT<T>(BufferApi::I_FrameImage&, bool);                                   \
    template ImageVolume<T> GetImageVolumeT<T>(const BufferApi::I_Buffer&, unsigned int);                         \
    template ImageVolume<T> GetImageVolumeT<T>(const BufferApi::I_FrameImage&);                                   \
    template void Private::VerifyImageFrameMovable<T>(const BufferApi::I_FrameImage&);

BRINDLE_IMAGE_VOLUME_FROM_FRAME(unsigned char)
BRINDLE_IMAGE_VOLUME_FROM_FRAME(unsigned short)
BRINDLE_IMAGE_VOLUME_FROM_FRAME(int)
BRINDLE_IMAGE_VOLUME_FROM_FRAME(unsigned int)
BRINDLE_IMAGE_VOLUME_FROM_FRAME(float)
BRINDLE_IMAGE_VOLUME_FROM_FRAME(double)

#undef BRINDLE_IMAGE_VOLUME_FROM_FRAME

} // namespace DataObjects
