// Adding a particle scalar to a set on disk, and removing one: the scalar files, the scales and
// the info record; the particle data and the tracks stay as they are.

#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Tessera/ParticleField.h"

#include <QFileInfo>

#include <cstring>
#include <map>

namespace SetApi {

void C_ParticleFieldSet::AddParticleScalar(const QString& name, const Mv::LinearScale& scale,
                                           const std::function<void(unsigned int, unsigned int, std::vector<float>&)>& fill)
{
    RTE::DummyActivityControl control;
    LoadParticleField(control, nullptr);
    ParticleFieldInfo_Version2 info = ReadInfoV2();
    const unsigned int k = info.scalarCount;
    std::vector<SnapshotPosition> positions = Positions();
    const unsigned int perBlock = m_field->SnapshotsPerBlockCount();
    // A set without scalars records no scalar offsets: the first scalar's values are laid out
    // group by group in snapshot order, and the position file is rewritten with their offsets.
    const bool placeAnew = k == 0;
    if (placeAnew) {
        std::map<unsigned int, std::uint64_t> next;
        for (SnapshotPosition& position : positions) {
            std::uint64_t& offset = next[position.fileNumber];
            position.scalarOffset = offset;
            offset += std::uint64_t(position.particleCount) * 4;
        }
    }
    RTE_VERIFY(positions.size() == std::size_t(m_field->BlockCount()) * perBlock,
               QStringLiteral("Snapshot position file corrupt"));

    // The files of the new scalar by file number, each created afresh on first use.
    std::map<unsigned int, std::unique_ptr<QFile>> files;
    try {
        std::vector<float> values;
        QByteArray bytes;
        for (unsigned int b = 0; b < m_field->BlockCount(); ++b) {
            for (unsigned int s = 0; s < perBlock; ++s) {
                const SnapshotPosition& position = positions[std::size_t(b) * perBlock + s];
                values.assign(position.particleCount, 0.0f);
                fill(b, s, values);
                RTE_VERIFY(values.size() == position.particleCount,
                           QStringLiteral("The values of a scalar must match the particles of the snapshot"));
                std::unique_ptr<QFile>& file = files[position.fileNumber];
                const QString fileName = GetScalarFileName(k, position.fileNumber);
                if (!file) {
                    file = std::make_unique<QFile>(fileName);
                    RTE_VERIFY(file->open(QIODevice::ReadWrite | QIODevice::Truncate),
                               QStringLiteral("Can't write scalar data into file ") + fileName);
                }
                if (values.empty())
                    continue;
                // The values go where the snapshot's record says, zeros filling any gap before them.
                bytes.resize(static_cast<qsizetype>(values.size() * 4));
                for (std::size_t p = 0; p < values.size(); ++p) {
                    std::uint32_t bits = 0;
                    std::memcpy(&bits, &values[p], 4);
                    for (int byte = 0; byte < 4; ++byte)
                        bytes[static_cast<qsizetype>(p * 4 + std::size_t(byte))] = char(bits >> (8 * byte) & 0xFF);
                }
                const auto offset = static_cast<qint64>(position.scalarOffset);
                RTE_VERIFY((file->size() >= offset || file->resize(offset)) && file->seek(offset) &&
                               file->write(bytes) == bytes.size(),
                           QStringLiteral("Can't write scalar data into file ") + fileName);
            }
        }
        for (auto& [number, file] : files) {
            RTE_VERIFY(file->flush(), QStringLiteral("Can't write scalar data into file ") + file->fileName());
            file->close();
        }

        Scales scales{m_field->GetScaleX(), m_field->GetScaleY(), m_field->GetScaleZ(), m_field->GetScaleI(), {}, {}};
        for (unsigned int j = 0; j < m_field->ScalarsCount(); ++j) {
            scales.scalars.push_back(m_field->GetScalarScale(j));
            scales.names.push_back(m_field->GetScalarName(j));
        }
        scales.scalars.push_back(scale);
        scales.names.push_back(name);
        ++info.scalarCount;
        ReplaceDescription(info, scales, placeAnew ? &positions : nullptr, nullptr);
    } catch (...) {
        // The set keeps its old description, so the new scalar's files would only be in the way.
        for (auto& [number, file] : files) {
            file->close();
            QFile::remove(file->fileName());
        }
        throw;
    }
}

void C_ParticleFieldSet::RemoveParticleScalar(unsigned int index)
{
    RTE::DummyActivityControl control;
    LoadParticleField(control, nullptr);
    const unsigned int count = m_field->ScalarsCount();
    RTE_VERIFY(index < count, QStringLiteral("Scalar index out of range"));
    ParticleFieldInfo_Version2 info = ReadInfoV2();

    Scales scales{m_field->GetScaleX(), m_field->GetScaleY(), m_field->GetScaleZ(), m_field->GetScaleI(), {}, {}};
    for (unsigned int j = 0; j < count; ++j) {
        if (j == index)
            continue;
        scales.scalars.push_back(m_field->GetScalarScale(j));
        scales.names.push_back(m_field->GetScalarName(j));
    }
    info.scalarCount = count - 1;
    // The new scales and info are whole on disk before any scalar file goes, so that a full disk
    // leaves the set as it was; they take their places once the files have gone.
    ReplaceDescription(info, scales, nullptr, [&] {
        for (unsigned int n = 0; QFileInfo::exists(GetScalarFileName(index, n)); ++n) {
            const QString removed = GetScalarFileName(index, n);
            RTE_VERIFY(QFile::remove(removed), QStringLiteral("Can't remove file ") + removed);
            for (unsigned int j = index; j + 1 < count; ++j) {
                const QString from = GetScalarFileName(j + 1, n);
                if (!QFileInfo::exists(from))
                    continue;
                const QString to = GetScalarFileName(j, n);
                RTE_VERIFY(QFile::rename(from, to), QStringLiteral("Can't rename file ") + from + QStringLiteral(" to ") + to);
            }
        }
    });
}

} // namespace SetApi
