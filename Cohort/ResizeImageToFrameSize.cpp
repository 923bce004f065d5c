/*
 * Copies the rectangle that a source image and the requested frame have in common, starting at
 * column 0 and row 0, and keeps the mask and the real frame size in step with the pixels. The
 * typed template does the work, and the variant form finds the pixel type and calls it. The
 * extraction functions stand apart from this: they take a single plane out of a buffer as a copy.
 */
#include "Cohort/ResizeImageToFrameSize.h"

#include "Stratum/I_Buffer.h"
#include "Tessera/CameraAttributes.h"
#include "Tessera/FrameSizeNames.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageFromBuffer.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace SetApi {

template <class T>
std::unique_ptr<DataObjects::Image<T>> ResizeImageToFrameSize(const DataObjects::Image<T>& image,
                                                              const Math::Size2T<unsigned int>& frameSize)
{
    // Lower case is the source and upper case the target. Row offsets below use w for reading and
    // W for writing, and mixing them up would shear the picture.
    const unsigned int w = image.GetWidth();
    const unsigned int h = image.GetHeight();
    const unsigned int W = frameSize.width;
    const unsigned int H = frameSize.height;
    auto resized = std::make_unique<DataObjects::Image<T>>(W, H, false);
    DataObjects::Mask& mask = resized->GetMask();
    // Only a larger width or height leaves pixels that the copy does not reach. From 4x4 to 6x3,
    // the loop writes 4 columns of 3 rows, and columns 4 and 5 keep the zeros and the false mask
    // set here. Otherwise the loop writes every pixel.
    if (W > w || H > h) {
        std::fill(resized->begin(), resized->end(), T(0));
        std::fill(mask.begin(), mask.end(), false);
    }
    const unsigned int columns = std::min(W, w);
    const unsigned int rows = std::min(H, h);
    const bool sourceMask = image.IsMaskSpawned();
    for (unsigned int y = 0; y < rows; ++y) {
        // The row is widened before the multiplication, since row 70000 of an image 70000 wide
        // starts at 4900000000, beyond 32 bits.
        std::copy_n(image.GetRawPointer() + std::size_t(y) * w, columns, resized->GetRawPointer() + std::size_t(y) * W);
        bool* maskRow = mask.begin() + std::size_t(y) * W;
        // A source without a spawned mask counts as valid throughout, and its mask is not
        // requested. The memcpy counts bytes, which fits because a bool takes one.
        if (sourceMask)
            std::memcpy(maskRow, image.GetMask().begin() + std::size_t(y) * w, columns);
        else
            std::fill_n(maskRow, columns, true);
    }
    resized->SetScaleX(image.GetScaleX());
    resized->SetScaleY(image.GetScaleY());
    resized->SetScaleZ(image.GetScaleZ());
    resized->SetScaleI(image.GetScaleI());
    // The attributes have to be in place before the block below, which reads the real frame size
    // from them and may replace it.
    resized->SetAttributes(image.GetAttributes());

    DataObjects::Attributes& attributes = resized->GetAttributes();
    if (W == w && H == h) {
        // At equal size an existing entry is read and set again, but a missing one is not added.
        if (attributes.contains(DataObjects::realFrameSizeName)) {
            const unsigned int unreadable = std::numeric_limits<unsigned int>::max();
            DataObjects::setRealFrameSize(attributes, DataObjects::GetRealFrameSize(attributes, {unreadable, unreadable}));
        }
    } else if (!attributes.contains(DataObjects::realFrameSizeName)) {
        // Without an entry the whole source is real, so a pure cut needs none. From 4x4 to 6x3 the
        // real size becomes 4x3.
        if (W > w || H > h)
            DataObjects::setRealFrameSize(attributes, Math::Size2T<unsigned int>(std::min(w, W), std::min(h, H)));
    } else {
        // Should GetRealFrameSize hand back this second argument, no frame can exceed it and the
        // entry stays as it is.
        const unsigned int unreadable = std::numeric_limits<unsigned int>::max();
        const Math::Size2T<unsigned int> real = DataObjects::GetRealFrameSize(attributes, {unreadable, unreadable});
        // The real part can't grow by padding. A source with a real size of 5x8 brought to 10x6
        // gets 5x6.
        if (W > real.width || H > real.height)
            DataObjects::setRealFrameSize(attributes,
                                          Math::Size2T<unsigned int>(std::min(W, real.width), std::min(H, real.height)));
    }
    return resized;
}

std::unique_ptr<DataObjects::ImageVariant> ResizeImageVariantToFrameSize(const DataObjects::ImageVariant& image,
                                                                         const Math::Size2T<unsigned int>& frameSize)
{
    return DataObjects::Private::DispatchPixelType(
        image.GetDataType(), QStringLiteral("Unsupported image type"),
        [&](auto type) -> std::unique_ptr<DataObjects::ImageVariant> {
            using T = typename decltype(type)::type;
            // The cast throws std::bad_cast if the reported data type does not match the actual
            // image class.
            return ResizeImageToFrameSize(dynamic_cast<const DataObjects::Image<T>&>(image), frameSize);
        });
}

std::unique_ptr<DataObjects::ImageVariant> ExtractPlaneFromBuffer(std::unique_ptr<BufferApi::I_Buffer> buffer,
                                                                  unsigned int frame, unsigned int plane)
{
    std::unique_ptr<DataObjects::ImageVariant> copy;
    {
        // The inner block destroys the view while the buffer still exists, so only the copy is
        // left when the buffer is freed.
        const std::unique_ptr<const DataObjects::ImageVariant> view = DataObjects::GetImage(*buffer, frame, plane);
        copy = view->CreateCopy();
    }
    buffer.reset();
    return copy;
}

std::unique_ptr<DataObjects::ImageVariant> ExtractPlaneFromImageBufferVariant(
    const DataObjects::ImageBufferVariant& buffer, unsigned int frame, unsigned int plane)
{
    // The copy is made within the one expression, while temporaries returned along the way are
    // still alive.
    return buffer.getFrame(frame).getPlane(plane).CreateCopy();
}

// The template's body is visible only here, so a pixel type that other files use directly has to
// be listed below.
#define BRINDLE_RESIZE_IMAGE(T)                                                                                    \
    template std::unique_ptr<DataObjects::Image<T>> ResizeImageToFrameSize<T>(const DataObjects::Image<T>&,       \
                                                                              const Math::Size2T<unsigned int>&);
BRINDLE_RESIZE_IMAGE(unsigned char)
BRINDLE_RESIZE_IMAGE(unsigned short)
BRINDLE_RESIZE_IMAGE(int)
BRINDLE_RESIZE_IMAGE(unsigned int)
BRINDLE_RESIZE_IMAGE(float)
BRINDLE_RESIZE_IMAGE(double)
#undef BRINDLE_RESIZE_IMAGE

} // namespace SetApi
