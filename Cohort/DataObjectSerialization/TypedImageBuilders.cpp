/*
 * Builds typed images, scalar fields and frame buffers out of raw element memory and untyped
 * images. Plane memory starts in a PlaneBlocks table, which owns one block per plane of each
 * frame; CreatePlaneImage then takes blocks out one at a time and leaves null behind, so the
 * table's destructor frees just what was not taken. Where the pixel type is known only at run
 * time, a dispatch on the type value picks the template instance. The template bodies live here,
 * so callers elsewhere depend on the explicit instantiations at the end.
 */
#include "Cohort/DataObjectSerialization/TypedImageBuilders.h"

#include "Keel/Exception.h"
#include "Tessera/ElementMemory.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageData.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/LazyMask.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include <cstring>

namespace DataObjects {

// Consumes the image in either case: a matching type is handed on as the same object, with no
// pixel copied, while another type yields a new image and the source is destroyed when the call
// returns.
template <class T>
std::unique_ptr<Image<T>> ConvertToImageT(std::unique_ptr<ImageVariant> image)
{
    RTE_VERIFY(image, QStringLiteral("Image is null"));
    if (image->GetDataType() == PixelTypeOf<T>())
        return std::unique_ptr<Image<T>>(&dynamic_cast<Image<T>&>(*image.release()));
    // The generic lambda is instantiated for each type the dispatch supports, and S is the
    // source's actual pixel type, so the cast names the concrete class.
    return Private::DispatchPixelType(image->GetDataType(), QStringLiteral("Unsupported image type"), [&](auto type) {
        using S = typename decltype(type)::type;
        return std::make_unique<Image<T>>(dynamic_cast<const Image<S>&>(*image), true, true);
    });
}

} // namespace DataObjects

namespace SetApi::Private {

// The table is filled with nulls before the first allocation, so Free can run over a half-filled
// table. The catch block is needed because a constructor that throws never gets its destructor
// run.
template <class T>
PlaneBlocks<T>::PlaneBlocks(unsigned width, unsigned height, unsigned planesPerFrame, unsigned frameCount)
    : m_blocks(frameCount, std::vector<T*>(planesPerFrame, nullptr))
{
    try {
        for (std::vector<T*>& frame : m_blocks)
            for (T*& block : frame)
                block = DataObjects::Private::AllocateElements<T>(width, height);
    } catch (...) {
        Free();
        throw;
    }
}

template <class T>
PlaneBlocks<T>::~PlaneBlocks()
{
    Free();
}

template <class T>
void PlaneBlocks<T>::Free()
{
    // Blocks already taken are null here and still go to FreeElements, so it has to accept null.
    // Resetting each entry makes a second Free harmless.
    for (std::vector<T*>& frame : m_blocks)
        for (T*& block : frame) {
            DataObjects::Private::FreeElements(block);
            block = nullptr;
        }
}

// The block is passed by reference because ownership moves: the caller's pointer is cleared once
// the ImageData holds the memory, otherwise both would free it. A null block, such as one taken
// before, is rejected.
template <class T>
std::unique_ptr<DataObjects::Image<T>> CreatePlaneImage(T*& block, unsigned width, unsigned height)
{
    RTE_VERIFY(block, QStringLiteral("data-pointer is null"));
    DataObjects::ImageData<T> data(block, width, height, true);
    block = nullptr;
    // The mask is made on first use, all valid: most files carry none.
    return std::make_unique<DataObjects::Image<T>>(std::move(data),
                                                   std::make_unique<DataObjects::LazyMask>(width, height, true));
}

// The values carry no type of their own, so they must be tightly packed elements of the type
// given, as many as the new ImageData holds: 12 float elements mean 48 bytes read.
void AddTypedScalarField(DataObjects::ScalarFields& fields, BufferApi::E_DataType type, const QString& name,
                         unsigned width, unsigned height, const void* values)
{
    DataObjects::Private::DispatchPixelType(type, QStringLiteral("Unsupported scalar data type"), [&](auto tag) {
        using T = typename decltype(tag)::type;
        auto data = std::make_unique<DataObjects::ImageData<T>>(width, height);
        std::memcpy(data->GetRawPointer(), values, std::size_t(data->size()) * sizeof(T));
        fields.Add(name, std::make_unique<DataObjects::ScalarField<T>>(std::move(data), Mv::LinearScale()));
    });
}

// Turns each row of the first plane of frame 0 into a frame of height 1; other frames and planes
// are not read. A plane 5 wide with 3 rows gives 3 frames of 5 x 1, and frame 2 starts at source
// element 10.
template <class T>
std::unique_ptr<DataObjects::ImageBuffer<T>> SplitRowsIntoFrames(const DataObjects::ImageBuffer<T>& source)
{
    const DataObjects::Image<T>& plane = source.getFrame(0).getPlane(0);
    const unsigned width = plane.GetWidth();
    const unsigned rows = plane.GetHeight();
    auto split = std::make_unique<DataObjects::ImageBuffer<T>>(width, 1, 1, rows, true);
    split->SetGlobalAttributes(source.GetGlobalAttributes());
    const DataObjects::Attributes& attributes = source.getFrame(0).GetAttributes();
    const auto* mask = reinterpret_cast<const unsigned char*>(plane.GetMask().GetRawPointer());
    for (unsigned r = 0; r < rows; ++r) {
        DataObjects::ImageVolume<T>& frame = split->getFrame(r);
        DataObjects::Image<T>& row = frame.getPlane(0);
        std::memcpy(row.GetRawPointer(), plane.GetRawPointer() + std::size_t(r) * width, width * sizeof(T));
        // Mask entries are copied as one byte per pixel, hence width without a sizeof factor.
        std::memcpy(row.GetMask().GetRawPointer(), mask + std::size_t(r) * width, width);
        row.SetScaleX(plane.GetScaleX());
        // Y scale is copied unchanged to each frame, so a row's place in the source survives only
        // as its frame index.
        row.SetScaleY(plane.GetScaleY());
        row.SetScaleZ(plane.GetScaleZ());
        row.SetScaleI(plane.GetScaleI());
        frame.SetAttributes(attributes);
    }
    return split;
}

// A pixel type missing from this list compiles in callers but fails at link time.
#define BRINDLE_TYPED_BUILDERS(T)                                                                                  \
    template class PlaneBlocks<T>;                                                                                 \
    template std::unique_ptr<DataObjects::Image<T>> CreatePlaneImage<T>(T*&, unsigned, unsigned);
BRINDLE_TYPED_BUILDERS(unsigned char)
BRINDLE_TYPED_BUILDERS(unsigned short)
BRINDLE_TYPED_BUILDERS(int)
BRINDLE_TYPED_BUILDERS(unsigned int)
BRINDLE_TYPED_BUILDERS(float)
BRINDLE_TYPED_BUILDERS(double)
#undef BRINDLE_TYPED_BUILDERS

template std::unique_ptr<DataObjects::ImageBuffer<unsigned short>> SplitRowsIntoFrames<unsigned short>(
    const DataObjects::ImageBuffer<unsigned short>&);
template std::unique_ptr<DataObjects::ImageBuffer<float>> SplitRowsIntoFrames<float>(
    const DataObjects::ImageBuffer<float>&);

} // namespace SetApi::Private

namespace DataObjects {

// These stand in a reopened DataObjects because an explicit instantiation has to appear in a
// namespace enclosing its template.
template std::unique_ptr<Image<unsigned char>> ConvertToImageT<unsigned char>(std::unique_ptr<ImageVariant>);
template std::unique_ptr<Image<unsigned short>> ConvertToImageT<unsigned short>(std::unique_ptr<ImageVariant>);
template std::unique_ptr<Image<int>> ConvertToImageT<int>(std::unique_ptr<ImageVariant>);
template std::unique_ptr<Image<unsigned int>> ConvertToImageT<unsigned int>(std::unique_ptr<ImageVariant>);
template std::unique_ptr<Image<float>> ConvertToImageT<float>(std::unique_ptr<ImageVariant>);
template std::unique_ptr<Image<double>> ConvertToImageT<double>(std::unique_ptr<ImageVariant>);

} // namespace DataObjects
