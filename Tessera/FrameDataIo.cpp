/*
 * Moves single frames between image files and the two frame classes. One load and one save
 * template serve both pixel types, which they derive from what the frame's data() returns; the
 * public functions only pick the frame class. Loading copies the pixels out of the imported image,
 * while saving lends the frame's memory to a view for the length of the export.
 */
#include "Tessera/FrameDataIo.h"

#include "Tessera/DataObjectFiles.h"
#include "Tessera/FloatFrame.h"
#include "Tessera/FrameData.h"
#include "Tessera/ImageData.h"

#include "Keel/Exception.h"

#include <cstring>
#include <limits>

namespace DataObjects::FrameDataIo {

namespace {

template <class Frame>
std::unique_ptr<Frame> load(const QString& path)
{
    using T = std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<const Frame&>().data())>>;
    const std::unique_ptr<ImageDataVariant> read = ImportImageData(path, 0, 0);
    // The cast gives null for an image of another pixel type, which the caller gets as an empty
    // pointer and not as an exception.
    const auto* image = dynamic_cast<const ImageData<T>*>(read.get());
    if (!image)
        return nullptr;
    // A side beyond what a frame size holds would give an empty frame instead of the image.
    constexpr unsigned int largestSide = std::numeric_limits<int>::max();
    if (image->GetWidth() > largestSide || image->GetHeight() > largestSide)
        RTE_THROW(RTE::FileReadError, path);
    // The check above keeps these casts to int exact.
    auto frame = std::make_unique<Frame>(QSize(int(image->GetWidth()), int(image->GetHeight())));
    // A zero side leaves nothing to copy, and memcpy must not get a null pointer even for zero
    // bytes.
    if (frame->dataSize() > 0)
        std::memcpy(frame->data(), image->GetRawPointer(), frame->dataSize());
    return frame;
}

template <class Frame>
void saveFrame(const QString& path, const Frame& frame)
{
    using T = std::remove_cv_t<std::remove_pointer_t<decltype(frame.data())>>;
    // A view for reading only: the export copies the pixels into its buffer.
    const ImageData<T> view(const_cast<T*>(frame.data()), unsigned(frame.width()), unsigned(frame.height()), false);
    ExportImageData(view, path);
}

} // namespace

std::unique_ptr<FrameData> loadWord(const QString& path)
{
    return load<FrameData>(path);
}

std::unique_ptr<FloatFrame> loadFloat(const QString& path)
{
    return load<FloatFrame>(path);
}

void save(const QString& path, const FrameData& frame)
{
    saveFrame(path, frame);
}

void save(const QString& path, const FloatFrame& frame)
{
    saveFrame(path, frame);
}

} // namespace DataObjects::FrameDataIo
