/*
 * Builds an image from plane z of a buffer frame, either as a view on the frame's memory or by
 * moving that memory out. The buffer, pointer and const overloads reduce their argument to a frame
 * reference; views then end in ViewOf, moves in a full check followed by TakeOver. The GetImage
 * overloads choose T from the frame's data type and call the typed functions. A move depends on
 * that order, since a plane that has given up its memory is not refilled.
 */
#include "Tessera/ImageFromBuffer.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/BufferLibDataAccess.h"
#include "Tessera/ImageDataFromBuffer.h"
#include "Tessera/InstantMask.h"
#include "Tessera/LazyMask.h"
#include "Tessera/LinearScaleFromBufferScale.h"
#include "Tessera/Mask.h"
#include "Tessera/MaskFromBuffer.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/ScalarFieldsMovedFromFrame.h"
#include "Tessera/ScalarFieldsOnFrame.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <utility>

namespace DataObjects {

namespace {

// Null and non-image frames fail the same check, with the caller's wording. A const buffer still
// yields a non-const frame, so the const overloads can pass it on to ViewOf.
BufferApi::I_FrameImage& ImageFrameAt(const BufferApi::I_Buffer& buffer, unsigned int frameIndex,
                                      const QString& message)
{
    auto* frame = dynamic_cast<BufferApi::I_FrameImage*>(buffer.GetFrame(frameIndex));
    RTE_VERIFY(frame, message);
    return *frame;
}

const QString notImageT = QStringLiteral("Frame type is not image.");
const QString notImage = QStringLiteral("Frame type is not an image.");

std::shared_ptr<Mv::LinearScale> ScaleOn(BufferApi::I_FrameImage& frame, Private::E_ScaleType type)
{
    return Private::GetScaleOnFrame(&frame, type);
}

// A frame without "MASK" is valid everywhere: its image makes that mask only when it is
// used, so that images of large frames cost no mask memory until then.
std::unique_ptr<MaskStrategy> AllValid(const BufferApi::I_Frame& frame)
{
    return std::make_unique<LazyMask>(frame.GetSizeX(), frame.GetSizeY(), true);
}

// Shared end of all viewing overloads. Scalar fields, attributes and scales are objects bound to
// the frame rather than copies, which is why changes reach the frame and why it must outlive the
// image.
template <class T>
Image<T> ViewOf(BufferApi::I_FrameImage& frame, unsigned int z, bool requireMask)
{
    auto scalarFields = std::make_shared<Private::ScalarFieldsOnFrame>(frame, z);
    auto attributes = std::make_shared<BufferAttributes>(frame);
    auto scaleI = ScaleOn(frame, Private::ScaleI);
    auto scaleZ = ScaleOn(frame, Private::ScaleZ);
    auto scaleY = ScaleOn(frame, Private::ScaleY);
    auto scaleX = ScaleOn(frame, Private::ScaleX);
    // A frame with a mask gets that mask wrapped. One without it still takes this branch when
    // requireMask is set, so that GetOrCreateMask can refuse it. Only when neither holds is the
    // lazy all-valid mask used.
    std::unique_ptr<MaskStrategy> mask =
        frame.HasMask() || requireMask
            ? std::make_unique<InstantMask>(std::make_shared<Mask>(Private::GetOrCreateMask(frame, z, requireMask)))
            : AllValid(frame);
    const Math::Size2T<unsigned int> size(frame.GetSizeX(), frame.GetSizeY());
    T* pixels = Private::GetPixelDataT<T>(frame, z);
    // The four scale pointers share one type, so a swapped pair would compile unnoticed; the order
    // is X, Y, Z, I.
    return Image<T>(pixels, size, std::move(mask), std::move(scaleX), std::move(scaleY), std::move(scaleZ),
                    std::move(scaleI), std::move(attributes), std::move(scalarFields));
}

// The move of plane z after its checks.
template <class T>
Image<T> TakeOver(BufferApi::I_FrameImage&& frame, unsigned int z)
{
    // From here on the frame has lost its pixel memory, so the caller must have run
    // VerifyImagePlaneMovable for the same T and z. The repeated std::move(frame) below is only a
    // cast: each call takes its own planes, and the frame can still be asked for the rest.
    ImageData<T> data = GetImageDataT<T>(std::move(frame), z);
    std::unique_ptr<MaskStrategy> mask =
        frame.HasMask() ? std::make_unique<InstantMask>(Private::MoveOrCreateMask(std::move(frame), z, false))
                        : AllValid(frame);
    Image<T> image(std::move(data), std::move(mask));
    // Scales and attributes do not live in the planes taken above, so they can still be read from
    // the frame.
    image.SetScaleX(frame.GetScaleX());
    image.SetScaleY(frame.GetScaleY());
    image.SetScaleZ(frame.GetScaleZ());
    image.SetScaleI(frame.GetScaleI());
    // The attribute object bound to the frame is a temporary; its values are merged into the
    // image's own attributes, which keeps the image independent of the buffer.
    image.GetAttributes().merge(BufferAttributes(frame), true);
    // The fields go into the collection that the image already owns, so the image has to be built
    // first.
    MoveScalarFieldFromFrame(image.GetScalarFields(), std::move(frame), z);
    return image;
}

// The frame's pixel type; RGB and types without images are refused.
template <class Visitor>
std::unique_ptr<ImageVariant> ForPixelType(const BufferApi::I_FrameImage& frame, Visitor&& visit)
{
    return Private::DispatchElementType(frame.GetDataType(), QStringLiteral("RGB image is not supported."),
                                        QStringLiteral("Image has unsupported data type"),
                                        std::forward<Visitor>(visit));
}

} // namespace

template <class T>
Image<T> GetImageT(BufferApi::I_FrameImage&& frame, unsigned int z, bool)
{
    // Throws before any plane is released, so a refused frame keeps its pixels, mask and typed
    // scalars.
    Private::VerifyImagePlaneMovable<T>(frame, z);
    return TakeOver<T>(std::move(frame), z);
}

template <class T>
Image<T> GetImageT(BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z, bool requireMask)
{
    // The lookup returns an lvalue, which selects the viewing overload; a typed move has to start
    // from a frame.
    return GetImageT<T>(ImageFrameAt(buffer, frameIndex, notImageT), z, requireMask);
}

template <class T>
Image<T> GetImageT(BufferApi::I_FrameImage& frame, unsigned int z, bool requireMask)
{
    return ViewOf<T>(frame, z, requireMask);
}

template <class T>
Image<T> GetImageT(BufferApi::I_Buffer* buffer, unsigned int frameIndex, unsigned int z, bool requireMask)
{
    RTE_VERIFY(buffer, QStringLiteral("Buffer is NULL"));
    return GetImageT<T>(*buffer, frameIndex, z, requireMask);
}

template <class T>
Image<T> GetImageT(BufferApi::I_FrameImage* frame, unsigned int z, bool requireMask)
{
    RTE_VERIFY(frame, QStringLiteral("Frame is NULL."));
    return GetImageT<T>(*frame, z, requireMask);
}

template <class T>
const Image<T> GetImageT(const BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z)
{
    // The const forms call ViewOf directly with requireMask false, so a missing mask is never an
    // error for them. They take no requireMask argument, so a call without one lands here even for
    // a non-const buffer.
    return ViewOf<T>(ImageFrameAt(buffer, frameIndex, notImageT), z, false);
}

template <class T>
const Image<T> GetImageT(const BufferApi::I_FrameImage& frame, unsigned int z)
{
    // ViewOf needs a non-const frame to bind its objects to; constness is carried on by the return
    // type.
    return ViewOf<T>(const_cast<BufferApi::I_FrameImage&>(frame), z, false);
}

template <class T>
const Image<T> GetImageT(const BufferApi::I_Buffer* buffer, unsigned int frameIndex, unsigned int z)
{
    RTE_VERIFY(buffer, QStringLiteral("Buffer is NULL"));
    return ViewOf<T>(ImageFrameAt(*buffer, frameIndex, notImageT), z, false);
}

std::unique_ptr<const ImageVariant> GetImage(const BufferApi::I_Buffer& buffer, unsigned int frameIndex,
                                             unsigned int z)
{
    return GetImage(ImageFrameAt(buffer, frameIndex, notImage), z, false);
}

std::unique_ptr<const ImageVariant> GetImage(const BufferApi::I_FrameImage& frame, unsigned int z)
{
    // Both the cast and the third argument are needed to reach the viewing overload: with only
    // frame and z, the call would resolve to this function again and never end.
    return GetImage(const_cast<BufferApi::I_FrameImage&>(frame), z, false);
}

std::unique_ptr<ImageVariant> GetImage(BufferApi::I_Buffer&& buffer, unsigned int frameIndex, unsigned int z, bool)
{
    // The unnamed flag is ignored, as a move never requires a mask; std::move selects the moving
    // frame overload.
    return GetImage(std::move(ImageFrameAt(buffer, frameIndex, notImage)), z, false);
}

std::unique_ptr<ImageVariant> GetImage(BufferApi::I_FrameImage&& frame, unsigned int z, bool)
{
    return ForPixelType(frame, [&](auto tag) -> std::unique_ptr<ImageVariant> {
        using T = typename decltype(tag)::type;
        // T comes from the frame's data type, yet the typed call also checks the plane's own type,
        // so a frame whose plane disagrees is refused before anything is taken.
        return std::make_unique<Image<T>>(GetImageT<T>(std::move(frame), z, false));
    });
}

std::unique_ptr<ImageVariant> GetImage(BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z,
                                       bool requireMask)
{
    return GetImage(ImageFrameAt(buffer, frameIndex, notImage), z, requireMask);
}

std::unique_ptr<ImageVariant> GetImage(BufferApi::I_FrameImage& frame, unsigned int z, bool requireMask)
{
    return ForPixelType(frame, [&](auto tag) -> std::unique_ptr<ImageVariant> {
        using T = typename decltype(tag)::type;
        // The typed image is returned by value and then moved to the heap; it still refers to the
        // frame's memory.
        return std::make_unique<Image<T>>(GetImageT<T>(frame, z, requireMask));
    });
}

std::unique_ptr<ImageVariant> GetImage(BufferApi::I_Buffer* buffer, unsigned int frameIndex, unsigned int z,
                                       bool requireMask)
{
    // The null check has to come before the dereference that selects the reference overload.
    RTE_VERIFY(buffer, QStringLiteral("Buffer is NULL"));
    return GetImage(*buffer, frameIndex, z, requireMask);
}

std::unique_ptr<ImageVariant> GetImage(BufferApi::I_FrameImage* frame, unsigned int z, bool requireMask)
{
    RTE_VERIFY(frame, QStringLiteral("ImageFrame is NULL"));
    return GetImage(*frame, z, requireMask);
}

std::unique_ptr<ImageVariant> AttachMaskAndGetImage(BufferApi::I_FrameImage* frame, unsigned int z)
{
    RTE_VERIFY(frame, QStringLiteral("ImageFrame is NULL"));
    // The component must exist before the view is made, because requireMask refuses a frame
    // without one. It stays on the frame even if the view is then refused, for example for an RGB
    // frame.
    frame->AddMaskComponent();
    return GetImage(*frame, z, true);
}

namespace Private {

// Gathers the conditions that the single steps of TakeOver depend on, so that they fail here,
// while the frame is whole, and not between two releases. A new step that takes memory in TakeOver
// needs its condition added here.
template <class T>
void VerifyImagePlaneMovable(const BufferApi::I_FrameImage& frame, unsigned int z)
{
    const BufferApi::I_Component* pixels = frame.GetComponentByName(BufferApi::I_FrameImage::COMPONENT_PIXEL);
    BufferApi::I_PlaneBase* plane = pixels ? pixels->GetPlane(z) : nullptr;
    RTE_VERIFY(plane, QStringLiteral("Invalid plane-index ") + QString::number(z));
    RTE_VERIFY(BufferApi::IsOfType<T>(*plane), QStringLiteral("Pixel-plane of given frame has not the required type"));
    // The same condition that the moving GetImageDataT sets for a plane, tested early.
    RTE_VERIFY(plane->GetData(), QStringLiteral("data-pointer is null"));
    // A frame without a mask passes, since the move then makes its own all-valid mask. With a
    // mask, z is checked against the depth before the plane lookup: a depth of 5 allows 0 to 4.
    if (frame.HasMask()) {
        RTE_VERIFY(z < frame.GetSizeZ(), QStringLiteral("Z is out of range"));
        BufferApi::I_PlaneBase* mask = frame.GetPlane(frame.GetComponentIndex(BufferApi::I_Frame::COMPONENT_MASK), z);
        RTE_VERIFY(mask, QStringLiteral("Z is out of range"));
        // The image uses the mask bytes as bool values, so only a plane of unsigned char elements
        // is accepted.
        RTE_VERIFY(BufferApi::IsOfType<unsigned char>(*mask),
                   QStringLiteral("plane type cannot be mapped onto a bool array"));
        RTE_VERIFY(mask->GetData(), QStringLiteral("data-pointer is null"));
    }
    // The typed scalars are checked against the frame's width and height, the size of the image
    // they will belong to.
    VerifyScalarFieldsMovable(frame, z, Math::Size2T<unsigned int>(frame.GetSizeX(), frame.GetSizeY()));
}

} // namespace Private

// The macro is used outside namespace Private, so the check has to be named with its qualifier.
#define BRINDLE_IMAGE_FROM_BUFFER(T)                                                                              \
    template Image<T> GetImageT<T>(BufferApi::I_FrameImage&&, unsigned int, bool);                                \
    template Image<T> GetImageT<T>(BufferApi::I_Buffer&, unsigned int, unsigned int, bool);                       \
    template Image<T> GetImageT<T>(BufferApi::I_FrameImage&, unsigned int, bool);                                 \
    template Image<T> GetImageT<T>(BufferApi::I_Buffer*, unsigned int, unsigned int, bool);                       \
    template Image<T> GetImageT<T>(BufferApi::I_FrameImage*, unsigned int, bool);                                 \
    template const Image<T> GetImageT<T>(const BufferApi::I_Buffer&, unsigned int, unsigned int);                 \
    template const Image<T> GetImageT<T>(const BufferApi::I_FrameImage&, unsigned int);                           \
    template const Image<T> GetImageT<T>(const BufferApi::I_Buffer*, unsigned int, unsigned int);                 \
    template void Private::VerifyImagePlaneMovable<T>(const BufferApi::I_FrameImage&, unsigned int);

// TakeOver links to the GetImageDataT instantiations for the same T, so a type added here must be
// instantiated there as well.
BRINDLE_IMAGE_FROM_BUFFER(unsigned char)
BRINDLE_IMAGE_FROM_BUFFER(unsigned short)
BRINDLE_IMAGE_FROM_BUFFER(int)
BRINDLE_IMAGE_FROM_BUFFER(unsigned int)
BRINDLE_IMAGE_FROM_BUFFER(float)
BRINDLE_IMAGE_FROM_BUFFER(double)

#undef BRINDLE_IMAGE_FROM_BUFFER

} // namespace DataObjects
