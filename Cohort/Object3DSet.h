#pragma once

#include "Cohort/StoredSet.h"

#include "Keel/Euclidean.h"
#include "Keel/TimeStamp.h"
#include "Tessera/Object3D.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace SetApi {

// A set of 3-D objects, each entry an object with its own transformation and attributes.
// Stored, the set folder holds the index "config.object3d" (version 2, entry count, then per
// entry the data-file number and the record's offset), the object records in
// "data-<n>.object3d" (a new file once the current one has grown past the size limit),
// "transformation.object3d" with 13 doubles per entry (rotation, translation, scaling) and the
// attribute stream. Several entries may share one record: an entry added by reference reuses
// an earlier entry's mesh with a transformation of its own.
//
// Entry 0's transformation is absolute, every later one is kept relative to it: an absolute
// transformation T of a later entry is kept as T x T0^-1, and every load gives back the
// absolute transformation, whether the set is stored or held in memory.
class Object3DSet : public StoredSet
{
public:
    static const QString TypeIdentifier;
    static constexpr std::uint64_t DefaultMaxFileSize = 1073741824;

    // A new stored set; the ".set" file and the index must be written. An empty path is refused
    // with an empty message, as by open and the second createInMemory.
    static std::unique_ptr<Object3DSet> create(const QString& path, const QString& title);
    static std::unique_ptr<Object3DSet> open(const QString& path);
    // Held in memory over the objects themselves (shared, not copied).
    static std::unique_ptr<Object3DSet> createInMemory(const std::vector<std::shared_ptr<DataObjects::Object3D>>& objects);
    // Held in memory without objects; the ".set" file and the folder are written.
    static std::unique_ptr<Object3DSet> createInMemory(const QString& path, const QString& title);
    static std::unique_ptr<I_Set> factoryCreate(const QString& path, const QString& title);
    static bool isObject3DSet(const I_Set& set);

    Object3DSet(const Object3DSet&) = delete;
    Object3DSet& operator=(const Object3DSet&) = delete;
    // Closes; a failure is logged.
    ~Object3DSet() override;

    // Each returns the new entry's index. The relative forms keep the object's transformation
    // as it is; given a source entry of a stored set, the entry is added by reference to it.
    std::uint64_t appendWithRelativeTransformation(const DataObjects::Object3D& object);
    std::uint64_t appendWithRelativeTransformation(const DataObjects::Object3D& object, std::uint64_t sourceIndex);
    std::uint64_t appendWithRelativeTransformation(std::uint64_t sourceIndex, const Math::Euclidean& transformation,
                                                   double scaling, const DataObjects::Attributes& attributes);
    std::uint64_t appendWithAbsoluteTransformation(const DataObjects::Object3D& object);
    std::uint64_t appendWithAbsoluteTransformation(const DataObjects::Object3D& object, std::uint64_t sourceIndex);

    std::unique_ptr<DataObjects::Object3D> loadObject3D(unsigned int index) const;
    std::unique_ptr<DataObjects::Object3D> loadObject3D(std::uint64_t index) const;
    // The absolute transformation of the entry and the scaling kept with it.
    void loadTransformation(std::uint64_t index, Math::Euclidean& transformation, double& scaling) const;
    // The first entry that carries the time stamp.
    std::optional<unsigned int> getIndex(const std::optional<RTE::TimeStamp>& stamp);
    QString getFileName(unsigned int file) const;
    void setMaxFileSize(std::uint64_t bytes);
    // Keeps the transformation as given (relative for every entry but 0).
    void updateTransformation(std::uint64_t index, const Math::Euclidean& transformation, double scaling);

    using C_SetBase::load;
    // Stored sets only.
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    using C_SetBase::GetBufferStructureInformation;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    using C_SetBase::GetAttributes;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    bool isEmpty() const override;
    unsigned int getSize() const override;
    E_SetType GetSetType() const override;
    // Writes the index and finishes the attribute stream.
    void Close() override;

private:
    struct IndexEntry
    {
        std::uint32_t file = 0;
        std::uint64_t offset = 0;
    };

    Object3DSet(Mode mode, const QString& path, const std::vector<std::shared_ptr<DataObjects::Object3D>>& objects);

    void nameFiles() override;
    void initForWriting(const QString& title);
    // Writes an object's record, its transformation and its attributes.
    std::uint64_t appendStored(const DataObjects::Object3D& object);
    void initForReading();
    std::unique_ptr<DataObjects::Object3D> loadObject3DIntern(unsigned int index) const;
    void writeObject3DToFile(QFile& file, const DataObjects::Object3D& object);
    void readTransformation(std::uint64_t index, DataObjects::Object3D& object, double* scaling) const;
    void updateCache(std::uint64_t index, const Math::Euclidean& transformation, double scaling) const;
    // Adds the entry with its transformation and attributes; an entry whose transformation did not
    // reach the disk is taken back.
    std::uint64_t addEntry(IndexEntry entry, const Math::Euclidean& transformation, double scaling,
                           const DataObjects::Attributes& attributes);
    void checkIndex(unsigned int index) const;
    QString getTransformationFileName() const;

    std::uint64_t m_maxFileSize = DefaultMaxFileSize;
    std::uint32_t m_version = 0;
    std::uint32_t m_count = 0;
    QFile m_configFile;
    std::vector<IndexEntry> m_entries;
    std::vector<std::shared_ptr<DataObjects::Object3D>> m_objects;
    // The scaling given with each object held in memory.
    std::vector<double> m_scalings;
    mutable bool m_firstKnown = false;
    mutable Math::Euclidean m_firstTransformation;
    mutable double m_firstScaling = 1.0;
    std::map<RTE::TimeStamp, unsigned int> m_timestampIndex;
};

namespace Private {

void registerObject3DSet();

} // namespace Private

} // namespace SetApi
