// libFuzzer target: every input is read as each of the three engine-cycle timestamp files,
// and a cycle that loads is queried and written again.
#include "Keel/CycleTimestamps.h"
#include "Keel/Exception.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// One try block spans all the queries, so the first RTE::Exception skips the rest, store included;
// any other exception type escapes and ends the run.
void Query(const RTE::CycleTimestamps& cycle)
{
    try {
        cycle.rpm();
        cycle.imagePeriod();
        cycle.skipCount();
        cycle.pprSteps();
        cycle.nearestExposure(RTE::TimeSpan(0));
        cycle.nearestExposure(RTE::CrankAngle());
        // The cap bounds the time per input: a cycle reporting 1000 exposures is asked for indices
        // 0 to 63 only.
        for (unsigned long long i = 0; i < cycle.exposureCount() && i < 64; ++i) {
            cycle.rpmAt(i);
            cycle.pprStepAt(i);
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        cycle.store(out);
    } catch (const RTE::Exception&) {
    }
}

void ReadOnce(const QByteArray& bytes, RTE::CycleTimestamps (*read)(QIODevice&))
{
    // Each reader gets its own device, handed over unopened, so no read position carries over from
    // the previous format.
    QBuffer device;
    device.setData(bytes);
    try {
        Query(read(device));
    } catch (const RTE::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Wraps the input without copying, which holds because every read ends before this function
    // returns.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadOnce(bytes, &RTE::CycleTimestamps::load);
    ReadOnce(bytes, &RTE::CycleTimestamps::loadLegacyFormat);
    ReadOnce(bytes, &RTE::CycleTimestamps::loadOldLegacyFormat);
    return 0;
}
