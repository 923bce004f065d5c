/*
 * Converts a raw signal into a scaled one that remembers its possible value range.
 */
#include "Tessera/DeviceDataWithRangeT.h"

#include <algorithm>
#include <memory>

namespace RTE {

template <typename T>
DeviceDataWithRangeT<T>::DeviceDataWithRangeT(const DeviceDataT<T>& signal)
    : DeviceDataT<T>(std::make_shared<DeviceDataStatic>(signal.getStaticProperties()), signal.getTraceData())
{
    const Mv::LinearScale& scale = signal.getScaleI();
    const double first = scale.getScaled(0.0);
    const double last = scale.getScaled(65535.0);
    // A negative factor reverses the ends: factor -1 and offset 100 give 100 and -65435, so they
    // are sorted.
    m_rangeLower = std::min(first, last);
    m_rangeUpper = std::max(first, last);
    std::vector<T> scaled;
    scaled.reserve(signal.size());
    for (const T& sample : signal)
        scaled.push_back(static_cast<T>(scale.getScaled(static_cast<double>(sample))));
    this->setTraceData(scaled);
    // Identity scale, so that scaling again leaves the samples unchanged.
    this->setScaleI(Mv::LinearScale(1.0, 0.0, scale.getUnit(), scale.getDescription()));
}

template class DeviceDataWithRangeT<double>;

} // namespace RTE
