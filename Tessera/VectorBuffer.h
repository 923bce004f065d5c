#pragma once

#include "Tessera/Variant.h"
#include "Tessera/VectorVolume.h"

#include "Stratum/DataType.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

class Attributes;
class AttributesContainer;
class ImageBufferVariant;

// The data object of vector results: frames, each a vector volume, and global attributes.
// Owning when every frame owns its data; a view of a buffer (GetVectorBufferFromBuffer)
// works on the buffer's memory and writes the frame grids back when it is destroyed.
// Frame and plane indices are not checked.
class VectorBuffer : public Variant
{
public:
    using ConstSPtr = std::shared_ptr<const VectorBuffer>;
    using Frames = std::vector<std::shared_ptr<VectorVolume>>;
    using DestructionCallback = std::function<void(VectorBuffer&)>;

    // frameCount new volumes of the size; refused for 0 frames.
    VectorBuffer(const Math::Size3T<unsigned int>& size, unsigned int frameCount, unsigned int gridX,
                 unsigned int gridY, unsigned int gridZ, bool hasVz, unsigned int choices);
    VectorBuffer(unsigned int width, unsigned int height, unsigned int depth, unsigned int frameCount,
                 unsigned int gridX, unsigned int gridY, unsigned int gridZ, bool hasVz, unsigned int choices);
    // The frames share the volumes given, which must agree in shape (CheckFrames).
    explicit VectorBuffer(const Frames& frames);
    VectorBuffer(const Frames& frames, const AttributesContainer& globalAttributes);
    VectorBuffer(const Frames& frames, std::unique_ptr<Attributes> globalAttributes);
    // One frame per field, each a one-plane volume sharing the field.
    explicit VectorBuffer(const std::vector<std::shared_ptr<VectorField>>& fields);
    explicit VectorBuffer(std::shared_ptr<VectorVolume> frame);
    explicit VectorBuffer(std::shared_ptr<VectorField> field);
    explicit VectorBuffer(VectorVolume&& frame);
    // A deep copy without the destruction callback.
    VectorBuffer(const VectorBuffer& other);
    VectorBuffer(VectorBuffer&& other) noexcept;
    ~VectorBuffer() override;

    // Frames of any size, without CheckFrames; refused for no frame.
    static VectorBuffer CreateWithDifferentVolumeSizes(const Frames& frames,
                                                       std::unique_ptr<Attributes> globalAttributes);

    VectorBuffer& operator=(const VectorBuffer& other);
    void DeepCopyFrom(const VectorBuffer& other);
    VectorBuffer& operator=(VectorBuffer&& other);
    void MoveFrom(VectorBuffer&& other);

    QString getTypeIdentifier() const override;
    GlobalAndFrameAttributes getAllAttributes() const override;
    std::unique_ptr<Variant> createCopy() const override;
    // getAllAttributes without the scales.
    GlobalAndFrameAttributes getAttributes() const;
    void setAllAttributes(const GlobalAndFrameAttributes& attributes);

    unsigned int getFrameCount() const { return static_cast<unsigned int>(m_frames.size()); }
    VectorVolume& getFrame(unsigned int index) { return *m_frames[index]; }
    const VectorVolume& getFrame(unsigned int index) const { return *m_frames[index]; }
    std::shared_ptr<VectorVolume> getFrameSPtr(unsigned int index) const { return m_frames[index]; }
    VectorField& GetVectorField(unsigned int frame, unsigned int z) { return m_frames[frame]->getPlane(z); }
    const VectorField& GetVectorField(unsigned int frame, unsigned int z) const
    {
        return m_frames[frame]->getPlane(z);
    }
    std::shared_ptr<VectorField> GetVectorFieldSPtr(unsigned int frame, unsigned int z) const
    {
        return m_frames[frame]->getPlaneSPtr(z);
    }
    Attributes& GetGlobalAttributes() { return *m_globalAttributes; }
    const Attributes& GetGlobalAttributes() const { return *m_globalAttributes; }
    void SetGlobalAttributes(const Attributes& attributes);
    bool HasOwnerShip() const;
    bool AllFramesHaveSameSize() const;
    void SetDestructionCallback(const DestructionCallback& callback);
    // A scalar field of the name and type in every plane of every frame.
    void AddScalarField(const QString& name, BufferApi::E_DataType type, const Mv::LinearScale& scale);
    void AddScalarField(const QString& name, BufferApi::E_DataType type);
    // The field's content into plane z of the frame, whose grid must be the field's.
    void SetVectorField(unsigned int frame, unsigned int z, const VectorField& field);

    // Frame i by image frame i, for the frames both have; the rest stay as they are.
    VectorBuffer& operator*=(const ImageBufferVariant& images);
    VectorBuffer& operator/=(const ImageBufferVariant& images);
    VectorBuffer& operator*=(float factor);
    VectorBuffer& operator/=(float divisor);
    VectorBuffer& operator+=(const VectorBuffer& other);
    VectorBuffer& operator-=(const VectorBuffer& other);

private:
    VectorBuffer();
    void CheckFrames() const;
    void VerifySameFrameCount(const VectorBuffer& other) const;
    // The frames that have a partner in the image buffer, every one checked before any is written.
    unsigned int VerifyOperands(const ImageBufferVariant& images) const;

    Frames m_frames;
    std::unique_ptr<Attributes> m_globalAttributes;
    DestructionCallback m_destructionCallback;
};

// A view onto the buffer's vector frames (of any sizes) and global attributes; when it
// is destroyed, the grids of its volumes are written into the buffer's vector frames.
// The buffer must outlive it.
VectorBuffer GetVectorBufferFromBuffer(BufferApi::I_Buffer& buffer);
const VectorBuffer GetVectorBufferFromBuffer(const BufferApi::I_Buffer& buffer);
std::unique_ptr<VectorBuffer> GetVectorBufferUPtrFromBuffer(BufferApi::I_Buffer& buffer);
// An owning copy of the buffer's vector frames, which must agree in shape.
std::shared_ptr<VectorBuffer> createVectorBufferFromBuffer(std::shared_ptr<const BufferApi::I_Buffer> buffer);
// Replaces the buffer's frames and attributes by the vector buffer's; everything is built
// before the buffer is cleared, so a failure leaves it as it was, and a vector buffer that
// views this very buffer is read before its frames go.
void CopyVectorBufferToBuffer(const VectorBuffer& vectorBuffer, BufferApi::I_Buffer& buffer, bool withMask);
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromVectorBuffer(const VectorBuffer& vectorBuffer, bool withMask);

VectorBuffer operator+(const VectorBuffer& a, const VectorBuffer& b);
VectorBuffer operator-(const VectorBuffer& a, const VectorBuffer& b);
VectorBuffer operator*(const VectorBuffer& buffer, const ImageBufferVariant& images);
VectorBuffer operator/(const VectorBuffer& buffer, const ImageBufferVariant& images);
VectorBuffer operator*(const VectorBuffer& buffer, float factor);
VectorBuffer operator/(const VectorBuffer& buffer, float divisor);

} // namespace DataObjects

Q_DECLARE_METATYPE(std::shared_ptr<const DataObjects::VectorBuffer>)
