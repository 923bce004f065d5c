/*
 * Holds one frame's encoded bytes and turns them into an image on request. The constructor makes
 * sure that the block has the decoder's encoded size, and read keeps it so by refilling the same
 * block. A call to get decodes the bytes, runs the result through the transformer chain and adds
 * the attributes and scales as they stand at that moment. Nothing decoded is stored, so each call
 * repeats the work. The chain's effect on the attributes comes separately through finalize, which
 * has to run before get if the image is to carry it.
 */
#include "Tessera/RecordedFrame.h"

#include "Tessera/FrameData.h"
#include "Tessera/FrameDecoders/I_FrameDecoder.h"
#include "Tessera/FrameTransformerUtils.h"
#include "Tessera/Image.h"
#include "Tessera/ImageData.h"
#include "Tessera/LazyMask.h"
#include "Tessera/RecordedFrameWriter.h"

#include "Keel/Exception.h"
#include "Keel/MemoryBlock.h"

#include <QIODevice>

#include <utility>

namespace DataObjects {

RecordedFrame::RecordedFrame(const QSize& size, std::unique_ptr<RTE::MemoryBlock> data,
                             std::unique_ptr<FrameDecoder::I_FrameDecoder> decoder, const FrameTransformerChain& chain)
    : m_size(size)
    , m_xScale(Mv::ScalePreset::X)
    , m_yScale(Mv::ScalePreset::Y)
    , m_iScale(Mv::ScalePreset::I)
    , m_data(std::move(data))
    , m_decoder(std::move(decoder))
    , m_chain(chain)
{
    // QSize::isValid accepts sides of zero, so an empty frame passes this check.
    if (!m_size.isValid())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid frame size"));
    if (!m_data)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("No data provided for recorded frame"));
    if (!m_decoder)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Frame decoder is null"));
    // The decoder is used here for the first time, so this has to follow the null check.
    const std::uint64_t required = m_decoder->encodedSize(m_size);
    if (m_data->size() != required)
        RTE_THROW(RTE::LogicError, QStringLiteral("Size of encoded data is %1 bytes, but decoder requires %2 bytes")
                                       .arg(m_data->size())
                                       .arg(required));
}

// Defaulted here because the header only declares MemoryBlock forward, and destroying the pointer
// needs the complete type. The source is left without bytes and decoder, so get, read and write
// must not be called on it.
RecordedFrame::RecordedFrame(RecordedFrame&& other) noexcept = default;

RecordedFrame::~RecordedFrame() = default;

QSize RecordedFrame::size() const
{
    return m_chain.transformed(m_size);
}

QSize RecordedFrame::untransformedSize() const
{
    return m_size;
}

AttributesContainer& RecordedFrame::attributes()
{
    return m_attributes;
}

Mv::LinearScale RecordedFrame::xScale() const
{
    return m_xScale;
}

Mv::LinearScale RecordedFrame::yScale() const
{
    return m_yScale;
}

Mv::LinearScale RecordedFrame::iScale() const
{
    return m_iScale;
}

void RecordedFrame::setXScale(const Mv::LinearScale& scale)
{
    m_xScale = scale;
}

void RecordedFrame::setYScale(const Mv::LinearScale& scale)
{
    m_yScale = scale;
}

void RecordedFrame::setIScale(const Mv::LinearScale& scale)
{
    m_iScale = scale;
}

FrameDecoder::DecoderConfiguration RecordedFrame::decoderConfiguration() const
{
    return FrameDecoder::DecoderConfiguration(*m_decoder);
}

FrameTransformerChain RecordedFrame::transformerChain() const
{
    return m_chain;
}

std::unique_ptr<Image<unsigned short>> RecordedFrame::get() const
{
    const Mv::span<const unsigned char> encoded{static_cast<const unsigned char*>(m_data->get()),
                                                std::size_t(m_data->size())};
    FrameData frame = m_chain.transformed(m_decoder->decode(encoded, m_size));
    // The corrected frame's own size, which the chain's size of the recorded one should be.
    const unsigned int width = unsigned(frame.width());
    const unsigned int height = unsigned(frame.height());
    // The size was read beforehand because release gives the pixels away.
    ImageData<unsigned short> pixels(frame.release(), width, height, true);
    auto image = std::make_unique<Image<unsigned short>>(std::move(pixels),
                                                         std::make_unique<LazyMask>(width, height, true));
    image->SetAttributes(m_attributes);
    image->SetScaleX(m_xScale);
    image->SetScaleY(m_yScale);
    image->SetScaleI(m_iScale);
    return image;
}

void RecordedFrame::read(QIODevice& device, std::uint64_t length)
{
    if (!device.isOpen())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Device is not open"));
    if (length != m_data->size())
        RTE_THROW(RTE::LogicError,
                  QStringLiteral("Internal frame size is %1 byte, but got %2").arg(m_data->size()).arg(length));
    char* target = static_cast<char*>(m_data->get());
    std::uint64_t done = 0;
    while (done < length) {
        // A device may deliver fewer bytes than asked for, so the rest is requested again: of 1000
        // bytes, a first read of 600 leaves 400 for the next call. Zero or a negative result ends
        // the loop, and the check below then reports the shortage.
        const qint64 read = device.read(target + done, qint64(length - done));
        if (read <= 0)
            break;
        done += std::uint64_t(read);
    }
    if (done != length)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Could not read all frame data"));
}

void RecordedFrame::write(RecordedFrameWriter& writer) const
{
    writer.write(*m_data);
}

void RecordedFrame::finalize()
{
    // Attributes already marked as transformed are left alone, so that the chain's changes are not
    // applied twice.
    if (!attributesAlreadyTransformed(m_attributes))
        m_chain.update(m_attributes);
}

} // namespace DataObjects
