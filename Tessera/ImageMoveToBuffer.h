#pragma once

#include "Tessera/ImageToBuffer.h"

#include <QString>

#include <memory>
#include <vector>

namespace DataObjects {

class ImageVolumeVariant;
class Mask;

// Images, pixel blocks and scalar fields given up by the caller become frame data. An
// array that its block, mask or field owns changes hands: the frame's plane adopts it and
// the source keeps its size but no array, so it may only be destroyed or given new data.
// A source that views memory of someone else is copied and stays as it was. Everything
// that could refuse the move is checked before the first array is released.

// A one-plane frame over the block's pixels, with the preset scales ("pixel", "count").
template <class T>
BufferApi::I_FrameImage* CreateFrameFromImageDataT(ImageData<T>&& data);
// A one-plane frame with the image's pixels, scales, attributes, scalar fields (as typed
// scalars) and, with withMask, its mask; without withMask the mask stays in the image.
template <class T>
BufferApi::I_FrameImage* CreateFrameFromImageT(Image<T>&& image, bool withMask);
// The block becomes plane 0 of the typed scalar of the name, which replaces one of that
// name of any element type. The block must have the frame's size; on a frame of several
// planes an owning block is copied as well, since it fills one plane only.
template <class T>
void MoveScalarFieldToFrameT(ImageData<T>& data, BufferApi::I_Frame& frame, const QString& name);

BufferApi::I_FrameImage* CreateFrameFromImage(ImageVariant&& image, bool withMask);
BufferApi::I_FrameImage* CreateFrameFromImageData(ImageDataVariant&& data);
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImage(ImageVariant&& image, bool withMask);
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageData(ImageDataVariant&& data);
void MoveScalarFieldToFrame(ImageDataVariant& data, BufferApi::I_Frame& frame, const QString& name);
// Every field into the typed scalar of its name, with the field's intensity scale as the
// component's scale. The fields keep their names and scales.
void MoveScalarFieldsToFrame(ScalarFields&& fields, BufferApi::I_FrameImage& frame);
// Field N of every z-plane into plane z of the typed scalar N. Every z-plane must hold the
// same names with blocks of one pixel type; all blocks of a name move when all of them own
// their arrays, else all are copied.
void MoveScalarFieldsFromVolumeToFrame(ImageVolumeVariant& volume, BufferApi::I_FrameImage& frame);

namespace Private {

// Adds "MASK" over the masks' arrays (plane z from mask z) when every mask owns one, else
// over copies of them.
void AddMasks(BufferApi::I_Frame& frame, const std::vector<Mask*>& masks);

// Refuses, before anything changes, fields that MoveScalarFieldsFromVolumeToFrame cannot
// move: names not on every z-plane, blocks of differing pixel types or of another size.
void VerifyScalarFieldsOfVolume(const ImageVolumeVariant& volume);

} // namespace Private

} // namespace DataObjects
