// libFuzzer target: a particle-field set folder of the older form made from the input (see
// ParticleSetFixtures::FuzzInput with FuzzFileNamesV1), opened, checked, loaded on demand or all
// at once with every snapshot then asked for, and converted to the current form. Whatever the
// bytes, each step either succeeds or raises RTE::Exception; any other outcome (a crash, another
// exception, a hang or an allocation out of proportion to the input) stops the run.
#include "ParticleSetFixtures.h"

#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ParticleFieldMemoryManager.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

void Quietly(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RTE::Exception&) {
    }
}

// A folder of the process, emptied for every input, and the set path in it.
QString SetPath()
{
    static QTemporaryDir root;
    QDir folder(root.path() + QStringLiteral("/input"));
    folder.removeRecursively();
    QDir().mkpath(folder.path() + QStringLiteral("/set"));
    return folder.path() + QStringLiteral("/set");
}

void Save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString path = SetPath();
    Save(path + QStringLiteral(".set"), ParticleSetFixtures::SetFile(path));
    const std::vector<QString>& names = ParticleSetFixtures::FuzzFileNamesV1();
    std::size_t at = 1;
    while (at + 5 <= size) {
        const std::size_t name = data[at];
        const std::size_t length = std::size_t(data[at + 1]) | std::size_t(data[at + 2]) << 8 |
                                   std::size_t(data[at + 3]) << 16 | std::size_t(data[at + 4]) << 24;
        at += 5;
        const std::size_t taken = std::min(length, size - at);
        if (name < names.size())
            Save(path + QLatin1Char('/') + names[name],
                 QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(taken)));
        at += taken;
    }
    DataObjects::ParticleFieldMemoryManager::m_memoryManagerActive = (data[0] & 1) != 0;
    Quietly([&] {
        std::unique_ptr<SetApi::C_ParticleFieldSet> set = SetApi::C_ParticleFieldSet::Open(path);
        set->BlockCount();
        set->TrackCount();
        set->GetMeasurementVolumeBounds();
        if (set->IsCorrupt())
            return;
        RTE::DummyActivityControl control;
        const std::shared_ptr<const DataObjects::ParticleField> field = set->LoadParticleField(control, nullptr);
        for (unsigned int b = 0; b < field->BlockCount(); ++b)
            Quietly([&] { field->GetSnapshot(b, 0); });
    });
    Quietly([&] {
        SetApi::C_ParticleFieldSet::ConvertParticleFieldSetFromOldToRecentVersion(
            path, path + QStringLiteral(" converted"), Math::BoundingBoxT<double>());
    });
    return 0;
}
