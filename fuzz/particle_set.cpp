// libFuzzer target: a particle-field set folder made from the input (see
// ParticleSetFixtures::FuzzInput), opened, checked and loaded on demand or all at once, every
// snapshot and the particles of every track then asked for. Whatever the bytes, the set either loads or raises RTE::Exception; any
// other outcome (a crash, another exception, a hang or an allocation out of proportion to the
// input) stops the run.
#include "fuzz_support.h"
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

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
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
    SaveNamedFiles(path, data + 1, size - 1, ParticleSetFixtures::FuzzFileNames());
    DataObjects::ParticleFieldMemoryManager::m_memoryManagerActive = (data[0] & 1) != 0;
    Quietly([&] {
        std::unique_ptr<SetApi::C_ParticleFieldSet> set = SetApi::C_ParticleFieldSet::Open(path);
        set->BlockCount();
        set->TrackCount();
        set->GetAttributes(0);
        set->GetBufferStructureInformation(0);
        if (set->IsCorrupt())
            return;
        RTE::DummyActivityControl control;
        const std::shared_ptr<const DataObjects::ParticleField> field = set->LoadParticleField(control, nullptr);
        for (unsigned int b = 0; b < field->BlockCount(); ++b)
            for (unsigned int s = 0; s < field->SnapshotsPerBlockCount(); ++s)
                Quietly([&] { field->GetSnapshot(b, s); });
        for (std::uint64_t id = 0; id < field->TrackCount(); ++id)
            Quietly([&] { field->GetParticles(id); });
    });
    return 0;
}
