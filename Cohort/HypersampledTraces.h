#pragma once

#include "Keel/CrankAngle.h"
#include "Keel/CrankAngleSample.h"
#include "Keel/CycleTimestamps.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {
class I_Trace;
}

namespace SetApi {

class I_Set;

namespace Private {

// The analog traces of an engine recording for its hypersampling set: read once, turned into
// crank angle by the cycle time stamps, cut into snippets around each image and written into
// the image's ADC device data, and handed out whole.
class HypersampledTraces
{
public:
    // rawSet must not be null; nothing is read yet.
    HypersampledTraces(std::shared_ptr<I_Set> rawSet, const RTE::CycleTimestamps& timestamps);

    // The snippets of the image of that recording exposure: by crank angle when the angle is
    // known and the time stamps hold more than one CDM, else by time.
    void addSnippetsTo(BufferApi::I_Buffer& buffer, unsigned int exposure,
                       const std::optional<RTE::CrankAngle>& crankAngle) const;
    // By crank angle when the time stamps allow it, else the recording's own traces.
    std::vector<std::shared_ptr<DataObjects::I_Trace>> traces() const;
    bool empty() const;

private:
    struct CrankAngleTrace
    {
        Mv::LinearScale yScale;
        std::vector<RTE::CrankAngleSample> samples;
        QString name;
        // The angles rise and none is NaN: a snippet's window is found by halving.
        bool ordered = false;
    };

    // Fills the cache once; a failure leaves it unfilled, so that the next use raises again.
    void cacheTraces() const;
    bool canMapToCA() const;
    void addSnippetsTo(BufferApi::I_Buffer& buffer, const RTE::CrankAngle& crankAngle,
                       const RTE::CrankAngle& distance) const;
    void addSnippetsTo(BufferApi::I_Buffer& buffer, unsigned int exposure) const;

    std::shared_ptr<I_Set> m_rawSet;
    RTE::CycleTimestamps m_cycleTimestamps;
    mutable std::mutex m_mutex;
    mutable std::vector<CrankAngleTrace> m_crankAngleTraces;
    mutable std::vector<std::shared_ptr<DataObjects::I_Trace>> m_rawTraces;
    // The times of the first raw trace rise and none is NaN.
    mutable bool m_firstTraceOrdered = false;
    mutable bool m_cached = false;
};

} // namespace Private

} // namespace SetApi
