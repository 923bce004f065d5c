#pragma once

#include "Tessera/DataType.h"

#include "Keel/Size3T.h"

#include <memory>

namespace Mv {
class LinearScale;
}

namespace DataObjects {

class Attributes;
class ImageVariant;

// A stack of images of any pixel type that share one attribute set and four scales;
// each plane keeps its own pixels, mask and scalar fields.
class ImageVolumeVariant
{
public:
    virtual ~ImageVolumeVariant();

    virtual Mv::LinearScale& GetScaleX() = 0;
    virtual const Mv::LinearScale& GetScaleX() const = 0;
    virtual void SetScaleX(const Mv::LinearScale& scale) = 0;
    virtual Mv::LinearScale& GetScaleY() = 0;
    virtual const Mv::LinearScale& GetScaleY() const = 0;
    virtual void SetScaleY(const Mv::LinearScale& scale) = 0;
    virtual Mv::LinearScale& GetScaleZ() = 0;
    virtual const Mv::LinearScale& GetScaleZ() const = 0;
    virtual void SetScaleZ(const Mv::LinearScale& scale) = 0;
    virtual Mv::LinearScale& GetScaleI() = 0;
    virtual const Mv::LinearScale& GetScaleI() const = 0;
    virtual void SetScaleI(const Mv::LinearScale& scale) = 0;
    virtual const Attributes& GetAttributes() const = 0;
    virtual Attributes& GetAttributes() = 0;
    virtual void SetAttributes(const Attributes& attributes) = 0;
    virtual Math::Size3T<unsigned int> GetSize() const = 0;
    virtual unsigned int GetWidth() const = 0;
    virtual unsigned int GetHeight() const = 0;
    virtual unsigned int GetDepth() const = 0;
    virtual const ImageVariant& getPlane(unsigned int z) const = 0;
    virtual ImageVariant& getPlane(unsigned int z) = 0;
    virtual std::shared_ptr<ImageVariant> getPlaneSPtr(unsigned int z) const = 0;
    virtual std::unique_ptr<ImageVolumeVariant> CreateCopy() const = 0;
    virtual E_DataType GetDataType() const = 0;
    // The planes of a volume of any pixel type, converted by the value rule of the pixel types.
    virtual void Assign(const ImageVolumeVariant& other) = 0;

protected:
    ImageVolumeVariant() = default;
    ImageVolumeVariant(const ImageVolumeVariant&) = default;
    ImageVolumeVariant& operator=(const ImageVolumeVariant&) = default;
};

// Equal width, height and depth.
bool SameSize(const Math::Size3T<unsigned int>& a, const Math::Size3T<unsigned int>& b);

} // namespace DataObjects
