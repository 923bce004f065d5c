#pragma once

#include "Tessera/FrameDecoders/I_FrameDecoder.h"

#include <cstddef>
#include <cstdint>

namespace DataObjects::FrameDecoder {

// What every decoder shares: the size-based encoded size, decoding into a new frame, and
// the checks that run before a decoder writes its first pixel.
class FrameDecoderCommon : public I_FrameDecoder
{
public:
    using I_FrameDecoder::encodedSize;

    // "Frame size is invalid" for a negative side; else the encoded size of width x height pixels.
    std::uint64_t encodedSize(const QSize& size) const override;
    // A new frame of the size with the decoded pixels. The source must hold the frame's
    // encoded size, checked before the frame is allocated, so that every pixel is written.
    FrameData decode(Mv::span<const unsigned char> source, const QSize& size) const override;
    using I_FrameDecoder::decode;

protected:
    // The encoded size of whole groups of groupPixels pixels in groupBytes bytes, a last
    // unfinished group counted whole. "Frame size is invalid" for no pixels; the refusal
    // (with %1 the pixel count) for a count that is not a multiple of `multiple`.
    static std::uint64_t encodedGroups(std::uint64_t pixelCount, std::uint64_t groupPixels, std::uint64_t groupBytes,
                                       std::uint64_t multiple = 1, const char* refusal = nullptr);
    [[noreturn]] static void refuseFrameSize();
    // The first checks of a decode of whole groups: the source, its whole groups and room for
    // their pixels. The destination's first pixel.
    static std::uint16_t* requireGroups(Mv::span<const unsigned char> source, std::size_t groupBytes,
                                        std::size_t groupPixels, const RTE::MemoryBlock& destination);
    // "Null pointer for source".
    static void requireSource(Mv::span<const unsigned char> source);
    // "Source size %1 is not a multiple of %2 bytes".
    static void requireWholeGroups(std::size_t sourceSize, std::size_t groupBytes);
    // "Destination too small: ..."; the destination's first pixel.
    static std::uint16_t* requireDestination(const RTE::MemoryBlock& destination, std::uint64_t neededBytes);
    // "Pixel count %1 is not a multiple of %2".
    static void requirePixelMultiple(std::uint64_t pixelCount, std::uint64_t multiple);
    // "Source too small: need %1 bytes for %2 pixels, but got %3 bytes".
    static void requireSourceFor(std::uint64_t pixelCount, std::uint64_t neededBytes, std::size_t sourceSize);
};

} // namespace DataObjects::FrameDecoder
