/*
 * Builds test images bottom up: pixel values become bytes, the bytes move into a heap block, a
 * block and its decoder make a frame, and frames are appended to an image. Nothing is random or
 * shared between calls, so a test can call the same helpers again to get the values it expects.
 */
#pragma once

// Recorded camera images for the recording writers' tests: frames of 16-bit raw pixels, or of
// 12-bit packed pixels, each frame's pixels made from its index.

#include "Keel/HeapMemory.h"

#include "Tessera/FrameDecoders/Mono12p.h"
#include "Tessera/FrameDecoders/Raw16.h"
#include "Tessera/FrameTransformerChain.h"
#include "Tessera/RecordedFrame.h"
#include "Tessera/RecordedImage.h"

#include <QSize>

#include <cstring>
#include <memory>
#include <vector>

namespace RecordingTest {

inline std::unique_ptr<RTE::MemoryBlock> BlockOf(const std::vector<unsigned char>& bytes)
{
    auto block = std::make_unique<RTE::HeapMemory>(bytes.size());
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(block->get(), bytes.data(), bytes.size());
    return block;
}

// Little-endian words, as the raw decoder takes them.
inline std::vector<unsigned char> Raw16Bytes(const std::vector<unsigned short>& pixels)
{
    std::vector<unsigned char> bytes;
    for (const unsigned short pixel : pixels) {
        // Shifting and masking fix the byte order whatever the host's: 0x1234 becomes 0x34, 0x12.
        bytes.push_back(static_cast<unsigned char>(pixel & 0xFF));
        bytes.push_back(static_cast<unsigned char>(pixel >> 8));
    }
    return bytes;
}

// Equal positions in neighbouring frames differ by 1000, so swapped frames show up: frame 0 starts
// at 1000, frame 1 at 2000. Values wrap at 65536, so frame 65 starts at 464.
inline std::vector<unsigned short> FramePixels(unsigned int frame, const QSize& size)
{
    std::vector<unsigned short> pixels(std::size_t(size.width()) * std::size_t(size.height()));
    for (std::size_t p = 0; p < pixels.size(); ++p)
        pixels[p] = static_cast<unsigned short>(1000 * (frame + 1) + p);
    return pixels;
}

inline std::unique_ptr<DataObjects::RecordedFrame>
Raw16Frame(unsigned int frame, const QSize& size,
           const DataObjects::FrameTransformerChain& chain = DataObjects::FrameTransformerChain())
{
    return std::make_unique<DataObjects::RecordedFrame>(size, BlockOf(Raw16Bytes(FramePixels(frame, size))),
                                                        std::make_unique<DataObjects::FrameDecoder::Raw16>(), chain);
}

// 12-bit pixels packed two into three bytes; the bytes are made from the frame index.
inline std::unique_ptr<DataObjects::RecordedFrame> Mono12pFrame(unsigned int frame, const QSize& size)
{
    // Multiplying before dividing gives 12 bytes for 4 x 2 pixels. Keep the pixel count even, as
    // the division rounds down.
    std::vector<unsigned char> bytes(std::size_t(size.width()) * std::size_t(size.height()) * 3 / 2);
    // Values wrap at 256; byte 2 of frame 1 is 17 + 6 + 1 = 24.
    for (std::size_t b = 0; b < bytes.size(); ++b)
        bytes[b] = static_cast<unsigned char>(17 * frame + 3 * b + 1);
    return std::make_unique<DataObjects::RecordedFrame>(size, BlockOf(bytes),
                                                        std::make_unique<DataObjects::FrameDecoder::Mono12p>(),
                                                        DataObjects::FrameTransformerChain());
}

inline DataObjects::RecordedImage Raw16Image(unsigned int frames, const QSize& size)
{
    DataObjects::RecordedImage image;
    // The append order makes the loop index both the frame's position and the seed of its pixels.
    for (unsigned int i = 0; i < frames; ++i)
        image.append(Raw16Frame(i, size));
    return image;
}

} // namespace RecordingTest
