#include "Tessera/RGBImageToBuffer.h"

#include "Tessera/BayerTransformer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/ImageMoveToBuffer.h"
#include "Tessera/RGBImage.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/ScalarFields.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_PlaneBase.h"

#include <algorithm>
#include <type_traits>

namespace DataObjects {

namespace {

void WriteFrameMetadata(BufferApi::I_FrameImage& frame, const RGBImage& image, int patternId)
{
    RTE_VERIFY(frame.AddMaskComponent(), QStringLiteral("Failed to add mask component"));
    auto* mask = static_cast<unsigned char*>(
        frame.GetPlane(frame.GetComponentIndex(BufferApi::I_Frame::COMPONENT_MASK), 0)->GetData());
    std::transform(image.GetMask().begin(), image.GetMask().end(), mask,
                   [](bool valid) { return static_cast<unsigned char>(valid ? 1 : 0); });
    MoveScalarFieldsToFrame(ScalarFields(image.GetScalarFields()), frame);
    BufferAttributes attributes(frame);
    const bool word = frame.GetDataType() == BufferApi::DT_WORD;
    attributes.setAttributeValue(Attr::cameraMaxIntensity, word ? 65535 : 255);
    attributes.merge(image.GetAttributes(), true);
    // The layout written must be the one the pattern was built with, whatever "RGBFrame"
    // the image still carries from the frame it was read from.
    if (word)
        attributes.setAttributeValue(Attr::rgbFrame, patternId);
    frame.SetScaleX(image.GetScaleX());
    frame.SetScaleY(image.GetScaleY());
    frame.SetScaleI(image.GetScaleI());
}

std::unique_ptr<BufferApi::I_Buffer> BufferHolding(std::unique_ptr<BufferApi::I_FrameImage> frame)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->AddFrame(frame.release());
    return buffer;
}

template <class MakeFrame>
std::unique_ptr<BufferApi::I_Buffer> BufferOfFrames(const RGBImageBuffer& source, MakeFrame makeFrame)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferAttributes(*buffer).merge(source.GetGlobalAttributes(), true);
    for (const auto& image : source)
        buffer->AddFrame(makeFrame(*image).release());
    return buffer;
}

} // namespace

std::unique_ptr<BufferApi::I_FrameRGB32> createRGB32FrameFromRGBImage(const RGBImage& image)
{
    std::unique_ptr<BufferApi::I_FrameRGB32> frame(dynamic_cast<BufferApi::I_FrameRGB32*>(
        BufferApi::CreateImageFrame(BufferApi::DT_RGB, image.GetWidth(), image.GetHeight(), 1)));
    RTE_VERIFY(frame != nullptr, QStringLiteral("Failed to create frame"));
    WriteFrameMetadata(*frame, image, 1);
    auto* quads = static_cast<RgbQuad*>(frame->GetImagePlaneData(0));
    for (unsigned int y = 0; y < image.GetHeight(); ++y) {
        for (unsigned int x = 0; x < image.GetWidth(); ++x)
            quads[std::uint64_t(y) * image.GetWidth() + x] = image.GetPixelAsRGBQUAD(x, y);
    }
    return frame;
}

std::unique_ptr<BufferApi::I_FrameImage> createFrameFromRGBImage(const RGBImage& image, int patternId,
                                                                 bool forceBayer)
{
    if (image.GetBitDepth() <= 8 && !forceBayer)
        return createRGB32FrameFromRGBImage(image);
    std::unique_ptr<BufferApi::I_FrameImage> frame(
        CreateFrameFromImageT(createBayerPatternImageFromRGBImage(image, patternId), true));
    RTE_VERIFY(frame != nullptr, QStringLiteral("Failed to create frame"));
    WriteFrameMetadata(*frame, image, patternId);
    return frame;
}

std::unique_ptr<BufferApi::I_Buffer> createRGBBufferFromRGBImage(const RGBImage& image)
{
    return BufferHolding(createRGB32FrameFromRGBImage(image));
}

std::unique_ptr<BufferApi::I_Buffer> createBufferFromRGBImage(const RGBImage& image, int patternId, bool forceBayer)
{
    return BufferHolding(createFrameFromRGBImage(image, patternId, forceBayer));
}

std::unique_ptr<BufferApi::I_Buffer> createRGB32BufferFromRGBImageBuffer(const RGBImageBuffer& buffer)
{
    return BufferOfFrames(buffer, [](const RGBImage& image) { return createRGB32FrameFromRGBImage(image); });
}

std::unique_ptr<BufferApi::I_Buffer> createBufferFromRGBImageBuffer(const RGBImageBuffer& buffer, int patternId,
                                                                    bool forceBayer)
{
    return BufferOfFrames(buffer, [patternId, forceBayer](const RGBImage& image) {
        return createFrameFromRGBImage(image, patternId, forceBayer);
    });
}

Image<unsigned short> createBayerPatternImageFromRGBImage(const RGBImage& image, int patternId)
{
    return BayerTransformer().createBayerPatternImage(image, patternId);
}

ImageBuffer<unsigned short> createBayerPatternBufferFromRGBImageBuffer(const RGBImageBuffer& buffer)
{
    ImageBuffer<unsigned short> result(buffer.GetWidth(0), buffer.GetHeight(0), 1, buffer.getFrameCount(), true);
    result.SetGlobalAttributes(buffer.GetGlobalAttributes());
    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i)
        result.getFrame(i).getPlane(0) = createBayerPatternImageFromRGBImage(buffer.getFrame(i), 1);
    return result;
}

template <class T>
Image<T> createMonochromeImageFromRGBImage(const RGBImage& image)
{
    Image<T> result(image.GetSize(), true);
    result.SetAttributes(image.GetAttributes());
    result.GetMask() = image.GetMask();
    T* out = result.GetRawPointer();
    for (std::uint64_t i = 0; i < image.size(); ++i) {
        const float intensity = image[i].Intensity();
        if constexpr (std::is_same_v<T, unsigned char>)
            out[i] = static_cast<T>(std::min(intensity, 255.0f));
        else
            out[i] = static_cast<T>(intensity);
    }
    return result;
}

template Image<unsigned char> createMonochromeImageFromRGBImage<unsigned char>(const RGBImage&);
template Image<unsigned short> createMonochromeImageFromRGBImage<unsigned short>(const RGBImage&);
template Image<int> createMonochromeImageFromRGBImage<int>(const RGBImage&);
template Image<unsigned int> createMonochromeImageFromRGBImage<unsigned int>(const RGBImage&);
template Image<float> createMonochromeImageFromRGBImage<float>(const RGBImage&);
template Image<double> createMonochromeImageFromRGBImage<double>(const RGBImage&);

} // namespace DataObjects
