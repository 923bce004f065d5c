/*
 * Converts between whole buffers and data objects. On reading, frame 0 alone decides the kind of
 * object, and both readers consume the buffer they are given. On writing, the type identifier of
 * the object picks the conversion, and profile lists are built here frame by frame.
 */
#include "Tessera/DataObjectFromBuffer.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/Image.h"
#include "Tessera/ImageMoveToBuffer.h"
#include "Tessera/ImageBufferFromBuffer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageToBuffer.h"
#include "Tessera/ProfileDataList.h"
#include "Tessera/RGBImageBufferFromBuffer.h"
#include "Tessera/RGBImageToBuffer.h"
#include "Tessera/TypeIds.h"
#include "Tessera/VectorBuffer.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"

#include <cstdint>

namespace DataObjects {

namespace {

// Being noreturn, it lets the readers end on a call to it without a return value.
[[noreturn]] void RefuseFrameType()
{
    RTE_THROW(RTE::Exception, QStringLiteral("Conversion from this buffer frame type to a DataObject not implemented yet."));
}

std::unique_ptr<Variant> ColourBuffer(const BufferApi::I_Buffer& buffer)
{
    return createRGBImageBufferUPtrFromBuffer(buffer);
}

} // namespace

std::unique_ptr<Variant> GetDataObjectFromBuffer(std::unique_ptr<BufferApi::I_Buffer> buffer)
{
    // A missing buffer is refused with the same error as an unknown frame type.
    if (!buffer)
        RefuseFrameType();
    if (buffer->IsVectorFrame(0)) {
        // The view writes its grids back into the buffer as it goes; the copy owns its data.
        const VectorBuffer view = GetVectorBufferFromBuffer(*buffer);
        return std::make_unique<VectorBuffer>(view);
    }
    BufferApi::I_Frame* frame = buffer->GetFrame(0);
    // Tested before the plain image cast, so a frame that answered to both would count as colour.
    if (dynamic_cast<BufferApi::I_FrameRGB32*>(frame))
        return ColourBuffer(*buffer);
    if (dynamic_cast<BufferApi::I_FrameImage*>(frame))
        return GetImageBuffer(std::move(*buffer), false);
    RefuseFrameType();
}

std::unique_ptr<Variant> GetDataObjectAsRGBFromBuffer(std::unique_ptr<BufferApi::I_Buffer> buffer)
{
    if (!buffer)
        RefuseFrameType();
    BufferApi::I_Frame* frame = buffer->GetFrame(0);
    const QString code = BufferApi::C_FrameAttributes(frame).GetString(Attr::rgbFrame);
    // The attribute is looked at before the image cast, so it can turn an image frame into colour:
    // an empty text or "0" leaves it an image, while "1" sends it to ColourBuffer.
    if (dynamic_cast<BufferApi::I_FrameRGB32*>(frame) || (!code.isEmpty() && code != QStringLiteral("0")))
        return ColourBuffer(*buffer);
    if (dynamic_cast<BufferApi::I_FrameImage*>(frame))
        return GetImageBuffer(std::move(*buffer), false);
    RefuseFrameType();
}

std::unique_ptr<BufferApi::I_Buffer> createBufferFromVariant(const Variant& object)
{
    // The identifier and the class must agree: the casts are to references, so a mismatch throws
    // std::bad_cast.
    const QString type = object.getTypeIdentifier();
    if (type == TypeIds::ImageBufferVariant)
        return CreateBufferFromImageBuffer(dynamic_cast<const ImageBufferVariant&>(object), true);
    if (type == TypeIds::RGBImageBuffer)
        return createRGB32BufferFromRGBImageBuffer(dynamic_cast<const RGBImageBuffer&>(object));
    if (type == TypeIds::VectorBuffer)
        return CreateBufferFromVectorBuffer(dynamic_cast<const VectorBuffer&>(object), true);
    if (type == TypeIds::ProfileDataList)
        return CreateBufferFromProfileData(dynamic_cast<const ProfileDataList&>(object));
    // An unknown kind is no error here, so callers must check for null.
    return nullptr;
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromProfileData(const ProfileDataList& list)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    // Held in a local of exactly 32 bits because SetArray is given its address along with
    // DT_INT32.
    const std::int32_t mode = list.GetPreferredDisplayMode();
    BufferApi::C_BufferAttributes attributes(buffer.get());
    attributes.SetArray(Attr::preferredDisplayMode, 1, BufferApi::DT_INT32, &mode);
    // A buffer read from a file carries the file's minimal version, which alone would make it an
    // image buffer again; plot mode "0" keeps it a profile buffer through every file form.
    attributes.SetString(Attr::viewPlotMode, QStringLiteral("0"));
    // After the mode and the mark, so that list attributes of those names win.
    BufferAttributes(*buffer).merge(list.getAttributes(), true);

    // Empty profiles get no frame, so frame and list indices can differ: with an empty second
    // profile of three, the third lands in frame 1.
    for (const ProfileData& profile : list) {
        if (profile.IsEmpty())
            continue;
        Image<double> image(static_cast<unsigned int>(profile.GetSize()), 1, false);
        image.SetScaleX(profile.GetXScale());
        image.SetScaleI(profile.GetYScale());
        unsigned int x = 0;
        // Only the y values become pixels, in point order: y values 4, 5, 6 fill columns 0, 1, 2.
        // The x positions are represented by the X scale alone.
        for (const QPointF point : profile)
            image(x++, 0) = point.y();
        image.SetAttributes(profile.getAttributes());
        // Set after the profile's attributes, so the profile's own title wins over an attribute of
        // that name.
        image.GetAttributes().setAttributeValue(Attr::title, profile.GetTitle());
        // The image is moved into its frame and must not be used after this; the buffer then takes
        // the frame over.
        Private::AppendFrame(*buffer, std::unique_ptr<BufferApi::I_FrameImage>(
                                          CreateFrameFromImageT(std::move(image), false)));
    }
    return buffer;
}

} // namespace DataObjects
