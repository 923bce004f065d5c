// libFuzzer target: a Tecplot track file imported into a particle-field set. The first byte is the
// last snapshot taken (0 for all), the rest is the file. Whatever the bytes, the import either
// writes a set that then loads, or raises RTE::Exception; any other outcome (a crash, another
// exception, a hang or an allocation out of proportion to the input) stops the run.
#include "Cohort/ImportParticleFieldSetFromTecplotFile.h"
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
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir root;
    QDir folder(root.path() + QStringLiteral("/input"));
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    const QString input = folder.path() + QStringLiteral("/tracks.dat");
    const QString set = folder.path() + QStringLiteral("/set");
    QFile file(input);
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::abort();
    file.close();
    DataObjects::ParticleFieldMemoryManager::m_memoryManagerActive = false;
    try {
        SetApi::ImportParticleFieldSetFromTecplotFile(input, set, data[0], false);
        RTE::DummyActivityControl control;
        SetApi::C_ParticleFieldSet::Open(set)->LoadParticleField(control, nullptr);
    } catch (const RTE::Exception&) {
    }
    return 0;
}
