// Particle fields against plain vectors holding the same data, measured in the same run:
// (a) building 100 snapshots of 20,000 tracked particles with two scalars: memory held
//     and time, against vectors of particle records, scalar columns and track indices;
// (b) reading a 320 MB field through a loader under a 64 MB limit: peak memory growth,
//     against a loop that makes one snapshot at a time.
// Each measurement runs in a child process of its own, so that peaks do not mix; times are the
// best of several such runs.
#include "BenchSupport.h"

#include "Tessera/ParticleField.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using DataObjects::Particle;
using DataObjects::ParticleField;
using DataObjects::ParticleSnapshot;

constexpr unsigned int snapshots = 100;
constexpr unsigned int tracks = 20000;
constexpr unsigned int loadedParticles = 80000; // 3.2 MB charged per snapshot, 320 MB in all
constexpr unsigned int limitMegabytes = 64;

struct Figures
{
    double seconds = 0;
    double heldBytes = 0;
    double peakGrowthBytes = 0;
};

// Kilobytes of a line of /proc/self/status.
double StatusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size()));
    return 0;
}

double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// Runs the work in a child process; the work returns the bytes its data holds.
Figures Measure(const std::function<double()>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Figures figures;
        const double rssBefore = StatusKiB("VmRSS:");
        const double heapBefore = HeapBytes();
        figures.seconds = bench::Seconds([&] { figures.heldBytes = work() - heapBefore; }, 1);
        figures.peakGrowthBytes = (StatusKiB("VmHWM:") - rssBefore) * 1024.0;
        const ssize_t written = write(channel[1], &figures, sizeof figures);
        _exit(written == sizeof figures ? 0 : 1);
    }
    close(channel[1]);
    Figures figures;
    const ssize_t got = read(channel[0], &figures, sizeof figures);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof figures)
        std::fprintf(stderr, "measurement failed\n");
    return figures;
}

// The best time of several runs, each in a child of its own: a single run's first touches of fresh
// memory vary more than the work does. Memory figures are the same in every run.
Figures Best(const std::function<double()>& work, int runs)
{
    Figures best = Measure(work);
    for (int run = 1; run < runs; ++run)
        best.seconds = std::min(best.seconds, Measure(work).seconds);
    return best;
}

double BuildField()
{
    ParticleField field(snapshots, 1, 2);
    for (unsigned int t = 0; t < tracks; ++t)
        field.CreateTrack(0, 0);
    for (unsigned int s = 0; s < snapshots; ++s)
        for (unsigned int t = 0; t < tracks; ++t)
            field.AppendParticleToTrack(t, float(t), float(s), 1.0f, 100.0f, {float(s), float(t)});
    return HeapBytes();
}

double BuildVectors()
{
    struct Snapshot
    {
        std::vector<Particle> particles;
        std::vector<float> first;
        std::vector<float> second;
    };
    std::vector<Snapshot> field(snapshots);
    std::vector<std::vector<std::uint32_t>> trackIndices(tracks);
    for (unsigned int s = 0; s < snapshots; ++s)
        for (unsigned int t = 0; t < tracks; ++t) {
            Snapshot& snapshot = field[s];
            Particle particle(float(t), float(s), 1.0f, 100.0f);
            particle.SetTrackId(t);
            if (s > 0) {
                particle.SetPreviousParticleIndex(trackIndices[t].back());
                field[s - 1].particles[trackIndices[t].back()].SetNextParticleIndex(
                    std::uint32_t(snapshot.particles.size()));
            }
            trackIndices[t].push_back(std::uint32_t(snapshot.particles.size()));
            snapshot.particles.push_back(particle);
            snapshot.first.push_back(float(s));
            snapshot.second.push_back(float(t));
        }
    return HeapBytes();
}

void Generate(ParticleSnapshot& snapshot, unsigned int index)
{
    snapshot.resize(loadedParticles, false);
    for (unsigned int p = 0; p < loadedParticles; ++p)
        snapshot.GetParticle(p) = Particle(float(p), float(index), 0.0f, 1.0f);
    snapshot.createDataScalars();
    for (unsigned int k = 0; k < 2; ++k)
        for (float& value : snapshot.dataScalars(k))
            value = float(index + k);
}

double Sum(const ParticleSnapshot& snapshot)
{
    double sum = 0;
    for (unsigned int p = 0; p < snapshot.GetParticleCount(); ++p)
        sum += snapshot.GetParticle(p).GetX() + snapshot.GetScalar(p, 1);
    return sum;
}

double ReadThroughLoader()
{
    DataObjects::ParticleFieldMemoryManager::SetupMemoryManagerLimit(limitMegabytes, 0);
    ParticleField field(snapshots, 1, 2);
    field.GetParticleFieldMemory().SetSnapshotLoader(
        [](ParticleSnapshot& snapshot, unsigned int index, const std::vector<bool>&, bool) {
            Generate(snapshot, index);
        },
        std::vector<unsigned int>(snapshots, loadedParticles));
    field.ActivateMemoryForScalarsAndShapes();
    double sum = 0;
    for (unsigned int s = 0; s < snapshots; ++s)
        sum += Sum(field.GetSnapshot(s, 0));
    std::printf("  (read %.0f MB charged, sum %.0f)\n", double(field.GetMaxDataSize()) / 1048576.0, sum);
    return HeapBytes();
}

double ReadOneAtATime()
{
    double sum = 0;
    for (unsigned int s = 0; s < snapshots; ++s) {
        ParticleSnapshot snapshot(2);
        Generate(snapshot, s);
        sum += Sum(snapshot);
    }
    std::printf("  (one snapshot at a time, sum %.0f)\n", sum);
    return HeapBytes();
}

constexpr double MB = 1048576.0;

} // namespace

int main()
{
    constexpr int runs = 5;
    std::printf("(a) %u snapshots x %u tracked particles, 2 scalars, best of %d\n", snapshots, tracks, runs);
    const Figures field = Best(BuildField, runs);
    const Figures vectors = Best(BuildVectors, runs);
    std::printf("  particle field: %.2f s, %.1f MB held, peak growth %.1f MB\n", field.seconds,
                field.heldBytes / MB, field.peakGrowthBytes / MB);
    std::printf("  plain vectors:  %.2f s, %.1f MB held, peak growth %.1f MB\n", vectors.seconds,
                vectors.heldBytes / MB, vectors.peakGrowthBytes / MB);
    std::printf("  ratio: memory %.2fx (goal 1.5x), peak %.2fx, time %.2fx (goal 3x)\n",
                field.heldBytes / vectors.heldBytes, field.peakGrowthBytes / vectors.peakGrowthBytes,
                field.seconds / vectors.seconds);

    std::printf("(b) %u snapshots of %u particles through a loader under %u MB\n", snapshots, loadedParticles,
                limitMegabytes);
    const Figures loaded = Measure(ReadThroughLoader);
    const Figures single = Measure(ReadOneAtATime);
    const double budget = limitMegabytes * MB + single.peakGrowthBytes;
    std::printf("  through the loader: %.2f s, peak growth %.1f MB\n", loaded.seconds, loaded.peakGrowthBytes / MB);
    std::printf("  one at a time:      %.2f s, peak growth %.1f MB\n", single.seconds, single.peakGrowthBytes / MB);
    std::printf("  ratio: peak growth %.2fx of limit plus one-snapshot loop (goal 1.2x), time %.2fx\n",
                loaded.peakGrowthBytes / budget, loaded.seconds / single.seconds);
    return 0;
}
