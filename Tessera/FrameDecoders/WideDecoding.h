#pragma once

#include <cstddef>
#include <cstdint>

// The decoders' loops over 32-byte vectors. Each decodes the leading whole groups of the
// source that its vectors reach, where the processor has them, and returns how many source
// bytes it took (a whole number of groups; 0 without such vectors). The caller decodes the
// rest group by group, so both ways must give the same pixels.
namespace DataObjects::FrameDecoder::Private {

// The signature of every such loop: source, its size in bytes, the first pixel.
using WideLoop = std::size_t (*)(const unsigned char*, std::size_t, std::uint16_t*);

std::size_t mono10pWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels);
std::size_t mono10pmsbWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels);
std::size_t mono12pWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels);
std::size_t mono12packedWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels);
std::size_t mono12pmsbWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels);
// One pixel a byte.
std::size_t widenBytesWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels);
// One grey pixel from 3 bytes: (b1 x 11.4 + b0 x 29.89) + b2 x 58.7 in single precision, truncated.
std::size_t greyFromRgbWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels);

} // namespace DataObjects::FrameDecoder::Private
