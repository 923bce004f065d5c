/*
 * Wraps the memory of one buffer plane as a typed pixel block, either as a view or by taking the
 * memory over. The typed overloads narrow the argument from buffer to image frame to plane, and
 * the two plane overloads do the real work. Whether the argument is an lvalue or an rvalue decides
 * between view and take-over, so each step has to pass that on with std::move. The GetImageData
 * overloads read the pixel type from the frame at run time and then enter the same typed chain.
 */
#include "Tessera/ImageDataFromBuffer.h"

#include "Tessera/PixelTypeDispatch.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <utility>

namespace DataObjects {

namespace {

// The cast gives null for a frame of another kind as well as for a null frame, so one check covers
// both. The result is non-const even for a const buffer, which lets viewing and moving callers
// share this lookup.
BufferApi::I_FrameImage& ImageFrameAt(const BufferApi::I_Buffer& buffer, unsigned int frameIndex)
{
    auto* frame = dynamic_cast<BufferApi::I_FrameImage*>(buffer.GetFrame(frameIndex));
    RTE_VERIFY(frame, QStringLiteral("Frame type is not image."));
    return *frame;
}

BufferApi::I_PlaneBase& PixelPlane(const BufferApi::I_FrameImage& frame, unsigned int z)
{
    // A frame without the pixel component and a component without plane z both end as a null plane
    // and raise the same error.
    const BufferApi::I_Component* pixels = frame.GetComponentByName(BufferApi::I_FrameImage::COMPONENT_PIXEL);
    BufferApi::I_PlaneBase* plane = pixels ? pixels->GetPlane(z) : nullptr;
    RTE_VERIFY(plane, QStringLiteral("Invalid plane-index ") + QString::number(z));
    return *plane;
}

BufferApi::I_PlaneBase& TypedScalarPlane(const BufferApi::I_Frame& frame, const std::string& name, unsigned int z)
{
    // Callers pass the bare name: "abc" is looked up as component "TS:abc".
    const BufferApi::I_Component* component = frame.GetComponentByName(Private::GetTypedScalarName(name));
    RTE_VERIFY(component, QStringLiteral("No typed scalar of name '") + QString::fromStdString(name) +
                              QStringLiteral("' found."));
    BufferApi::I_PlaneBase* plane = component->GetPlane(z);
    RTE_VERIFY(plane, QStringLiteral("Invalid plane index ") + QString::number(z));
    return *plane;
}

// Has to run before the untyped data pointer is cast to T*, because that static_cast checks
// nothing itself.
template <class T>
void VerifyPlaneType(const BufferApi::I_PlaneBase& plane)
{
    RTE_VERIFY(BufferApi::IsOfType<T>(plane), QStringLiteral("Pixel-plane of given frame has not the required type"));
}

template <class Visitor>
std::unique_ptr<ImageDataVariant> ForPixelType(const BufferApi::I_FrameImage& frame, Visitor&& visit)
{
    // The visitor receives a tag whose nested type is the pixel type; the two messages keep RGB
    // apart from other unsupported types.
    return Private::DispatchElementType(frame.GetDataType(), QStringLiteral("BufferApi::DT_RGB not supported yet."),
                                        QStringLiteral("Input frame has unsupported data type"),
                                        std::forward<Visitor>(visit));
}

} // namespace

template <class T>
ImageData<T> GetImageDataT(BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z)
{
    return GetImageDataT<T>(ImageFrameAt(buffer, frameIndex), z);
}

template <class T>
ImageData<T> GetImageDataT(BufferApi::I_Buffer&& buffer, unsigned int frameIndex, unsigned int z)
{
    // The named parameter is an lvalue here, so std::move is needed to select the frame overload
    // that takes the memory over. It is only a cast: the frame object stays in the buffer.
    return GetImageDataT<T>(std::move(ImageFrameAt(buffer, frameIndex)), z);
}

template <class T>
ImageData<T> GetImageDataT(BufferApi::I_FrameImage& frame, unsigned int z)
{
    return GetImageDataT<T>(PixelPlane(frame, z));
}

template <class T>
ImageData<T> GetImageDataT(BufferApi::I_FrameImage&& frame, unsigned int z)
{
    return GetImageDataT<T>(std::move(PixelPlane(frame, z)));
}

template <class T>
ImageData<T> GetImageDataT(BufferApi::I_PlaneBase& plane)
{
    VerifyPlaneType<T>(plane);
    // The last argument marks the block as not owning the memory, which stays with the plane.
    return ImageData<T>(static_cast<T*>(plane.GetData()), plane.GetWidth(), plane.GetHeight(), false);
}

template <class T>
ImageData<T> GetImageDataT(BufferApi::I_PlaneBase&& plane)
{
    VerifyPlaneType<T>(plane);
    // A plane without memory would hand over nothing: refuse it as the block does, so
    // that nothing is released first.
    RTE_VERIFY(plane.GetData(), QStringLiteral("data-pointer is null"));
    // The order in which arguments are evaluated is unspecified, so width and height may be read
    // after the release and must not depend on the plane still holding memory.
    return ImageData<T>(static_cast<T*>(plane.ReleaseData()), plane.GetWidth(), plane.GetHeight(), true);
}

template <class T>
ImageData<T> GetImageDataFromTypedScalarT(BufferApi::I_Frame& frame, const std::string& name, unsigned int z)
{
    // Goes straight to the plane overload, so any kind of frame will do here, not just an image
    // frame.
    return GetImageDataT<T>(TypedScalarPlane(frame, name, z));
}

template <class T>
ImageData<T> GetImageDataFromTypedScalarT(BufferApi::I_Frame&& frame, const std::string& name, unsigned int z)
{
    return GetImageDataT<T>(std::move(TypedScalarPlane(frame, name, z)));
}

std::unique_ptr<const ImageDataVariant> GetImageData(const BufferApi::I_Buffer& buffer, unsigned int frameIndex,
                                                     unsigned int z)
{
    // The cast selects the non-const overload; without it the call would resolve to this same
    // function and recurse without end.
    return GetImageData(const_cast<BufferApi::I_Buffer&>(buffer), frameIndex, z);
}

std::unique_ptr<ImageDataVariant> GetImageData(BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z)
{
    return GetImageData(ImageFrameAt(buffer, frameIndex), z);
}

std::unique_ptr<ImageDataVariant> GetImageData(BufferApi::I_Buffer&& buffer, unsigned int frameIndex,
                                               unsigned int z)
{
    return GetImageData(std::move(ImageFrameAt(buffer, frameIndex)), z);
}

std::unique_ptr<const ImageDataVariant> GetImageData(const BufferApi::I_FrameImage& frame, unsigned int z)
{
    return GetImageData(const_cast<BufferApi::I_FrameImage&>(frame), z);
}

std::unique_ptr<ImageDataVariant> GetImageData(BufferApi::I_FrameImage& frame, unsigned int z)
{
    return ForPixelType(frame, [&](auto tag) -> std::unique_ptr<ImageDataVariant> {
        using T = typename decltype(tag)::type;
        // The lambda names its return type because each T would otherwise give a different
        // unique_ptr type.
        return std::make_unique<ImageData<T>>(GetImageDataT<T>(frame, z));
    });
}

std::unique_ptr<ImageDataVariant> GetImageData(BufferApi::I_FrameImage&& frame, unsigned int z)
{
    return ForPixelType(frame, [&](auto tag) -> std::unique_ptr<ImageDataVariant> {
        using T = typename decltype(tag)::type;
        // The captured frame is an lvalue inside the lambda; without std::move the result would be
        // a view instead of an owning block.
        return std::make_unique<ImageData<T>>(GetImageDataT<T>(std::move(frame), z));
    });
}

namespace Private {

std::string GetTypedScalarName(const std::string& name)
{
    // The name is neither checked nor altered: an empty name gives "TS:", and "TS:a" gives
    // "TS:TS:a".
    return "TS:" + name;
}

} // namespace Private

// The templates are defined in this source file, so other translation units can link only to what
// is instantiated here. A new overload needs a line in the macro, a new pixel type a further use
// of it.
#define BRINDLE_IMAGE_DATA_FROM_BUFFER(T)                                                                         \
    template ImageData<T> GetImageDataT<T>(BufferApi::I_Buffer&, unsigned int, unsigned int);                     \
    template ImageData<T> GetImageDataT<T>(BufferApi::I_Buffer&&, unsigned int, unsigned int);                    \
    template ImageData<T> GetImageDataT<T>(BufferApi::I_FrameImage&, unsigned int);                               \
    template ImageData<T> GetImageDataT<T>(BufferApi::I_FrameImage&&, unsigned int);                              \
    template ImageData<T> GetImageDataT<T>(BufferApi::I_PlaneBase&);                                              \
    template ImageData<T> GetImageDataT<T>(BufferApi::I_PlaneBase&&);                                             \
    template ImageData<T> GetImageDataFromTypedScalarT<T>(BufferApi::I_Frame&, const std::string&, unsigned int);  \
    template ImageData<T> GetImageDataFromTypedScalarT<T>(BufferApi::I_Frame&&, const std::string&, unsigned int);

BRINDLE_IMAGE_DATA_FROM_BUFFER(unsigned char)
BRINDLE_IMAGE_DATA_FROM_BUFFER(unsigned short)
BRINDLE_IMAGE_DATA_FROM_BUFFER(int)
BRINDLE_IMAGE_DATA_FROM_BUFFER(unsigned int)
BRINDLE_IMAGE_DATA_FROM_BUFFER(float)
BRINDLE_IMAGE_DATA_FROM_BUFFER(double)

#undef BRINDLE_IMAGE_DATA_FROM_BUFFER

} // namespace DataObjects
