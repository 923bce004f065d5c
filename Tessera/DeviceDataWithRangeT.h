#pragma once

#include "Keel/DeviceData.h"

namespace RTE {

// A device signal whose samples are already scaled, with the value range that the raw
// 16-bit span 0 .. 65535 covers under the original intensity scale.
template <typename T>
class DeviceDataWithRangeT : public DeviceDataT<T>
{
public:
    DeviceDataWithRangeT() = default;
    // Static data copied, samples scaled, intensity scale reduced to its unit and description.
    explicit DeviceDataWithRangeT(const DeviceDataT<T>& signal);

    std::unique_ptr<DeviceData> clone() const override { return std::make_unique<DeviceDataWithRangeT>(*this); }

    double getRangeLower() const { return m_rangeLower; }
    double getRangeUpper() const { return m_rangeUpper; }

private:
    double m_rangeLower = 0.0;
    double m_rangeUpper = 0.0;
};

extern template class DeviceDataWithRangeT<double>;

} // namespace RTE
