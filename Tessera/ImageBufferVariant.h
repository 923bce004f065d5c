#pragma once

#include "Tessera/DataType.h"
#include "Tessera/Variant.h"

#include <QMetaType>
#include <QString>

#include <memory>

namespace Mv {
class LinearScale;
}

namespace DataObjects {

class Attributes;
class ImageVolumeVariant;

// A sequence of frames of any pixel type, each an image volume, with one set of global
// attributes; the per-frame attributes and scales live in the frames.
class ImageBufferVariant : public Variant
{
public:
    using ConstSPtr = std::shared_ptr<const ImageBufferVariant>;

    ~ImageBufferVariant() override;

    // "ImageBufferVariant" for every pixel type.
    QString getTypeIdentifier() const override;
    // Copies of the global attributes and, per frame, of its attributes and four scales.
    GlobalAndFrameAttributes getAllAttributes() const override;

    virtual E_DataType GetDataType() const = 0;
    virtual Attributes& GetGlobalAttributes() = 0;
    virtual const Attributes& GetGlobalAttributes() const = 0;
    // Replaces the content of the global set, which stays the same object.
    virtual void SetGlobalAttributes(const Attributes& attributes) = 0;
    // Writes the global and per-frame attributes of a bundle back; its scales are not read.
    // A bundle with another number of frames is refused before anything is written.
    virtual void setAllAttributes(const GlobalAndFrameAttributes& attributes);
    virtual ImageVolumeVariant& getFrame(unsigned int index) = 0;
    virtual const ImageVolumeVariant& getFrame(unsigned int index) const = 0;
    virtual std::shared_ptr<const ImageVolumeVariant> getFrameConstSPtr(unsigned int index) const = 0;
    virtual std::shared_ptr<ImageVolumeVariant> getFrameSPtr(unsigned int index) = 0;
    virtual unsigned int getFrameCount() const = 0;
    // Whether every frame has the size of frame 0; a buffer without frames is refused.
    virtual bool AllVolumesHaveSameSize() const;
    // Same frame count and, frame by frame, the same width, height and depth; pixel types
    // do not matter.
    virtual bool HasMatchingFrameSizes(const ImageBufferVariant& other) const;
    // A float scalar field of the name, all zeros and of the given value scale, in every
    // plane of every frame.
    virtual void AddScalarField(const QString& name, const Mv::LinearScale& scale) = 0;
    // A deep copy that shares nothing with this buffer.
    virtual std::unique_ptr<ImageBufferVariant> CreateCopy() const = 0;
    // The content of a buffer of any pixel type, converted into this buffer's pixel type.
    virtual void Assign(const ImageBufferVariant& other) = 0;

protected:
    ImageBufferVariant() = default;
    ImageBufferVariant(const ImageBufferVariant&) = default;
    ImageBufferVariant& operator=(const ImageBufferVariant&) = default;
};

} // namespace DataObjects

Q_DECLARE_METATYPE(DataObjects::ImageBufferVariant::ConstSPtr)
