#pragma once

#include "Cohort/ExposureAngles.h"
#include "Cohort/Sampler.h"

#include "Keel/CycleTimestamps.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace SetApi {

class I_Set;

namespace Private {

class HypersamplingAttributes;

// One image per crank-angle step of the resolution inside every PPR step of the cycle: image i
// shows sampled angle i by the recording's image whose crank angle lies nearest to it.
class Nearest : public Sampler
{
public:
    // The resolution is the step in degrees. One that is not a finite number above 0, or so
    // fine that the steps would not fit the 32-bit step numbers or the sampled-angle limit, is
    // RTE::InvalidArgumentError "Invalid resolution".
    Nearest(std::shared_ptr<I_Set> source, const RTE::CycleTimestamps& timestamps, double resolution,
            std::shared_ptr<HypersamplingAttributes> attributes);

    // At most this many angles are sampled over all PPR steps.
    static constexpr std::uint64_t MaximumAngles = std::uint64_t(1) << 24;

    // An index not below size() is RTE::OutOfRangeError "Invalid buffer index".
    std::unique_ptr<BufferApi::I_Buffer> loadBuffer(unsigned int index) override;
    std::uint64_t size() const override;
    std::optional<RTE::CrankAngle> crankAngleAt(unsigned int index) const override;
    double mapToValue(unsigned int index, const RangeUnits& units) const override;
    unsigned int mapToIndex(double value, const RangeUnits& units) const override;

private:
    // The exposure whose crank angle lies nearest to the angle; ties take the earlier one.
    unsigned int NearestExposure(double angle) const;
    unsigned int IndexOfAngle(double angle) const;

    std::shared_ptr<I_Set> m_source;
    RTE::CycleTimestamps m_timestamps;
    std::shared_ptr<HypersamplingAttributes> m_attributes;
    std::vector<double> m_angles;
    ExposureAngles m_exposureAngles;
};

} // namespace Private

} // namespace SetApi
