/*
 * Recognises colour data and converts it to RGBImage along two paths. An RGB frame's quads are
 * read directly, while a Bayer pattern goes through BayerTransformer as 16-bit pixels with its
 * pattern code in an attribute. For frames, the attributes, mask and scales are taken over last,
 * once the pixels exist. Images that are not in a buffer use the same transformer but skip that
 * last step.
 */
#include "Tessera/RGBImageFromBuffer.h"

#include "Tessera/Attributes.h"
#include "Tessera/BayerTransformer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/Image.h"
#include "Tessera/MaskFromBuffer.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/CNumberText.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"

namespace DataObjects {

namespace {

// These codes pass through WidenedPattern unchanged, and any other becomes 1: 513 stays 513, but 2
// turns into 1.
bool IsKnownPattern(int code)
{
    return code == 1 || code == 257 || code == 513 || code == 769;
}

// The pixels of plane z of an image frame, or a refusal when the frame has no such plane.
template <class T>
T* PlanePixels(const BufferApi::I_FrameImage& frame, unsigned int z)
{
    // The plane index is tested first, so the frame is not asked for a plane it lacks: with one
    // plane, z = 1 gives null and is refused below.
    void* data = z < frame.GetSizeZ() ? frame.GetImagePlaneData(z) : nullptr;
    RTE_VERIFY(data != nullptr, QStringLiteral("z-plane does not exist"));
    return static_cast<T*>(data);
}

// A view of the plane's pixels with attributes of its own, so that nothing set on it
// reaches the frame.
template <class T>
Image<T> PlaneView(const BufferApi::I_FrameImage& frame, unsigned int z)
{
    return Image<T>(PlanePixels<T>(frame, z), Math::Size2T<unsigned int>(frame.GetSizeX(), frame.GetSizeY()), false,
                    true);
}

// The Bayer image of an 8-bit pattern: 16-bit pixels and a code the transformer knows.
Image<unsigned short> WidenedPattern(const Image<unsigned char>& pattern, int code)
{
    Image<unsigned short> wide(pattern, true, true);
    wide.GetAttributes().setAttributeValue(Attr::rgbFrame, IsKnownPattern(code) ? code : 1);
    return wide;
}

// Runs after the image has been built, because it assigns the mask and scales over those the
// constructor or the transformer left there.
void TakeFrameMetadata(RGBImage& image, const BufferApi::I_Frame& frame, unsigned int z)
{
    // The view only reads the frame's attributes here.
    image.GetAttributes().merge(BufferAttributes(const_cast<BufferApi::I_Frame&>(frame)), true);
    image.GetMask() = Private::GetOrCreateMask(frame, z, false);
    image.SetScaleX(frame.GetScaleX());
    image.SetScaleY(frame.GetScaleY());
    image.SetScaleI(frame.GetScaleI());
}

} // namespace

bool isRGBFrame(const BufferApi::I_Frame& frame)
{
    return frame.GetDataType() == BufferApi::DT_RGB;
}

bool isRGBBuffer(const BufferApi::I_Buffer& buffer)
{
    const BufferApi::I_Frame* frame = buffer.GetFrame(0);
    return frame != nullptr && isRGBFrame(*frame);
}

// Having the attribute is not enough: a code of 0 or less marks an image that is not a pattern.
bool isBayerPatternImage(const Attributes& attributes)
{
    return attributes.contains(Attr::rgbFrame) && attributes.attributeValue(Attr::rgbFrame).value<int>() > 0;
}

bool isBayerPatternImage(const BufferApi::I_Frame& frame)
{
    return isBayerPatternImage(BufferAttributes(const_cast<BufferApi::I_Frame&>(frame)));
}

bool isBayerPatternImage(const BufferApi::I_Buffer& buffer, unsigned int frameIndex)
{
    const BufferApi::I_Frame* frame = buffer.GetFrame(frameIndex);
    return frame != nullptr && isBayerPatternImage(*frame);
}

// A float image carrying a positive code is still not a pattern, matching the pixel types
// createRGBImageFromImage accepts.
bool isBayerPatternImage(const ImageVariant& image)
{
    const E_DataType type = image.GetDataType();
    return (type == DT_WORD || type == DT_BYTE) && isBayerPatternImage(image.GetAttributes());
}

// One pattern frame at any index is enough, and the search stops there; a buffer without frames
// gives false.
bool hasBayerPatternImage(const BufferApi::I_Buffer& buffer)
{
    for (unsigned int i = 0; i < buffer.GetNumberOfFrames(); ++i) {
        if (isBayerPatternImage(buffer, i))
            return true;
    }
    return false;
}

RGBImage createRGBImageFromBuffer(const BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z)
{
    BufferApi::I_Frame* frame = buffer.GetFrame(frameIndex);
    // The RGB test comes first, so a pattern code on an RGB frame does not send it to the
    // transformer.
    if (const auto* rgb = dynamic_cast<const BufferApi::I_FrameRGB32*>(frame)) {
        RGBImage image(PlanePixels<const RgbQuad>(*rgb, z), frame->GetSizeX(), frame->GetSizeY());
        TakeFrameMetadata(image, *frame, z);
        return image;
    }
    // The code is read as text and parsed here, then handed on as an integer; a text of 0 is
    // refused by the check below.
    const QString text = BufferApi::C_FrameAttributes(frame).GetString(Attr::rgbFrame);
    const int code = BufferApi::Private::ReadInteger(text.toLatin1());
    RTE_VERIFY(code >= 1, QStringLiteral("Invalid RGB frame"));

    const auto* imageFrame = dynamic_cast<const BufferApi::I_FrameImage*>(frame);
    // A frame that is not an image frame keeps the unknown type and ends in the exception below,
    // so imageFrame is dereferenced only when it is not null.
    const BufferApi::E_DataType type = imageFrame ? frame->GetDataType() : BufferApi::DT_UNKNOWN;
    BayerTransformer transformer;
    RGBImage image = [&]() {
        if (type == BufferApi::DT_WORD) {
            Image<unsigned short> pattern = PlaneView<unsigned short>(*imageFrame, z);
            // Sets the parsed integer on the view's own attributes, leaving the frame's attribute
            // as it was. Unlike the 8-bit path, the code is not mapped to a known one.
            pattern.GetAttributes().setAttributeValue(Attr::rgbFrame, code);
            return transformer.createRGBImage(pattern);
        }
        if (type == BufferApi::DT_BYTE)
            return transformer.createRGBImage(WidenedPattern(PlaneView<unsigned char>(*imageFrame, z), code));
        RTE_THROW(RTE::Exception, QStringLiteral("Invalid RGB image type"));
    }();
    TakeFrameMetadata(image, *frame, z);
    return image;
}

// A 16-bit image goes to the transformer as it is, with its own attributes; an 8-bit one is first
// widened into a separate image, so the argument is not modified. Other pixel types reach the
// exception even with a positive code.
RGBImage createRGBImageFromImage(const ImageVariant& image)
{
    const int code = image.GetAttributes().attributeValue(Attr::rgbFrame).value<int>();
    RTE_VERIFY(code > 0, QStringLiteral("Invalid RGB frame"));
    BayerTransformer transformer;
    if (const auto* word = dynamic_cast<const Image<unsigned short>*>(&image))
        return transformer.createRGBImage(*word);
    if (const auto* byte = dynamic_cast<const Image<unsigned char>*>(&image))
        return transformer.createRGBImage(WidenedPattern(*byte, code));
    RTE_THROW(RTE::Exception, QStringLiteral("not a rgb frame"));
}

} // namespace DataObjects
