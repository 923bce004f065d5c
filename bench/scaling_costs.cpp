// Cost tables at one, two and four times a base size, with the time ratio against the size
// below (near 2 for work linear in its items, 4 for quadratic):
// - shaped_snapshot: a particle-field set stored with one snapshot of n particles, each with a
//   shape of 16 bytes;
// - nearest_mapping: the crank-angle sampler built over n exposures and n sampled angles, and
//   every sampled angle mapped to the time of its nearest exposure.
// Run by hand: bench_scaling_costs [case].
#include "BenchSupport.h"

#include "Cohort/Nearest.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/RangeUnits.h"
#include "Cohort/RangeUnitsNames.h"

#include "Keel/CycleTimestamps.h"
#include "Tessera/I_ParticleShape.h"
#include "Tessera/ParticleField.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned short BenchShapeId = 4711;

class BenchShape : public DataObjects::I_ParticleShape
{
public:
    unsigned short GetShapeId() const override { return BenchShapeId; }
    QByteArray Serialize() const override { return bytes; }
    void Deserialize(const QByteArray& data) override { bytes = data; }
    QByteArray bytes = QByteArray(16, 's');
};

struct Case
{
    const char* name;
    unsigned int base;
    // Makes the input of n items and returns the work.
    std::function<std::function<void()>(unsigned int n)> prepare;
};

std::function<void()> ShapedSnapshot(unsigned int n)
{
    auto field = std::make_shared<DataObjects::ParticleField>(1, 1, 0);
    for (unsigned int i = 0; i < n; ++i)
        field->AppendParticleToSnapshot(0, 0, DataObjects::Particle(float(i), 0, 0, 1), {},
                                        std::make_shared<BenchShape>());
    auto folder = std::make_shared<QTemporaryDir>();
    return [field, folder] { SetApi::C_ParticleFieldSet::Store(folder->path() + QStringLiteral("/set"), *field, 0); };
}

// One cycle of 360 degrees over 36 microseconds with a CDM every microsecond and n exposures
// spread evenly over it.
RTE::CycleTimestamps Timestamps(unsigned int n)
{
    const auto microseconds = [](double us) { return RTE::TimeSpan(std::llround(us * 1e6)); };
    RTE::CycleTimestamps::Settings settings;
    settings.degreesPerCycle = 360.0;
    settings.pprSteps.emplace_back(RTE::CrankAngle(-180.0, 360.0), RTE::CrankAngle(179.0, 360.0));
    settings.start = microseconds(0);
    settings.nextStart = microseconds(36);
    std::vector<RTE::TimeSpan> cdms;
    for (int k = 0; k < 36; ++k)
        cdms.push_back(microseconds(k));
    std::vector<RTE::TimeSpan> exposures;
    for (unsigned int i = 0; i < n; ++i)
        exposures.push_back(microseconds(36.0 * i / n));
    return RTE::CycleTimestamps(settings, cdms, exposures);
}

std::function<void()> NearestMapping(unsigned int n)
{
    auto timestamps = std::make_shared<RTE::CycleTimestamps>(Timestamps(n));
    return [timestamps, n] {
        const SetApi::RangeUnits time(SetApi::RangeUnitsIds::Time, QStringLiteral("Time"), QStringLiteral("us"),
                                      QStringLiteral("us"));
        const SetApi::Private::Nearest sampler(nullptr, *timestamps, 359.0 / n, nullptr);
        double sum = 0;
        for (unsigned int i = 0; i < sampler.size(); ++i)
            sum += sampler.mapToValue(i, time);
        if (!(sum > 0))
            std::abort();
    };
}

void Measure(const Case& c)
{
    double below = 0;
    for (unsigned int factor = 1; factor <= 4; factor *= 2) {
        const unsigned int n = c.base * factor;
        const std::function<void()> work = c.prepare(n);
        const double seconds = bench::ThreadSeconds(work, 3);
        std::printf("%-16s %ux %8u items   %8.4f s", c.name, factor, n, seconds);
        if (below > 0)
            std::printf("   x%.2f against %ux", seconds / below, factor / 2);
        std::printf("\n");
        std::fflush(stdout);
        below = seconds;
    }
}

} // namespace

int main(int argc, char** argv)
{
    DataObjects::I_ParticleShape::Register(BenchShapeId, [] { return std::make_unique<BenchShape>(); });
    const Case cases[] = {
        {"shaped_snapshot", 50000, ShapedSnapshot},
        {"nearest_mapping", 50000, NearestMapping},
    };
    for (const Case& c : cases)
        if (argc < 2 || c.name == std::string(argv[1]))
            Measure(c);
    return 0;
}
