/*
 * Implements the size arithmetic and the argument checks that the concrete decoders build on. The
 * overloads that take a QSize turn it into a pixel count or a block of memory and forward to the
 * overloads of the derived decoder. The static checks throw InvalidArgumentError and have to run
 * before the unpacking, because unpackGroups does no bounds checks of its own.
 */
#include "Tessera/FrameDecoders/FrameDecoderCommon.h"

#include "Tessera/FrameData.h"

#include "Keel/Exception.h"
#include "Keel/UnmanagedMemory.h"

namespace DataObjects::FrameDecoder {

// A zero side is valid for QSize, so 0 x 5 gets past this check and reaches the derived decoder as
// zero pixels. Both sides are widened before the product, which would overflow an int: 65536 x
// 65536 gives 4294967296.
std::uint64_t FrameDecoderCommon::encodedSize(const QSize& size) const
{
    if (!size.isValid())
        refuseFrameSize();
    return encodedSize(std::uint64_t(size.width()) * std::uint64_t(size.height()));
}

FrameData FrameDecoderCommon::decode(Mv::span<const unsigned char> source, const QSize& size) const
{
    // A frame with a zero side has no pixels to wrap, and the wrapping refuses it below.
    if (!size.isEmpty()) {
        const std::uint64_t pixelCount = std::uint64_t(size.width()) * std::uint64_t(size.height());
        // The inner encodedSize call also refuses a pixel count that the format cannot pack, still
        // before the allocation.
        requireSourceFor(pixelCount, encodedSize(pixelCount), source.size);
    }
    FrameData frame(size);
    // The block is exactly as large as the frame, so a decoder that sizes its output by the source
    // refuses a source longer than the frame needs.
    const RTE::UnmanagedMemory memory(frame.data(), frame.dataSize());
    decode(source, memory);
    return frame;
}

// Rounds up to whole groups: 5 pixels in groups of 2 pixels and 3 bytes make 2 + 1 groups, 9
// bytes. The refusal may stay null only while multiple is 1, since the remainder is then zero and
// the text is not used.
std::uint64_t FrameDecoderCommon::encodedGroups(std::uint64_t pixelCount, std::uint64_t groupPixels,
                                                std::uint64_t groupBytes, std::uint64_t multiple, const char* refusal)
{
    if (pixelCount == 0)
        refuseFrameSize();
    if (pixelCount % multiple != 0)
        RTE_THROW(RTE::InvalidArgumentError, QString::fromLatin1(refusal).arg(pixelCount));
    // Divided first: the product of the largest frame size and a group's bytes overflows.
    return (pixelCount / groupPixels + (pixelCount % groupPixels != 0 ? 1 : 0)) * groupBytes;
}

// The source sets the needed room: 10 bytes in groups of 5 bytes and 4 pixels are 2 groups, 8
// pixels, 16 bytes. A larger destination is accepted, and an empty source with a pointer needs no
// room.
std::uint16_t* FrameDecoderCommon::requireGroups(Mv::span<const unsigned char> source, std::size_t groupBytes,
                                                 std::size_t groupPixels, const RTE::MemoryBlock& destination)
{
    requireSource(source);
    requireWholeGroups(source.size, groupBytes);
    return requireDestination(destination, source.size / groupBytes * groupPixels * 2);
}

void FrameDecoderCommon::refuseFrameSize()
{
    RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Frame size is invalid"));
}

void FrameDecoderCommon::requireSource(Mv::span<const unsigned char> source)
{
    if (!source.data)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Null pointer for source"));
}

void FrameDecoderCommon::requireWholeGroups(std::size_t sourceSize, std::size_t groupBytes)
{
    if (sourceSize % groupBytes != 0)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Source size %1 is not a multiple of %2 bytes")
                                                 .arg(QString::number(sourceSize), QString::number(groupBytes)));
}

std::uint16_t* FrameDecoderCommon::requireDestination(const RTE::MemoryBlock& destination, std::uint64_t neededBytes)
{
    if (destination.size() < neededBytes)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Destination too small: need %1 bytes, but got %2 bytes")
                                                 .arg(QString::number(neededBytes), QString::number(destination.size())));
    return static_cast<std::uint16_t*>(destination.get());
}

void FrameDecoderCommon::requirePixelMultiple(std::uint64_t pixelCount, std::uint64_t multiple)
{
    if (pixelCount % multiple != 0)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Pixel count %1 is not a multiple of %2")
                                                 .arg(QString::number(pixelCount), QString::number(multiple)));
}

void FrameDecoderCommon::requireSourceFor(std::uint64_t pixelCount, std::uint64_t neededBytes, std::size_t sourceSize)
{
    if (sourceSize < neededBytes)
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("Source too small: need %1 bytes for %2 pixels, but got %3 bytes")
                      .arg(QString::number(neededBytes), QString::number(pixelCount), QString::number(sourceSize)));
}

} // namespace DataObjects::FrameDecoder
