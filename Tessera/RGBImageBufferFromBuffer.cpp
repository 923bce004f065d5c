/*
 * Turns a whole buffer into colour images by checking its frames, copying the global attributes
 * and converting plane 0 of each frame in order through createRGBImageFromBuffer.
 */
#include "Tessera/RGBImageBufferFromBuffer.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/RGBImageFromBuffer.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"

#include <QObject>

namespace DataObjects {

namespace {

// A depth of 0 passes here and is refused later, when plane 0 is converted.
void VerifySinglePlane(unsigned int depth)
{
    if (depth > 1)
        RTE_THROW(RTE::NotImplemented, QObject::tr("RGB image buffer doesn't support multiply z planes."));
}

} // namespace

RGBImageBuffer createRGBImageBufferFromBuffer(const BufferApi::I_Buffer& buffer)
{
    const unsigned int count = buffer.GetNumberOfFrames();
    RTE_VERIFY(count > 0, QStringLiteral("Given buffer has no frames"));
    // All frames are checked before the first conversion, so a deep last frame costs no wasted
    // pixel work.
    for (unsigned int i = 0; i < count; ++i)
        VerifySinglePlane(buffer.GetFrame(i)->GetSizeZ());
    RGBImageBuffer result;
    // The view only reads the buffer's attributes here.
    result.SetGlobalAttributes(AttributesContainer(BufferAttributes(const_cast<BufferApi::I_Buffer&>(buffer))));
    for (unsigned int i = 0; i < count; ++i)
        result.AppendImage(createRGBImageFromBuffer(buffer, i, 0));
    return result;
}

std::unique_ptr<RGBImageBuffer> createRGBImageBufferUPtrFromBuffer(const BufferApi::I_Buffer& buffer)
{
    // The temporary is moved into the new object, so no frame is duplicated or shared.
    return std::make_unique<RGBImageBuffer>(createRGBImageBufferFromBuffer(buffer));
}

} // namespace DataObjects
