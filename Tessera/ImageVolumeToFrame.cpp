/*
 * Turns a stack of images into one frame, by copying its planes or by giving their memory away.
 * The volume arrives without its pixel type; its data type selects the ImageVolume<T> on which the
 * templates then work. Copies into a new frame run through the same function as copies into an
 * existing one, so both obey the same checks. The moving path decides once for the whole volume
 * whether the pixel arrays can be adopted, then adds masks, scales, attributes and scalar fields.
 * The buffer functions only wrap the frame made by the frame functions.
 */
#include "Tessera/ImageVolumeToFrame.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/ImageMoveToBuffer.h"
#include "Tessera/ImageToBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"

#include "Keel/Exception.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <vector>

namespace DataObjects {

namespace {

const QString unsupportedImage = QStringLiteral("Unsupported image type");

void SetScales(BufferApi::I_Frame& frame, const ImageVolumeVariant& volume)
{
    Private::SetFrameScales(frame, volume.GetScaleX(), volume.GetScaleY(), volume.GetScaleZ(), volume.GetScaleI());
}

template <class T>
void CopyImageVolumeToFrameT(const ImageVolume<T>& volume, BufferApi::I_FrameImage& frame)
{
    const BufferApi::I_Component* pixels = frame.GetComponentByName(BufferApi::I_FrameImage::COMPONENT_PIXEL);
    const BufferApi::I_PlaneBase* first = pixels ? pixels->GetPlane(0) : nullptr;
    RTE_VERIFY(first, QStringLiteral("Z-Plane for given frame not valid!"));
    RTE_VERIFY(BufferApi::IsOfType<T>(*first), QStringLiteral("Pixel-plane of given frame has not the required type!"));
    RTE_VERIFY(frame.GetSizeX() == volume.GetWidth(),
               QStringLiteral("Image volume field and image frame have different width"));
    RTE_VERIFY(frame.GetSizeY() == volume.GetHeight(),
               QStringLiteral("Image volume field and image frame have different height"));
    // Both depths must match because the loops below index the frame's planes by the volume's
    // depth.
    RTE_VERIFY(frame.GetSizeZ() == volume.GetDepth() && pixels->GetNumberOfPlanes() == volume.GetDepth(),
               QStringLiteral("Image volume field and image frame have different depth"));
    // Stays null for a frame without a mask; the volume's masks are then left out of the copy.
    const BufferApi::I_Component* mask =
        frame.HasMask() ? frame.GetComponentByName(BufferApi::I_Frame::COMPONENT_MASK) : nullptr;
    // This loop only checks and the next one only writes, so a refusal at z = 2 comes before plane
    // 0 has been overwritten.
    for (unsigned int z = 0; z < volume.GetDepth(); ++z) {
        RTE_VERIFY(pixels->GetPlane(z) && (!mask || mask->GetPlane(z)),
                   QStringLiteral("Z-Plane for given frame not valid!"));
        Private::VerifyScalarFieldsCopy(frame, volume.getPlane(z).GetScalarFields());
    }

    for (unsigned int z = 0; z < volume.GetDepth(); ++z) {
        const Image<T>& plane = volume.getPlane(z);
        // The length is in bytes: a plane of 4 x 3 unsigned short pixels has 12 elements and
        // copies 24 bytes.
        Private::CopyIntoPlane(*pixels->GetPlane(z), plane.GetRawPointer(), plane.size() * sizeof(T));
        if (mask)
            Private::CopyIntoPlane(*mask->GetPlane(z), plane.GetMask().GetRawPointer(), plane.GetMask().GetRawSize());
        Private::CopyScalarFieldsToFrame(frame, z, plane.GetScalarFields());
    }
    SetScales(frame, volume);
    Private::ReplaceFrameAttributes(frame, volume.GetAttributes());
}

template <class T>
std::unique_ptr<BufferApi::I_FrameImage> CopyIntoNewFrame(const ImageVolume<T>& volume, bool withMask)
{
    auto frame = Private::CreateImageFrameOrFail(BufferApi::GetDataType<T>(), volume.GetWidth(), volume.GetHeight(),
                                                 volume.GetDepth());
    // The mask component has to exist before the copy, which fills masks only if the frame reports
    // one.
    if (withMask)
        RTE_VERIFY(frame->AddMaskComponent({}), QStringLiteral("The mask could not be added to the frame."));
    CopyImageVolumeToFrameT(volume, *frame);
    return frame;
}

template <class T>
std::unique_ptr<BufferApi::I_FrameImage> MoveIntoNewFrame(ImageVolume<T>& volume, bool withMask)
{
    // Comes before any pixel array is released, so a volume refused for its scalar fields still
    // has its pixels.
    Private::VerifyScalarFieldsOfVolume(volume);
    const unsigned int width = volume.GetWidth();
    const unsigned int height = volume.GetHeight();
    const unsigned int depth = volume.GetDepth();
    constexpr BufferApi::E_DataType type = BufferApi::GetDataType<T>();

    // Adoption is all or nothing: if plane 1 of three is a view on foreign memory, all three
    // planes are copied. Planes of zero width or height, or without a pixel pointer, take the
    // copying branch too.
    bool owned = width != 0 && height != 0;
    for (unsigned int z = 0; z < depth; ++z)
        owned = owned && volume.getPlane(z).GetImageData().HasOwnerShip() && volume.getPlane(z).GetRawPointer();
    std::unique_ptr<BufferApi::I_FrameImage> frame;
    if (owned) {
        std::vector<void*> memory;
        for (unsigned int z = 0; z < depth; ++z)
            memory.push_back(volume.getPlane(z).GetImageData().ReleaseRawPointer());
        frame.reset(BufferApi::CreateImageFrameWithPlaneMemory(type, width, height, memory));
        RTE_VERIFY(frame, QStringLiteral("Invalid data type for image frame."));
    } else {
        frame = Private::CreateImageFrameOrFail(type, width, height, depth);
        for (unsigned int z = 0; z < depth; ++z)
            Private::CopyIntoPlane(*frame->GetImagePlane(z), volume.getPlane(z).GetRawPointer(),
                                   volume.getPlane(z).size() * sizeof(T));
    }
    // The masks are handed over together and by non-const pointer, since their memory may be
    // adopted, independently of what happened to the pixels.
    if (withMask) {
        std::vector<Mask*> masks;
        for (unsigned int z = 0; z < depth; ++z)
            masks.push_back(&volume.getPlane(z).GetMask());
        Private::AddMasks(*frame, masks);
    }
    SetScales(*frame, volume);
    BufferAttributes(*frame).merge(volume.GetAttributes(), true);
    MoveScalarFieldsFromVolumeToFrame(volume, *frame);
    return frame;
}

// Calls work with a tag whose nested type is the pixel type and returns whatever work returns. The
// callers use that type to cast the volume back to its ImageVolume<T>; being a reference cast, it
// throws std::bad_cast if the data type and the real class disagree.
template <class Work>
decltype(auto) DispatchVolume(int type, Work&& work)
{
    return Private::DispatchPixelType(type, unsupportedImage, std::forward<Work>(work));
}

} // namespace

void CopyImageVolumeToFrame(const ImageVolumeVariant& volume, BufferApi::I_FrameImage& frame)
{
    DispatchVolume(volume.GetDataType(), [&](auto type) {
        CopyImageVolumeToFrameT(dynamic_cast<const ImageVolume<typename decltype(type)::type>&>(volume), frame);
    });
}

BufferApi::I_FrameImage* CreateFrameFromImageVolume(const ImageVolumeVariant& volume, bool withMask)
{
    // The frame stays in a unique_ptr until it is complete, so an exception during the copy frees
    // it; release then passes ownership to the caller.
    return DispatchVolume(volume.GetDataType(), [&](auto type) {
        return CopyIntoNewFrame(dynamic_cast<const ImageVolume<typename decltype(type)::type>&>(volume), withMask)
            .release();
    });
}

BufferApi::I_FrameImage* CreateFrameFromImageVolume(ImageVolumeVariant&& volume, bool withMask)
{
    return DispatchVolume(volume.GetDataType(), [&](auto type) {
        return MoveIntoNewFrame(dynamic_cast<ImageVolume<typename decltype(type)::type>&>(volume), withMask)
            .release();
    });
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageVolume(const ImageVolumeVariant& volume, bool withMask)
{
    return Private::CreateBufferHolding(
        std::unique_ptr<BufferApi::I_FrameImage>(CreateFrameFromImageVolume(volume, withMask)));
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageVolume(ImageVolumeVariant&& volume, bool withMask)
{
    // A named rvalue reference is an lvalue, so without std::move this call would pick the copying
    // overload.
    return Private::CreateBufferHolding(
        std::unique_ptr<BufferApi::I_FrameImage>(CreateFrameFromImageVolume(std::move(volume), withMask)));
}

} // namespace DataObjects
