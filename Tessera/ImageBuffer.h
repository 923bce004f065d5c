#pragma once

#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVolume.h"

#include "Keel/Size3T.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace DataObjects {

class AttributesContainer;

// Frames of pixel type T, each an image volume, and one global attribute set. Frames given
// as shared or unique pointers are those very volumes; frames may differ in size. A buffer
// whose volumes view foreign memory (a view onto a buffer's frames) takes new values but
// never a new frame count or size. Instantiated for unsigned char, unsigned short, int,
// unsigned int, float and double.
template <class T>
class ImageBuffer : public ImageBufferVariant
{
public:
    using VolumeSPtr = std::shared_ptr<ImageVolume<T>>;
    using Frames = std::vector<VolumeSPtr>;

    // Takes the frames and the global set; other holds neither afterwards.
    ImageBuffer(ImageBuffer&& other) noexcept;
    // A deep copy that shares nothing, with an in-memory global set.
    ImageBuffer(const ImageBuffer& other);
    // One frame of one plane: the image moved in, a copy of it, or the image itself.
    ImageBuffer(Image<T>&& image, const AttributesContainer& globalAttributes);
    ImageBuffer(const Image<T>& image, const AttributesContainer& globalAttributes);
    ImageBuffer(const std::shared_ptr<Image<T>>& image, const AttributesContainer& globalAttributes);
    // One frame taking the volume's planes; an empty pointer gives an empty global set.
    ImageBuffer(ImageVolume<T>&& volume, const AttributesContainer& globalAttributes);
    ImageBuffer(ImageVolume<T>&& volume, std::unique_ptr<Attributes> globalAttributes);
    // One frame per element, in list order; an empty list is refused. Images become
    // single-plane volumes; pointers given are taken over or shared, not copied.
    ImageBuffer(std::vector<Image<T>>&& images, const AttributesContainer& globalAttributes);
    ImageBuffer(std::vector<ImageVolume<T>>&& volumes, const AttributesContainer& globalAttributes);
    ImageBuffer(std::vector<std::unique_ptr<Image<T>>>&& images, const AttributesContainer& globalAttributes);
    ImageBuffer(std::vector<std::unique_ptr<Image<T>>>&& images, std::unique_ptr<Attributes> globalAttributes);
    ImageBuffer(std::vector<std::unique_ptr<ImageVolume<T>>>&& volumes, const AttributesContainer& globalAttributes);
    ImageBuffer(std::vector<std::unique_ptr<ImageVolume<T>>>&& volumes,
                std::unique_ptr<Attributes> globalAttributes);
    ImageBuffer(const Frames& volumes, const AttributesContainer& globalAttributes);
    // frameCount new volumes of the size that share nothing; without a value the pixels
    // are not set; with maskValid every mask element starts valid.
    ImageBuffer(const Math::Size3T<unsigned int>& size, unsigned int frameCount, T value, bool maskValid);
    ImageBuffer(const Math::Size3T<unsigned int>& size, unsigned int frameCount, bool maskValid);
    ImageBuffer(unsigned int width, unsigned int height, unsigned int depth, unsigned int frameCount, T value,
                bool maskValid);
    ImageBuffer(unsigned int width, unsigned int height, unsigned int depth, unsigned int frameCount,
                bool maskValid);
    // A free-standing copy of a buffer of another pixel type, every value converted to T.
    template <class S>
    explicit ImageBuffer(const ImageBuffer<S>& other);
    ~ImageBuffer() override;

    // A buffer without frames and with an empty global set.
    static std::shared_ptr<ImageBuffer> CreateEmptyImageBuffer();

    // An owning buffer takes the other's frame list; a view moves frame by frame into the
    // volumes it holds. Either way the global set becomes an in-memory copy of the other's.
    ImageBuffer& operator=(ImageBuffer&& other);
    ImageBuffer& MoveFrom(ImageBuffer&& other);
    // An owning buffer gets deep copies of the other's frames; a view copies frame by frame
    // into the volumes it holds. The global set becomes an in-memory copy of the other's.
    ImageBuffer& operator=(const ImageBuffer& other);
    ImageBuffer& DeepCopyFrom(const ImageBuffer& other);
    // Every pixel of every plane of every frame.
    ImageBuffer& operator=(T value);

    ImageBuffer operator*(double factor) const;
    ImageBuffer operator/(double divisor) const;
    ImageBuffer& operator*=(double factor);
    ImageBuffer& operator/=(double divisor);

    std::unique_ptr<Variant> createCopy() const override;
    E_DataType GetDataType() const override;
    Attributes& GetGlobalAttributes() override;
    const Attributes& GetGlobalAttributes() const override;
    void SetGlobalAttributes(const Attributes& attributes) override;

    // Frame accessors refuse an index at or beyond the frame count.
    ImageVolume<T>& getFrame(unsigned int index) override;
    const ImageVolume<T>& getFrame(unsigned int index) const override;
    std::shared_ptr<const ImageVolumeVariant> getFrameConstSPtr(unsigned int index) const override;
    std::shared_ptr<ImageVolumeVariant> getFrameSPtr(unsigned int index) override;
    std::shared_ptr<ImageVolume<T>> getFrameTSPtr(unsigned int index);
    std::shared_ptr<const ImageVolume<T>> getFrameTConstSPtr(unsigned int index) const;
    VolumeSPtr operator[](std::size_t index);
    std::shared_ptr<const ImageVolume<T>> operator[](std::size_t index) const;
    unsigned int getFrameCount() const override { return static_cast<unsigned int>(m_frames.size()); }
    std::size_t size() const { return m_frames.size(); }
    bool empty() const { return m_frames.empty(); }
    typename Frames::iterator begin() { return m_frames.begin(); }
    typename Frames::iterator end() { return m_frames.end(); }
    typename Frames::const_iterator begin() const { return m_frames.begin(); }
    typename Frames::const_iterator end() const { return m_frames.end(); }

    // True when every frame owns its pixel memory, also without frames.
    bool HasOwnerShip() const;

    void AddScalarField(const QString& name, const Mv::LinearScale& scale) override;
    // A frame at the end; unless the buffer is empty it must have the size of frame 0.
    void AppendImageVolume(ImageVolume<T>&& volume);
    void AppendImageVolume(const ImageVolume<T>& volume);
    // A deep copy of the volume at the end, whatever its size.
    void _appendImageVolumeDontCheckSize(const ImageVolume<T>& volume);

    std::unique_ptr<ImageBufferVariant> CreateCopy() const override;
    void Assign(const ImageBufferVariant& other) override;

private:
    ImageBuffer();

    const Attributes& GlobalSet() const;
    void VerifyIndex(std::size_t index) const;
    void VerifyAppendable(const ImageVolume<T>& volume) const;

    Frames m_frames;
    std::unique_ptr<Attributes> m_globalAttributes;

    template <class>
    friend class ImageBuffer;
};

// A new, free-standing copy of source in the pixel type of typeSource.
std::unique_ptr<ImageBufferVariant> CreateImageBufferCopyOfOtherType(const ImageBufferVariant& source,
                                                                     const ImageBufferVariant& typeSource);
// A new buffer of typeSource's pixel type, frameCount frames of the size, pixels not set;
// nothing of typeSource but its pixel type is used.
std::unique_ptr<ImageBufferVariant> CreateImageBufferOfOtherType(const ImageBufferVariant& typeSource,
                                                                 unsigned int width, unsigned int height,
                                                                 unsigned int depth, unsigned int frameCount,
                                                                 bool maskValid);

extern template class ImageBuffer<unsigned char>;
extern template class ImageBuffer<unsigned short>;
extern template class ImageBuffer<int>;
extern template class ImageBuffer<unsigned int>;
extern template class ImageBuffer<float>;
extern template class ImageBuffer<double>;

} // namespace DataObjects
