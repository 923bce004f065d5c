/*
 * Builds float image buffers from two kinds of source. ConvertToFloat walks the frames of an
 * I_Buffer and fills each volume plane by plane, averaging colour quads or assigning a converted
 * image. BayerRGBBufferToImageBuffer works on an image buffer already in memory and picks the
 * conversion for each plane by its pattern and pixel type. Both collect finished volumes and
 * attach the global attributes last.
 */
#include "Tessera/ConvertRGBToFloat.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageFromBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/MaskFromBuffer.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/RGBImageFromBuffer.h"
#include "Tessera/ScalarFieldsOnFrame.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <vector>

namespace DataObjects {

namespace {

// Reads one quad for each pixel of the target, so the plane must already have the frame's width
// and height.
void FillFromQuads(Image<float>& plane, const BufferApi::I_FrameImage& frame, unsigned int z)
{
    const auto* quads = static_cast<const RgbQuad*>(frame.GetImagePlaneData(z));
    float* out = plane.GetRawPointer();
    // The channels are summed as int, so 255 + 255 + 255 gives 765 and then 255.0; channels 10, 20
    // and 31 give about 20.33.
    for (std::uint64_t i = 0; i < plane.size(); ++i)
        out[i] = float(int(quads[i].rgbBlue) + quads[i].rgbGreen + quads[i].rgbRed) / 3.0f;
    if (frame.HasMask())
        plane.GetMask() = GetMask(frame, z);
    // The views only read the frame here.
    plane.GetScalarFields() = *GetScalarFields(const_cast<BufferApi::I_FrameImage&>(frame), z);
}

} // namespace

ImageBuffer<float> ConvertToFloat(const BufferApi::I_Buffer& buffer)
{
    const unsigned int count = buffer.GetNumberOfFrames();
    RTE_VERIFY(count > 0, QStringLiteral("Empty buffer"));
    std::vector<ImageVolume<float>> volumes;
    volumes.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        // The cast gives null for a frame of another kind, which the next check refuses before the
        // frame is used.
        const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(buffer.GetFrame(i));
        RTE_VERIFY(frame != nullptr, QStringLiteral("Frame of buffer is not from type IMAGE"));
        ImageVolume<float> volume(frame->GetSizeX(), frame->GetSizeY(), frame->GetSizeZ(), true);
        volume.SetScaleX(frame->GetScaleX());
        volume.SetScaleY(frame->GetScaleY());
        volume.SetScaleZ(frame->GetScaleZ());
        volume.SetScaleI(frame->GetScaleI());
        volume.SetAttributes(BufferAttributes(const_cast<BufferApi::I_FrameImage&>(*frame)));
        // The pixel layout is asked once per frame and holds for all its planes; quads must not go
        // through the GetImage branch.
        const bool rgb = isRGBFrame(*frame);
        for (unsigned int z = 0; z < frame->GetSizeZ(); ++z) {
            if (rgb)
                FillFromQuads(volume.getPlane(z), *frame, z);
            else
                volume.getPlane(z).Assign(*GetImage(*frame, z));
        }
        volumes.push_back(std::move(volume));
    }
    return ImageBuffer<float>(std::move(volumes),
                              AttributesContainer(BufferAttributes(const_cast<BufferApi::I_Buffer&>(buffer))));
}

ImageBuffer<float> BayerRGBBufferToImageBuffer(const ImageBufferVariant& buffer)
{
    std::vector<ImageVolume<float>> volumes;
    // No frame count is required here: with no frames the loop is skipped and an empty list is
    // passed on.
    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i) {
        const ImageVolumeVariant& frame = buffer.getFrame(i);
        std::vector<Image<float>> planes;
        for (unsigned int z = 0; z < frame.GetDepth(); ++z) {
            const ImageVariant& plane = frame.getPlane(z);
            if (isBayerPatternImage(plane)) {
                planes.push_back(createRGBImageFromImage(plane).IntensityImage());
                continue;
            }
            planes.push_back(
                Private::DispatchPixelType(plane.GetDataType(), QStringLiteral("Unsupported image type"), [&](auto type) {
                    using S = typename decltype(type)::type;
                    // The dispatched type S must match the plane's real class, since a reference
                    // dynamic_cast throws std::bad_cast on a mismatch.
                    return Image<float>(dynamic_cast<const Image<S>&>(plane), true, true);
                }));
        }
        ImageVolume<float> volume(std::move(planes));
        // Done for every frame, with or without Bayer planes, because the planes now hold single
        // float values.
        volume.GetAttributes().remove(Attr::rgbFrame);
        volumes.push_back(std::move(volume));
    }
    return ImageBuffer<float>(std::move(volumes), AttributesContainer(buffer.GetGlobalAttributes()));
}

} // namespace DataObjects
