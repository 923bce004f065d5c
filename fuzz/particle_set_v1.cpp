// libFuzzer target: a particle-field set folder of the older form made from the input (see
// ParticleSetFixtures::FuzzInput with FuzzFileNamesV1), opened, checked, loaded on demand or all
// at once with every snapshot then asked for, and converted to the current form. Whatever the
// bytes, each step either succeeds or raises RTE::Exception; any other outcome (a crash, another
// exception, a hang or an allocation out of proportion to the input) stops the run.
#include "fuzz_support.h"
#include "ParticleSetFixtures.h"

#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ParticleFieldMemoryManager.h"

#include <QByteArray>
#include <QDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using FuzzSupport::EmptyInputFolder;
using FuzzSupport::Quietly;
using FuzzSupport::Save;
using FuzzSupport::SaveNamedFiles;

// The set path in a folder of the process emptied for every input; the set's folder is made.
QString SetPath()
{
    const QString path = EmptyInputFolder(QStringLiteral("set"));
    QDir().mkpath(path);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString path = SetPath();
    Save(path + QStringLiteral(".set"), ParticleSetFixtures::SetFile(path));
    SaveNamedFiles(path, data + 1, size - 1, ParticleSetFixtures::FuzzFileNamesV1());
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
