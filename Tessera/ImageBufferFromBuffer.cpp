/*
 * Converts both ways between a buffer of image frames and a typed image buffer. The untyped entry
 * points find the pixel type at run time, from frame 0 or from the image buffer itself, and
 * DispatchPixelType then calls the typed code with that type as T. Lvalue sources are viewed or
 * copied, rvalue sources give their memory up. Both moving paths go over the frames twice, first
 * to check and then to move, so that a refused frame leaves the source whole.
 */
#include "Tessera/ImageBufferFromBuffer.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/ImageMoveToBuffer.h"
#include "Tessera/ImageToBuffer.h"
#include "Tessera/ImageVolumeFromFrame.h"
#include "Tessera/ImageVolumeToFrame.h"
#include "Tessera/PixelTypeDispatch.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <vector>

namespace DataObjects {

namespace {

enum class Access
{
    View,
    Move
};

// Frame i as an image frame; every frame is checked before the first is converted.
std::vector<BufferApi::I_FrameImage*> ImageFrames(const BufferApi::I_Buffer& buffer)
{
    // The pointers do not own the frames; they stay valid only as long as the buffer keeps its
    // frames. A buffer without frames gives an empty list.
    std::vector<BufferApi::I_FrameImage*> frames;
    frames.reserve(buffer.GetNumberOfFrames());
    for (unsigned int i = 0; i < buffer.GetNumberOfFrames(); ++i) {
        // The pointer cast gives null for a frame of another kind, and the check below turns that
        // into a refusal.
        frames.push_back(dynamic_cast<BufferApi::I_FrameImage*>(buffer.GetFrame(i)));
        RTE_VERIFY(frames.back(), QStringLiteral("Frame of buffer is not from type image!"));
    }
    return frames;
}

template <class T>
ImageBuffer<T> ViewImageBuffer(BufferApi::I_Buffer& buffer, bool maskRequired)
{
    std::vector<std::unique_ptr<ImageVolume<T>>> volumes;
    for (BufferApi::I_FrameImage* frame : ImageFrames(buffer))
        volumes.push_back(std::make_unique<ImageVolume<T>>(GetImageVolumeT<T>(*frame, maskRequired)));
    // The attributes object is built on the buffer and handed over as it is, so global attributes
    // changed through the image buffer reach the buffer. The moving overload of GetImageBufferT
    // makes a detached copy instead.
    return ImageBuffer<T>(std::move(volumes), std::make_unique<BufferAttributes>(buffer));
}

// Copying direction: the frames are read through a const reference, so imageBuffer keeps its
// pixels.
template <class T>
std::unique_ptr<BufferApi::I_Buffer> BufferFromImageBuffer(const ImageBuffer<T>& imageBuffer, bool withMask)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned int i = 0; i < imageBuffer.getFrameCount(); ++i)
        Private::AppendFrame(*buffer, std::unique_ptr<BufferApi::I_FrameImage>(
                                          CreateFrameFromImageVolume(imageBuffer.getFrame(i), withMask)));
    // The temporary BufferAttributes works directly on the new buffer, so what is merged into it
    // stays there when the temporary ends.
    BufferAttributes(*buffer).merge(imageBuffer.GetGlobalAttributes(), true);
    return buffer;
}

template <class T>
std::unique_ptr<BufferApi::I_Buffer> BufferFromImageBuffer(ImageBuffer<T>&& imageBuffer, bool withMask)
{
    // Checks every volume before one gives its memory up: a refusal at frame 2 leaves frames 0 and
    // 1 with their pixels.
    for (unsigned int i = 0; i < imageBuffer.getFrameCount(); ++i)
        Private::VerifyScalarFieldsOfVolume(imageBuffer.getFrame(i));
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    // A named rvalue reference is an lvalue, so each frame needs its own std::move to reach the
    // overload that takes memory over.
    for (unsigned int i = 0; i < imageBuffer.getFrameCount(); ++i)
        Private::AppendFrame(*buffer, std::unique_ptr<BufferApi::I_FrameImage>(CreateFrameFromImageVolume(
                                          std::move(imageBuffer.getFrame(i)), withMask)));
    BufferAttributes(*buffer).merge(imageBuffer.GetGlobalAttributes(), true);
    return buffer;
}

template <class Work>
decltype(auto) DispatchFrameZero(const BufferApi::I_Buffer& buffer, Work&& work)
{
    // Must come before GetFrame(0), which needs a frame to exist.
    RTE_VERIFY(buffer.GetNumberOfFrames() != 0, QStringLiteral("Given buffer has no frames"));
    // Frame 0 alone decides T. Frames of another pixel type are left to the typed conversion,
    // which requires T in every frame.
    const BufferApi::E_DataType type = buffer.GetFrame(0)->GetDataType();
    if (type == BufferApi::DT_RGB)
        RTE_THROW(RTE::Exception, QStringLiteral("RGB ImageBuffer is not supported."));
    return Private::DispatchPixelType(type, QStringLiteral("Image volume list has unsupported data type"),
                                      std::forward<Work>(work));
}

template <class Work>
decltype(auto) DispatchImageBuffer(const ImageBufferVariant& imageBuffer, Work&& work)
{
    // The type comes from the image buffer and not from a frame, so one without frames converts
    // too, and no frame is appended.
    return Private::DispatchPixelType(imageBuffer.GetDataType(), QStringLiteral("Unsupported image type"),
                                      std::forward<Work>(work));
}

} // namespace

template <class T>
ImageBuffer<T> GetImageBufferT(BufferApi::I_Buffer& buffer, bool maskRequired)
{
    return ViewImageBuffer<T>(buffer, maskRequired);
}

// The mask flag has no name because it is ignored: the volumes are made with false, whatever the
// caller passes.
template <class T>
ImageBuffer<T> GetImageBufferT(BufferApi::I_Buffer&& buffer, bool)
{
    const std::vector<BufferApi::I_FrameImage*> frames = ImageFrames(buffer);
    // A loop of its own, so that no frame has lost its memory when a later one is refused.
    for (const BufferApi::I_FrameImage* frame : frames)
        Private::VerifyImageFrameMovable<T>(*frame);
    std::vector<std::unique_ptr<ImageVolume<T>>> volumes;
    volumes.reserve(frames.size());
    for (BufferApi::I_FrameImage* frame : frames)
        volumes.push_back(std::make_unique<ImageVolume<T>>(GetImageVolumeT<T>(std::move(*frame), false)));
    // The container holds copies, so the result does not need the buffer's attributes to live on.
    return ImageBuffer<T>(std::move(volumes), AttributesContainer(BufferAttributes(buffer)));
}

template <class T>
const ImageBuffer<T> GetImageBufferT(const BufferApi::I_Buffer& buffer)
{
    // A view that writes nothing: the buffer is handed out only as const.
    return ViewImageBuffer<T>(const_cast<BufferApi::I_Buffer&>(buffer), false);
}

std::unique_ptr<ImageBufferVariant> GetImageBuffer(BufferApi::I_Buffer& buffer, bool maskRequired)
{
    // The lambda names its return type because each T makes a different ImageBuffer<T>; all of
    // them must come back as the same pointer to the base.
    return DispatchFrameZero(buffer, [&](auto type) -> std::unique_ptr<ImageBufferVariant> {
        using T = typename decltype(type)::type;
        return std::make_unique<ImageBuffer<T>>(GetImageBufferT<T>(buffer, maskRequired));
    });
}

std::unique_ptr<ImageBufferVariant> GetImageBuffer(BufferApi::I_Buffer&& buffer, bool maskRequired)
{
    return DispatchFrameZero(buffer, [&](auto type) -> std::unique_ptr<ImageBufferVariant> {
        using T = typename decltype(type)::type;
        // Without std::move the named parameter would select the viewing overload, and the result
        // would depend on a buffer that the caller is giving away. The dispatch before it takes
        // the buffer by const reference and moves nothing.
        return std::make_unique<ImageBuffer<T>>(GetImageBufferT<T>(std::move(buffer), maskRequired));
    });
}

std::unique_ptr<const ImageBufferVariant> GetImageBuffer(const BufferApi::I_Buffer& buffer)
{
    // The cast yields a non-const lvalue, which selects the viewing overload and not this function
    // again. The returned pointer then converts to one to const.
    return GetImageBuffer(const_cast<BufferApi::I_Buffer&>(buffer), false);
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageBuffer(const ImageBufferVariant& imageBuffer,
                                                                 bool withMask)
{
    return DispatchImageBuffer(imageBuffer, [&](auto type) {
        using T = typename decltype(type)::type;
        // A reference cast throws std::bad_cast if the object is not an ImageBuffer<T> although
        // its data type says so.
        return BufferFromImageBuffer(dynamic_cast<const ImageBuffer<T>&>(imageBuffer), withMask);
    });
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageBuffer(ImageBufferVariant&& imageBuffer, bool withMask)
{
    return DispatchImageBuffer(imageBuffer, [&](auto type) {
        using T = typename decltype(type)::type;
        // The cast gives an lvalue; without std::move the copying overload would be chosen and the
        // volumes would keep their memory.
        return BufferFromImageBuffer(std::move(dynamic_cast<ImageBuffer<T>&>(imageBuffer)), withMask);
    });
}

// The template bodies are visible only here, so these instantiations are what other callers link
// against. A further pixel type needs its own line below.
#define BRINDLE_IMAGE_BUFFER_FROM_BUFFER(T)                                                                        \
    template ImageBuffer<T> GetImageBufferT<T>(BufferApi::I_Buffer&, bool);                                        \
    template ImageBuffer<T> GetImageBufferT<T>(BufferApi::I_Buffer&&, bool);                                       \
    template const ImageBuffer<T> GetImageBufferT<T>(const BufferApi::I_Buffer&);
BRINDLE_IMAGE_BUFFER_FROM_BUFFER(unsigned char)
BRINDLE_IMAGE_BUFFER_FROM_BUFFER(unsigned short)
BRINDLE_IMAGE_BUFFER_FROM_BUFFER(int)
BRINDLE_IMAGE_BUFFER_FROM_BUFFER(unsigned int)
BRINDLE_IMAGE_BUFFER_FROM_BUFFER(float)
BRINDLE_IMAGE_BUFFER_FROM_BUFFER(double)
#undef BRINDLE_IMAGE_BUFFER_FROM_BUFFER

} // namespace DataObjects
