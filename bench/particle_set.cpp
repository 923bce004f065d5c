// Stores a particle field of 1 million particles over 100 snapshots with tracks as a
// particle-field set, and loads every snapshot back, on demand and all at once, beside plain
// POSIX write and read calls moving the same files' bytes; the store over the set also beside
// each file written beside its place, synced and renamed over it. Run by hand:
// bench_particle_set [folder] [rounds].
#include "BenchSupport.h"
#include "FolderBytes.h"

#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ParticleFieldMemoryManager.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned Snapshots = 100;
constexpr unsigned Tracks = 10000;

// Time-resolved: one snapshot per block, every track through all of them.
std::unique_ptr<DataObjects::ParticleField> MakeField()
{
    auto field = std::make_unique<DataObjects::ParticleField>(Snapshots, 1, 0.001, 0.0, 0.0, 1);
    field->SetScalarName(0, QStringLiteral("Particle diameter"));
    field->SetMeasurementVolumeBounds(Math::BoundingBoxT<double>(0, 100, 0, 100, 0, 1));
    field->SetCalibrationVolumeBounds(Math::BoundingBoxT<double>(-10, 110, -10, 110, -5, 5));
    std::vector<std::uint64_t> ids;
    for (unsigned t = 0; t < Tracks; ++t)
        ids.push_back(field->CreateTrack(0, 0));
    for (unsigned s = 0; s < Snapshots; ++s)
        for (unsigned t = 0; t < Tracks; ++t)
            field->AppendParticleToTrack(
                ids[t], DataObjects::Particle(float(t % 100) + 0.01f * s, float(t / 100), 0.5f, 900.0f),
                {1.5f + 0.001f * float(t)});
    return field;
}

bool LoadEverySnapshot(const QString& path, bool onDemand)
{
    DataObjects::ParticleFieldMemoryManager::m_memoryManagerActive = onDemand;
    const std::unique_ptr<SetApi::C_ParticleFieldSet> set = SetApi::C_ParticleFieldSet::Open(path);
    RTE::DummyActivityControl control;
    const std::shared_ptr<const DataObjects::ParticleField> field = set->LoadParticleField(control, nullptr);
    std::uint64_t particles = 0;
    for (unsigned b = 0; b < field->BlockCount(); ++b)
        particles += field->GetSnapshot(b, 0).GetParticleCount();
    return particles == std::uint64_t(Snapshots) * Tracks;
}

} // namespace

int main(int argc, char** argv)
{
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir folder(parent + "/bench_particle_set-XXXXXX");
    if (!folder.isValid())
        return 1;
    const std::unique_ptr<DataObjects::ParticleField> field = MakeField();
    const QString path = folder.path() + "/set";
    const std::string plainPath = (folder.path() + "/plain").toStdString();
    SetApi::C_ParticleFieldSet::Store(path, *field, 0);
    const bench::Folder stored = bench::ReadFolder(path);
    std::printf("%u snapshots, %u tracks, %llu particles, %zu files of %.1f MB\n", Snapshots, Tracks,
                static_cast<unsigned long long>(field->ParticleCount()), stored.names.size(), stored.total / 1048576.0);

    bench::CompareRounds(
        "Store", rounds, "write(2) of the files", [&] { bench::WriteFolder(stored, plainPath); }, "Store",
        [&] {
            SetApi::C_ParticleFieldSet::Store(path, *field, 0);
            return true;
        },
        [] {});
    // Every round above stores over the set of the round before; so does this one, beside a peer that
    // replaces each file safely.
    const std::string safePath = (folder.path() + "/safe").toStdString();
    bench::WriteFolder(stored, safePath);
    bench::CompareRounds(
        "Over the set, beside safe replacements", rounds, "write, fsync, rename",
        [&] { bench::ReplaceFolderFiles(stored, safePath); }, "Store",
        [&] {
            SetApi::C_ParticleFieldSet::Store(path, *field, 0);
            return true;
        },
        [] {});
    bench::CompareRounds(
        "Load every snapshot on demand", rounds, "read(2) of the files", [&] { bench::ReadFolder(path); },
        "LoadParticleField", [&] { return LoadEverySnapshot(path, true); }, [] {});
    bench::CompareRounds(
        "Load every snapshot at once", rounds, "read(2) of the files", [&] { bench::ReadFolder(path); },
        "LoadParticleField", [&] { return LoadEverySnapshot(path, false); }, [] {});
    return 0;
}
