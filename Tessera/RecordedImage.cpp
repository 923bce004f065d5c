/*
 * Presents one trigger's result through a single interface, whichever of two forms it has: a list
 * of recorded frames or an already decoded buffer. The two are never filled together, and a
 * non-null m_buffer decides which one answers a call. Per-frame calls check the index first and
 * then forward to the buffer's frame or to the RecordedFrame. Those that make sense only for
 * encoded frames go through recordedFrame, which refuses a wrapped buffer. Recorded frames are
 * decoded in getFrame and get, anew at each call.
 */
#include "Tessera/RecordedImage.h"

#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageBufferWriter.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/RecordedFrame.h"

#include "Keel/Exception.h"

#include <utility>

namespace DataObjects {

namespace {

const QString noRecordedFrames = QStringLiteral("No recorded frames available");
const QString cannotAppend = QStringLiteral("Cannot append recorded frame");

} // namespace

RecordedImage::RecordedImage() = default;

RecordedImage::RecordedImage(std::vector<std::unique_ptr<RecordedFrame>> frames) : m_frames(std::move(frames))
{
    // With this check and the one in append, no entry is null, so the other methods dereference
    // frames without testing them.
    for (const std::unique_ptr<RecordedFrame>& frame : m_frames)
        if (!frame)
            RTE_THROW(RTE::InvalidArgumentError, cannotAppend);
}

RecordedImage::RecordedImage(std::shared_ptr<const ImageBufferVariant> buffer)
{
    if (!buffer)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Image pointer is null"));
    // The caller's buffer is const and may have other owners, while attributes and scales of the
    // wrapped one can be changed, so a copy is taken.
    m_buffer = buffer->CreateCopy();
}

RecordedImage::RecordedImage(std::unique_ptr<ImageBufferVariant> buffer) : m_buffer(std::move(buffer)) {}

RecordedImage::RecordedImage(RecordedImage&& other) noexcept = default;

RecordedImage& RecordedImage::operator=(RecordedImage&& other) noexcept = default;

RecordedImage::~RecordedImage() = default;

void RecordedImage::append(std::unique_ptr<RecordedFrame> frame)
{
    // Refusing a frame here keeps buffer and frames from being filled together; otherwise
    // frameCount and the accessors would ignore the new frame.
    if (m_buffer || !frame)
        RTE_THROW(RTE::InvalidArgumentError, cannotAppend);
    m_frames.push_back(std::move(frame));
}

unsigned int RecordedImage::frameCount() const
{
    return m_buffer ? m_buffer->getFrameCount() : unsigned(m_frames.size());
}

bool RecordedImage::wrapsImageBuffer() const
{
    return m_buffer != nullptr;
}

Attributes& RecordedImage::globalAttributes()
{
    if (m_buffer)
        return m_buffer->GetGlobalAttributes();
    return m_globalAttributes;
}

const Attributes& RecordedImage::globalAttributes() const
{
    // A const unique_ptr still gives access to a non-const object, so as_const is needed to select
    // the const overload, here and in the const accessors below.
    if (m_buffer)
        return std::as_const(*m_buffer).GetGlobalAttributes();
    return m_globalAttributes;
}

void RecordedImage::checkIndex(unsigned int i) const
{
    if (i >= frameCount())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("Invalid frame index"));
}

// The index is checked first, so a bad index on a wrapped buffer throws OutOfRangeError rather
// than LogicError. The method is const yet returns a mutable frame, because the constness of the
// vector does not reach through its pointers.
RecordedFrame& RecordedImage::recordedFrame(unsigned int i) const
{
    checkIndex(i);
    if (m_buffer)
        RTE_THROW(RTE::LogicError, noRecordedFrames);
    return *m_frames[i];
}

QSize RecordedImage::frameSize(unsigned int i) const
{
    checkIndex(i);
    // A recorded frame reports its size after the chain, which is worked out without decoding.
    if (!m_buffer)
        return m_frames[i]->size();
    const Math::Size3T<unsigned int> size = std::as_const(*m_buffer).getFrame(i).GetSize();
    return QSize(int(size.width), int(size.height));
}

QSize RecordedImage::untransformedSize(unsigned int i) const
{
    return recordedFrame(i).untransformedSize();
}

FrameTransformerChain RecordedImage::chainFor(unsigned int i) const
{
    return recordedFrame(i).transformerChain();
}

FrameDecoder::DecoderConfiguration RecordedImage::frameDecoderConfiguration(unsigned int i) const
{
    return recordedFrame(i).decoderConfiguration();
}

Attributes& RecordedImage::frameAttributes(unsigned int i)
{
    checkIndex(i);
    return m_buffer ? m_buffer->getFrame(i).GetAttributes() : m_frames[i]->attributes();
}

const Attributes& RecordedImage::frameAttributes(unsigned int i) const
{
    checkIndex(i);
    return m_buffer ? std::as_const(*m_buffer).getFrame(i).GetAttributes() : m_frames[i]->attributes();
}

Mv::LinearScale RecordedImage::xScaleForFrame(unsigned int i) const
{
    checkIndex(i);
    return m_buffer ? std::as_const(*m_buffer).getFrame(i).GetScaleX() : m_frames[i]->xScale();
}

Mv::LinearScale RecordedImage::yScaleForFrame(unsigned int i) const
{
    checkIndex(i);
    return m_buffer ? std::as_const(*m_buffer).getFrame(i).GetScaleY() : m_frames[i]->yScale();
}

Mv::LinearScale RecordedImage::iScaleForFrame(unsigned int i) const
{
    checkIndex(i);
    return m_buffer ? std::as_const(*m_buffer).getFrame(i).GetScaleI() : m_frames[i]->iScale();
}

void RecordedImage::setXScaleForFrame(unsigned int i, const Mv::LinearScale& scale)
{
    checkIndex(i);
    if (m_buffer)
        m_buffer->getFrame(i).SetScaleX(scale);
    else
        m_frames[i]->setXScale(scale);
}

void RecordedImage::setYScaleForFrame(unsigned int i, const Mv::LinearScale& scale)
{
    checkIndex(i);
    if (m_buffer)
        m_buffer->getFrame(i).SetScaleY(scale);
    else
        m_frames[i]->setYScale(scale);
}

void RecordedImage::setIScaleForFrame(unsigned int i, const Mv::LinearScale& scale)
{
    checkIndex(i);
    if (m_buffer)
        m_buffer->getFrame(i).SetScaleI(scale);
    else
        m_frames[i]->setIScale(scale);
}

std::unique_ptr<ImageVariant> RecordedImage::getFrame(unsigned int i) const
{
    checkIndex(i);
    // Only the first plane of a buffer's frame is copied; a recorded frame is decoded instead.
    if (m_buffer)
        return std::as_const(*m_buffer).getFrame(i).getPlane(0).CreateCopy();
    return m_frames[i]->get();
}

void RecordedImage::writeFrame(RecordedFrameWriter& writer, unsigned int i) const
{
    recordedFrame(i).write(writer);
}

std::unique_ptr<ImageBufferVariant> RecordedImage::get() const
{
    if (m_buffer)
        return m_buffer->CreateCopy();
    // The images keep the order of the frames, so index i means the same in the result. All of
    // them are in memory at once.
    std::vector<std::unique_ptr<Image<unsigned short>>> images;
    images.reserve(m_frames.size());
    for (const auto& frame : m_frames)
        images.push_back(frame->get());
    auto buffer = std::make_unique<ImageBuffer<unsigned short>>(std::move(images), AttributesContainer());
    buffer->SetGlobalAttributes(m_globalAttributes);
    return buffer;
}

void RecordedImage::write(ImageBufferWriter& writer) const
{
    if (!m_buffer)
        RTE_THROW(RTE::LogicError, QStringLiteral("Does not wrap an image buffer"));
    writer.write(*m_buffer);
}

void RecordedImage::finalize()
{
    // A wrapped buffer comes with no recorded frames, so nothing happens for it.
    for (const auto& frame : m_frames)
        frame->finalize();
}

} // namespace DataObjects
