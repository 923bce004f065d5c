// Stores a particle field of 1 million particles over 100 snapshots with tracks as a
// particle-field set, and loads every snapshot back, on demand and all at once, beside plain
// POSIX write and read calls moving the same files' bytes. Run by hand:
// bench_particle_set [folder] [rounds].
#include "BenchSupport.h"

#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ParticleFieldMemoryManager.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The set's files and their bytes, as the peer moves them.
struct Folder
{
    std::vector<std::string> names;
    std::vector<std::vector<char>> bytes;
    std::size_t total = 0;
};

Folder ReadFolder(const QString& path)
{
    Folder folder;
    for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::Files)) {
        folder.names.push_back(entry.fileName().toStdString());
        std::vector<char> bytes(std::size_t(entry.size()));
        const int fd = ::open(entry.filePath().toLocal8Bit().constData(), O_RDONLY);
        if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            std::abort();
        ::close(fd);
        folder.total += bytes.size();
        folder.bytes.push_back(std::move(bytes));
    }
    return folder;
}

void WriteFolder(const Folder& folder, const std::string& path)
{
    ::mkdir(path.c_str(), 0755);
    for (std::size_t i = 0; i < folder.names.size(); ++i) {
        const int fd = ::open((path + "/" + folder.names[i]).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, folder.bytes[i].data(), folder.bytes[i].size()) != ssize_t(folder.bytes[i].size()))
            std::abort();
        ::close(fd);
    }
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
    const Folder stored = ReadFolder(path);
    std::printf("%u snapshots, %u tracks, %llu particles, %zu files of %.1f MB\n", Snapshots, Tracks,
                static_cast<unsigned long long>(field->ParticleCount()), stored.names.size(), stored.total / 1048576.0);

    bench::CompareRounds(
        "Store", rounds, "write(2) of the files", [&] { WriteFolder(stored, plainPath); }, "Store",
        [&] {
            SetApi::C_ParticleFieldSet::Store(path, *field, 0);
            return true;
        },
        [] {});
    bench::CompareRounds(
        "Load every snapshot on demand", rounds, "read(2) of the files", [&] { ReadFolder(path); },
        "LoadParticleField", [&] { return LoadEverySnapshot(path, true); }, [] {});
    bench::CompareRounds(
        "Load every snapshot at once", rounds, "read(2) of the files", [&] { ReadFolder(path); },
        "LoadParticleField", [&] { return LoadEverySnapshot(path, false); }, [] {});
    return 0;
}
