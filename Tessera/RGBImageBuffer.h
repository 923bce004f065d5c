#pragma once

#include "Tessera/RGBImage.h"
#include "Tessera/Variant.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DataObjects {

class Attributes;
struct GlobalAndFrameAttributes;

// A sequence of colour images with one set of global attributes. The copy constructor and
// copy assignment share the frames with their source (a change through one is seen through
// the other); CreateCopy and createCopy give a copy that shares nothing.
class RGBImageBuffer : public Variant
{
public:
    using Frames = std::vector<std::shared_ptr<RGBImage>>;

    RGBImageBuffer();
    // count separate frames, every pixel fill and every mask flag maskValid.
    RGBImageBuffer(const Math::Size2T<unsigned int>& size, unsigned int count, const Rgb16& fill, bool maskValid);
    RGBImageBuffer(unsigned int width, unsigned int height, unsigned int count, const Rgb16& fill, bool maskValid);
    // A copy of every image, in order, and of the attributes.
    RGBImageBuffer(const std::vector<RGBImage>& images, const Attributes& attributes);
    RGBImageBuffer(const RGBImageBuffer& other);
    // The other holds neither frames nor attributes afterwards; only destroy or assign it.
    RGBImageBuffer(RGBImageBuffer&& other) noexcept;
    ~RGBImageBuffer() override;

    RGBImageBuffer& operator=(const RGBImageBuffer& other);
    RGBImageBuffer& operator=(RGBImageBuffer&& other) noexcept;
    // Every pixel of every frame set to the value.
    RGBImageBuffer& operator=(const Rgb16& value);
    RGBImageBuffer& operator+=(const Rgb16& value);
    RGBImageBuffer& operator-=(const Rgb16& value);
    // Frame by frame; the frame counts must agree, and each pair of frames its pixel count.
    RGBImageBuffer& operator+=(const RGBImageBuffer& other);
    RGBImageBuffer& operator-=(const RGBImageBuffer& other);

    void AppendImage(RGBImage&& image);
    void AppendImage(const RGBImage& image);

    // "Invalid frame index" beyond the frames.
    RGBImage& getFrame(unsigned int index);
    const RGBImage& getFrame(unsigned int index) const;
    // Empty beyond the frames.
    std::shared_ptr<RGBImage> getFrameSPtr(unsigned int index);
    std::shared_ptr<const RGBImage> getFrameSPtr(unsigned int index) const;
    std::shared_ptr<RGBImage>& operator[](std::uint64_t index) { return m_frames[index]; }
    const std::shared_ptr<RGBImage>& operator[](std::uint64_t index) const { return m_frames[index]; }
    Frames::iterator begin() { return m_frames.begin(); }
    Frames::iterator end() { return m_frames.end(); }
    Frames::const_iterator begin() const { return m_frames.begin(); }
    Frames::const_iterator end() const { return m_frames.end(); }
    unsigned int getFrameCount() const { return static_cast<unsigned int>(m_frames.size()); }
    std::uint64_t size() const { return m_frames.size(); }
    bool empty() const { return m_frames.empty(); }

    // 0 (or 0 x 0) beyond the frames.
    unsigned int GetWidth(unsigned int index) const;
    unsigned int GetHeight(unsigned int index) const;
    Math::Size2T<unsigned int> GetSize(unsigned int index) const;
    bool AllFramesHaveSameSize() const;

    const Attributes& GetGlobalAttributes() const { return *m_globalAttributes; }
    Attributes& GetGlobalAttributes() { return *m_globalAttributes; }
    void SetGlobalAttributes(const Attributes& attributes);
    GlobalAndFrameAttributes getAllAttributes() const override;
    // The global attributes and each frame's; the frame count is checked before anything
    // changes.
    void setAllAttributes(const GlobalAndFrameAttributes& attributes);
    // A float scalar field of the name in every frame, with the value scale given.
    void AddScalarField(const QString& name, const Mv::LinearScale& scale);

    std::unique_ptr<RGBImageBuffer> CreateCopy() const;
    QString getTypeIdentifier() const override;
    std::unique_ptr<Variant> createCopy() const override;

private:
    bool isValidIndex(unsigned int index) const { return index < m_frames.size(); }
    template <class Operation>
    RGBImageBuffer& combine(const RGBImageBuffer& other, Operation operation);

    Frames m_frames;
    std::unique_ptr<Attributes> m_globalAttributes;
};

RGBImageBuffer operator+(const RGBImageBuffer& left, const RGBImageBuffer& right);
RGBImageBuffer operator-(const RGBImageBuffer& left, const RGBImageBuffer& right);
RGBImageBuffer operator+(const RGBImageBuffer& left, const Rgb16& right);
RGBImageBuffer operator-(const RGBImageBuffer& left, const Rgb16& right);

} // namespace DataObjects
