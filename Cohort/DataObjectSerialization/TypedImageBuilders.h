#pragma once

// Typed data objects from what the buffer-library reader got out of a file: images over pixel
// blocks, image buffers, typed scalar fields and the one-row-per-frame form of older profiles.

#include "Stratum/DataType.h"

#include <QString>

#include <memory>
#include <vector>

namespace DataObjects {

class ImageVariant;
class ScalarFields;
template <class T>
class Image;
template <class T>
class ImageBuffer;

// The image as an image of T: itself when it is one, else a converted copy with its mask,
// scales, attributes and scalar fields. An empty pointer raises "Image is null", another pixel
// type than the six "Unsupported image type". Instantiated for the six pixel types.
template <class T>
std::unique_ptr<Image<T>> ConvertToImageT(std::unique_ptr<ImageVariant> image);

} // namespace DataObjects

namespace SetApi::Private {

// Pixel blocks of T per frame, per plane, allocated as images release them; a block becomes an
// image's when its pointer is set to null, and the blocks left are freed with the holder.
template <class T>
class PlaneBlocks
{
public:
    PlaneBlocks(unsigned width, unsigned height, unsigned planesPerFrame, unsigned frameCount);
    ~PlaneBlocks();
    PlaneBlocks(const PlaneBlocks&) = delete;
    PlaneBlocks& operator=(const PlaneBlocks&) = delete;

    T*& at(unsigned frame, unsigned plane) { return m_blocks.at(frame).at(plane); }

private:
    void Free();

    std::vector<std::vector<T*>> m_blocks;
};

// An image over the block of width x height pixels, which it takes over (the pointer is set to
// null then); every mask element valid. A null block raises "data-pointer is null".
template <class T>
std::unique_ptr<DataObjects::Image<T>> CreatePlaneImage(T*& block, unsigned width, unsigned height);
// A field of the element type under the name, holding a copy of width x height values; a field
// of that name is replaced.
void AddTypedScalarField(DataObjects::ScalarFields& fields, BufferApi::E_DataType type, const QString& name,
                         unsigned width, unsigned height, const void* values);
// Every row of plane 0 of frame 0 as a frame of its own, with its mask bytes, the scales of that
// plane and copies of the frame's and the global attributes. For unsigned short and float.
template <class T>
std::unique_ptr<DataObjects::ImageBuffer<T>> SplitRowsIntoFrames(const DataObjects::ImageBuffer<T>& source);

} // namespace SetApi::Private
