#pragma once

#include "Cohort/Sampler.h"

#include "Keel/CycleTimestamps.h"

#include <cstdint>
#include <memory>

namespace SetApi {

class I_Set;

namespace Private {

class HypersamplingAttributes;

// The images of the recording one to one, after the leading ones that the cycle's timestamps
// mark as skipped: image i is the recording's image i + skip count.
class PassThrough : public Sampler
{
public:
    // Throws only what copying the timestamps throws; the set is neither checked nor read.
    PassThrough(std::shared_ptr<I_Set> source, const RTE::CycleTimestamps& timestamps,
                std::shared_ptr<HypersamplingAttributes> attributes);

    // An index not below size() is RTE::OutOfRangeError "Invalid buffer index".
    std::unique_ptr<BufferApi::I_Buffer> loadBuffer(unsigned int index) override;
    // The recording's size less the skip count; 0 when it holds no more images than that.
    std::uint64_t size() const override;
    std::optional<RTE::CrankAngle> crankAngleAt(unsigned int index) const override;
    double mapToValue(unsigned int index, const RangeUnits& units) const override;
    unsigned int mapToIndex(double value, const RangeUnits& units) const override;

private:
    // The recording's image behind a view index, which must be below size().
    unsigned int SourceIndex(std::uint64_t index) const;

    std::shared_ptr<I_Set> m_source;
    RTE::CycleTimestamps m_timestamps;
    std::shared_ptr<HypersamplingAttributes> m_attributes;
    std::uint64_t m_skipCount;
};

} // namespace Private

} // namespace SetApi
