#pragma once

#include <cstddef>

// The per-pixel loops of the in-place frame corrections, each over count pixels. Where the
// processor has 32-byte vectors a build of the same loop for them is chosen at load; both
// give the same pixels.
namespace DataObjects::Private {

// p + offset, held within 0 to 65535.
void addOffset(unsigned short* pixels, std::size_t count, int offset);
// p - c, held at 0.
void subtractImage(unsigned short* pixels, const unsigned short* image, std::size_t count);
// p - d + pedestal, held within 0 to 65535.
void subtractDarkWithPedestal(unsigned short* pixels, const unsigned short* dark, std::size_t count,
                              unsigned short pedestal);
// p / c in single precision, held at 65535 and truncated; kept where c is 0 or below.
void divideByWhite(unsigned short* pixels, const float* white, std::size_t count);

} // namespace DataObjects::Private
