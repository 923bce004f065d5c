/*
 * Stores a sequence of colour images as shared pointers to frames, next to one set of global
 * attributes that each buffer owns alone. Copying a buffer copies the pointers but clones the
 * attributes, so arithmetic, fills and frame attributes written through one buffer show in every
 * buffer holding the same frames. CreateCopy breaks that sharing by duplicating the images, and
 * the free operators start from it to leave their operands unchanged. Element-wise work is handed
 * to RGBImage frame by frame.
 */
#include "Tessera/RGBImageBuffer.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ScalarField.h"
#include "Tessera/TypeIds.h"

#include "Keel/Exception.h"

#include <algorithm>
#include <utility>

namespace DataObjects {

// The container is created even for an empty buffer because copying and the attribute accessors
// dereference it without a test.
RGBImageBuffer::RGBImageBuffer() : m_globalAttributes(std::make_unique<AttributesContainer>()) {}

// Each pass makes a new image, so writing to one frame does not change its neighbours; a count of
// 0 leaves an empty buffer.
RGBImageBuffer::RGBImageBuffer(const Math::Size2T<unsigned int>& size, unsigned int count, const Rgb16& fill,
                               bool maskValid)
    : RGBImageBuffer()
{
    m_frames.reserve(count);
    for (unsigned int i = 0; i < count; ++i)
        m_frames.push_back(std::make_shared<RGBImage>(size, fill, maskValid));
}

RGBImageBuffer::RGBImageBuffer(unsigned int width, unsigned int height, unsigned int count, const Rgb16& fill,
                               bool maskValid)
    : RGBImageBuffer(Math::Size2T<unsigned int>(width, height), count, fill, maskValid)
{
}

RGBImageBuffer::RGBImageBuffer(const std::vector<RGBImage>& images, const Attributes& attributes)
    : m_globalAttributes(attributes.clone())
{
    m_frames.reserve(images.size());
    for (const RGBImage& image : images)
        m_frames.push_back(std::make_shared<RGBImage>(image));
}

// Appending to the copy does not lengthen the source, although the frames present now are common
// to both. The source must still have its attributes, so it cannot be a moved-from buffer.
RGBImageBuffer::RGBImageBuffer(const RGBImageBuffer& other)
    : Variant(other)
    , m_frames(other.m_frames)
    , m_globalAttributes(other.m_globalAttributes->clone())
{
}

RGBImageBuffer::RGBImageBuffer(RGBImageBuffer&& other) noexcept
    : m_frames(std::move(other.m_frames))
    , m_globalAttributes(std::move(other.m_globalAttributes))
{
    other.m_frames.clear();
}

RGBImageBuffer::~RGBImageBuffer() = default;

RGBImageBuffer& RGBImageBuffer::operator=(const RGBImageBuffer& other)
{
    if (this == &other)
        return *this;
    m_frames = other.m_frames;
    m_globalAttributes = other.m_globalAttributes->clone();
    return *this;
}

RGBImageBuffer& RGBImageBuffer::operator=(RGBImageBuffer&& other) noexcept
{
    // Without this test a self-move would clear the frames just below.
    if (this == &other)
        return *this;
    m_frames = std::move(other.m_frames);
    // A vector that was move-assigned from has unspecified contents; clearing it makes the other
    // buffer report no frames.
    other.m_frames.clear();
    m_globalAttributes = std::move(other.m_globalAttributes);
    return *this;
}

// Writes into the existing images instead of replacing them, so holders of a pointer from
// getFrameSPtr see the new value too.
RGBImageBuffer& RGBImageBuffer::operator=(const Rgb16& value)
{
    for (const auto& frame : m_frames)
        *frame = value;
    return *this;
}

RGBImageBuffer& RGBImageBuffer::operator+=(const Rgb16& value)
{
    for (const auto& frame : m_frames)
        *frame += value;
    return *this;
}

RGBImageBuffer& RGBImageBuffer::operator-=(const Rgb16& value)
{
    for (const auto& frame : m_frames)
        *frame -= value;
    return *this;
}

// The count is compared before the first frame changes: 3 frames against 2 are refused with
// nothing modified. Pixel counts are left to the operation on each pair, when earlier frames have
// already been changed. If the buffers share frames, both arguments of the operation can be the
// same image.
template <class Operation>
RGBImageBuffer& RGBImageBuffer::combine(const RGBImageBuffer& other, Operation operation)
{
    RTE_VERIFY(m_frames.size() == other.m_frames.size(), QStringLiteral("Invalid volume sizes"));
    for (std::size_t i = 0; i < m_frames.size(); ++i)
        operation(*m_frames[i], *other.m_frames[i]);
    return *this;
}

RGBImageBuffer& RGBImageBuffer::operator+=(const RGBImageBuffer& other)
{
    return combine(other, [](RGBImage& own, const RGBImage& theirs) { own += theirs; });
}

RGBImageBuffer& RGBImageBuffer::operator-=(const RGBImageBuffer& other)
{
    return combine(other, [](RGBImage& own, const RGBImage& theirs) { own -= theirs; });
}

// The parameter has a name and is therefore an lvalue; std::move is needed to select the
// constructor that takes over the pixels instead of copying them.
void RGBImageBuffer::AppendImage(RGBImage&& image)
{
    m_frames.push_back(std::make_shared<RGBImage>(std::move(image)));
}

void RGBImageBuffer::AppendImage(const RGBImage& image)
{
    m_frames.push_back(std::make_shared<RGBImage>(image));
}

RGBImage& RGBImageBuffer::getFrame(unsigned int index)
{
    RTE_VERIFY(isValidIndex(index), QStringLiteral("Invalid frame index"));
    return *m_frames[index];
}

const RGBImage& RGBImageBuffer::getFrame(unsigned int index) const
{
    RTE_VERIFY(isValidIndex(index), QStringLiteral("Invalid frame index"));
    return *m_frames[index];
}

// The returned pointer shares ownership, so the frame outlives the buffer if the caller keeps it,
// and writes through it change the buffer's frame.
std::shared_ptr<RGBImage> RGBImageBuffer::getFrameSPtr(unsigned int index)
{
    return isValidIndex(index) ? m_frames[index] : nullptr;
}

std::shared_ptr<const RGBImage> RGBImageBuffer::getFrameSPtr(unsigned int index) const
{
    return isValidIndex(index) ? m_frames[index] : nullptr;
}

unsigned int RGBImageBuffer::GetWidth(unsigned int index) const
{
    return isValidIndex(index) ? m_frames[index]->GetWidth() : 0;
}

unsigned int RGBImageBuffer::GetHeight(unsigned int index) const
{
    return isValidIndex(index) ? m_frames[index]->GetHeight() : 0;
}

Math::Size2T<unsigned int> RGBImageBuffer::GetSize(unsigned int index) const
{
    return isValidIndex(index) ? m_frames[index]->GetSize() : Math::Size2T<unsigned int>();
}

// True for an empty buffer: the predicate is then not called, so front() is not reached. Frames of
// 640 x 480, 640 x 480 and 320 x 240 give false at the third.
bool RGBImageBuffer::AllFramesHaveSameSize() const
{
    return std::all_of(m_frames.begin(), m_frames.end(),
                       [this](const auto& frame) { return frame->GetSize() == m_frames.front()->GetSize(); });
}

void RGBImageBuffer::SetGlobalAttributes(const Attributes& attributes)
{
    // The clone is complete before the old object is released, so the buffer's own attributes may
    // be passed in. References obtained earlier from GetGlobalAttributes dangle afterwards.
    m_globalAttributes = attributes.clone();
}

// Entry i of the frame list belongs to frame i, the order setAllAttributes expects when the result
// is written back.
GlobalAndFrameAttributes RGBImageBuffer::getAllAttributes() const
{
    GlobalAndFrameAttributes all;
    all.global.merge(*m_globalAttributes, true);
    all.frames.reserve(m_frames.size());
    for (const auto& frame : m_frames)
        all.frames.emplace_back(frame->GetAttributes());
    return all;
}

void RGBImageBuffer::setAllAttributes(const GlobalAndFrameAttributes& attributes)
{
    RTE_VERIFY(attributes.frames.size() == m_frames.size(),
               QStringLiteral("Mismatch between frame count and frame attributes count"));
    // If the argument were the very object held here, clear would empty the source before merge
    // could read it. Otherwise the object is refilled in place, so references to it stay valid.
    if (&attributes.global != m_globalAttributes.get()) {
        m_globalAttributes->clear();
        m_globalAttributes->merge(attributes.global, true);
    }
    for (std::size_t i = 0; i < m_frames.size(); ++i)
        m_frames[i]->SetAttributes(attributes.frames[i]);
}

void RGBImageBuffer::AddScalarField(const QString& name, const Mv::LinearScale& scale)
{
    for (const auto& frame : m_frames)
        frame->GetScalarFields().Add(name)->SetScaleI(scale);
}

std::unique_ptr<RGBImageBuffer> RGBImageBuffer::CreateCopy() const
{
    auto copy = std::make_unique<RGBImageBuffer>();
    copy->m_globalAttributes = m_globalAttributes->clone();
    copy->m_frames.reserve(m_frames.size());
    // Dereferencing the pointer copies the image itself; pushing the pointer would share the frame
    // as the copy constructor does.
    for (const auto& frame : m_frames)
        copy->m_frames.push_back(std::make_shared<RGBImage>(*frame));
    return copy;
}

QString RGBImageBuffer::getTypeIdentifier() const
{
    return TypeIds::RGBImageBuffer;
}

// Copying through the base class thus gives independent frames, unlike the copy constructor.
std::unique_ptr<Variant> RGBImageBuffer::createCopy() const
{
    return CreateCopy();
}

RGBImageBuffer operator+(const RGBImageBuffer& left, const RGBImageBuffer& right)
{
    // A plain copy of left would share its frames, and the addition below would then alter left.
    // The global attributes of the result are those of left; differing frame counts are refused by
    // the compound operator.
    RGBImageBuffer result(std::move(*left.CreateCopy()));
    result += right;
    return result;
}

RGBImageBuffer operator-(const RGBImageBuffer& left, const RGBImageBuffer& right)
{
    RGBImageBuffer result(std::move(*left.CreateCopy()));
    result -= right;
    return result;
}

RGBImageBuffer operator+(const RGBImageBuffer& left, const Rgb16& right)
{
    // The duplicate is moved out of its pointer, so the pixels are copied once and left keeps its
    // values.
    RGBImageBuffer result(std::move(*left.CreateCopy()));
    result += right;
    return result;
}

RGBImageBuffer operator-(const RGBImageBuffer& left, const Rgb16& right)
{
    RGBImageBuffer result(std::move(*left.CreateCopy()));
    result -= right;
    return result;
}

} // namespace DataObjects
