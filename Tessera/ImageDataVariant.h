#pragma once

#include "Tessera/DataType.h"

#include "Keel/Size2T.h"

#include <memory>

namespace DataObjects {

// Image data of any pixel type: a row-major block of width x height pixels.
class ImageDataVariant
{
public:
    virtual ~ImageDataVariant();

    virtual const Math::Size2T<unsigned int>& GetSize() const = 0;
    virtual unsigned int GetWidth() const = 0;
    virtual unsigned int GetHeight() const = 0;
    virtual std::unique_ptr<ImageDataVariant> CreateCopy() const = 0;
    virtual E_DataType GetDataType() const = 0;
    virtual bool HasOwnerShip() const = 0;
    // Copies or converts the values of image data of any pixel type and of the same size
    // into this object's pixels; pixel type, size and memory stay.
    virtual void Assign(const ImageDataVariant& other) = 0;

protected:
    ImageDataVariant() = default;
    ImageDataVariant(const ImageDataVariant&) = default;
    ImageDataVariant& operator=(const ImageDataVariant&) = default;
};

} // namespace DataObjects
