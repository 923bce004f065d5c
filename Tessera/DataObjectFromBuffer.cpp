#include "Tessera/DataObjectFromBuffer.h"

#include "Tessera/ImageBufferFromBuffer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageToBuffer.h"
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

namespace DataObjects {

namespace {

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
    if (!buffer)
        RefuseFrameType();
    if (buffer->IsVectorFrame(0)) {
        // The view writes its grids back into the buffer as it goes; the copy owns its data.
        const VectorBuffer view = GetVectorBufferFromBuffer(*buffer);
        return std::make_unique<VectorBuffer>(view);
    }
    BufferApi::I_Frame* frame = buffer->GetFrame(0);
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
    if (dynamic_cast<BufferApi::I_FrameRGB32*>(frame) || (!code.isEmpty() && code != QStringLiteral("0")))
        return ColourBuffer(*buffer);
    if (dynamic_cast<BufferApi::I_FrameImage*>(frame))
        return GetImageBuffer(std::move(*buffer), false);
    RefuseFrameType();
}

std::unique_ptr<BufferApi::I_Buffer> createBufferFromVariant(const Variant& object)
{
    const QString type = object.getTypeIdentifier();
    if (type == TypeIds::ImageBufferVariant)
        return CreateBufferFromImageBuffer(dynamic_cast<const ImageBufferVariant&>(object), true);
    if (type == TypeIds::RGBImageBuffer)
        return createRGB32BufferFromRGBImageBuffer(dynamic_cast<const RGBImageBuffer&>(object));
    if (type == TypeIds::VectorBuffer)
        return CreateBufferFromVectorBuffer(dynamic_cast<const VectorBuffer&>(object), true);
    return nullptr;
}

} // namespace DataObjects
