#pragma once

#include "Keel/CrankAngle.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace BufferApi {
class I_Buffer;
}

namespace SetApi {

class RangeUnits;

namespace Private {

// The mapping between the image index of a hypersampled recording and the images of the
// recording behind it, with the acquisition attributes of every image it hands out.
class Sampler
{
public:
    virtual ~Sampler() = default;

    // The image shown at the index, decorated; index must be below size().
    virtual std::unique_ptr<BufferApi::I_Buffer> loadBuffer(unsigned int index) = 0;
    virtual std::uint64_t size() const = 0;
    virtual std::optional<RTE::CrankAngle> crankAngleAt(unsigned int index) const = 0;
    // A time in microseconds or a crank angle in degrees, by the type of the units.
    virtual double mapToValue(unsigned int index, const RangeUnits& units) const = 0;
    virtual unsigned int mapToIndex(double value, const RangeUnits& units) const = 0;
};

} // namespace Private

} // namespace SetApi
