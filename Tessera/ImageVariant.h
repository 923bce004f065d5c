#pragma once

#include "Tessera/DataType.h"

#include "Keel/Size2T.h"

#include <memory>

namespace Mv {
class LinearScale;
}

namespace DataObjects {

class Attributes;
class ImageDataVariant;
class Mask;
class MaskStrategy;
class ScalarFields;

// An image of any pixel type: pixel data with a mask, four axis scales, attributes and
// named scalar fields, through which volumes, buffers and conversions handle images
// without knowing the pixel type.
class ImageVariant
{
public:
    using SPtr = std::shared_ptr<ImageVariant>;

    virtual ~ImageVariant();

    // The mask; a lazily made mask is made here.
    virtual const Mask& GetMask() const = 0;
    virtual Mask& GetMask() = 0;
    virtual E_DataType GetDataType() const = 0;
    virtual const Mv::LinearScale& GetScaleX() const = 0;
    virtual Mv::LinearScale& GetScaleX() = 0;
    // Setters write the values into the scale object the image holds, which every other
    // holder of it sees.
    virtual void SetScaleX(const Mv::LinearScale& scale) = 0;
    virtual const Mv::LinearScale& GetScaleY() const = 0;
    virtual Mv::LinearScale& GetScaleY() = 0;
    virtual void SetScaleY(const Mv::LinearScale& scale) = 0;
    virtual const Mv::LinearScale& GetScaleZ() const = 0;
    virtual Mv::LinearScale& GetScaleZ() = 0;
    virtual void SetScaleZ(const Mv::LinearScale& scale) = 0;
    virtual const Mv::LinearScale& GetScaleI() const = 0;
    virtual Mv::LinearScale& GetScaleI() = 0;
    virtual void SetScaleI(const Mv::LinearScale& scale) = 0;
    virtual const Attributes& GetAttributes() const = 0;
    virtual Attributes& GetAttributes() = 0;
    // Replaces the content of the image's attribute set, which stays the same object.
    virtual void SetAttributes(const Attributes& attributes) = 0;
    virtual const ScalarFields& GetScalarFields() const = 0;
    virtual ScalarFields& GetScalarFields() = 0;
    virtual const Math::Size2T<unsigned int>& GetSize() const = 0;
    virtual unsigned int GetWidth() const = 0;
    virtual unsigned int GetHeight() const = 0;
    // A deep copy that shares nothing with this image.
    virtual std::unique_ptr<ImageVariant> CreateCopy() const = 0;
    virtual std::shared_ptr<const Mask> GetMaskSPtr() const = 0;
    virtual std::shared_ptr<Mask> GetMaskSPtr() = 0;
    virtual std::shared_ptr<const ImageDataVariant> GetImageDataSPtr() const = 0;
    virtual std::shared_ptr<ImageDataVariant> GetImageDataSPtr() = 0;
    virtual const ImageDataVariant& GetImageData() const = 0;
    virtual ImageDataVariant& GetImageData() = 0;
    virtual bool IsMaskSpawned() const = 0;
    virtual void ReplaceMaskStrategy(std::unique_ptr<MaskStrategy> strategy) = 0;
    // Pixels (converted by the value rule of the pixel types), mask, scales, attributes
    // and scalar fields of an image of any pixel type and of the same size.
    virtual void Assign(const ImageVariant& other) = 0;

protected:
    ImageVariant() = default;
    ImageVariant(const ImageVariant&) = default;
    ImageVariant& operator=(const ImageVariant&) = default;
};

} // namespace DataObjects
