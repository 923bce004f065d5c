#pragma once

#include "Tessera/DataType.h"

#include "Keel/Size2T.h"

#include <memory>

namespace Mv {
class LinearScale;
}

namespace DataObjects {

class ImageDataVariant;

// A scalar field of any pixel type: one value per pixel of an image with an intensity
// scale that gives the values their physical meaning.
class ScalarFieldVariant
{
public:
    virtual ~ScalarFieldVariant();

    virtual const Math::Size2T<unsigned int>& GetSize() const = 0;
    virtual unsigned int GetWidth() const = 0;
    virtual unsigned int GetHeight() const = 0;
    virtual const Mv::LinearScale& GetScaleI() const = 0;
    // Sets the values of the field's scale object, which its other holders see.
    virtual void SetScaleI(const Mv::LinearScale& scale) = 0;
    virtual std::unique_ptr<ScalarFieldVariant> CreateCopy() const = 0;
    // A new field that takes this field's data and scale; this field keeps neither.
    virtual std::unique_ptr<ScalarFieldVariant> MoveFrom() = 0;
    // Values and scale of a field of the same pixel type and size, into this field's memory.
    virtual void DeepCopyFrom(const ScalarFieldVariant& source) = 0;
    virtual void InitializeWithZeros() = 0;
    virtual ImageDataVariant& GetData() = 0;
    virtual const ImageDataVariant& GetData() const = 0;
    virtual std::shared_ptr<ImageDataVariant> ShareData() = 0;
    virtual std::shared_ptr<const ImageDataVariant> ShareData() const = 0;
    virtual E_DataType GetDataType() const = 0;
    virtual bool HasSameType(const ScalarFieldVariant& other) const = 0;
    virtual void Assign(const ScalarFieldVariant& source) = 0;

protected:
    ScalarFieldVariant() = default;
    ScalarFieldVariant(const ScalarFieldVariant&) = default;
    ScalarFieldVariant& operator=(const ScalarFieldVariant&) = default;
};

} // namespace DataObjects
