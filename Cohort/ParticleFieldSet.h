#pragma once

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/I_Set.h"
#include "Cohort/ParticleFieldSetLayout.h"

#include "Keel/BoundingBoxT.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Trellis/LinearScale.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace DataObjects {
class Attributes;
class ParticleField;
class ParticleFieldManagerV1;
class ParticleSnapshot;
struct ParticleTrackInfo;
} // namespace DataObjects

namespace RTE {
class TimeStamp;
class I_ActivityControl;
class I_ActivityFeedback;
namespace FileSystem {
class HeldFiles;
} // namespace FileSystem
} // namespace RTE

namespace SetApi {

class AttributeWriter;

namespace Private {
class C_AttributeReader;
class GatheredBlocks;
class ParticleReadFiles;
struct ParticleSnapshotSource;
class SetReplacement;
} // namespace Private

// Particles that a store writes in place of those of the field it stores, from which it then takes
// all else (times, scales, names, bounds, attributes): visited once, snapshot after snapshot.
class I_StoredParticles
{
public:
    virtual ~I_StoredParticles() = default;
    // Moves on to the snapshot of that global index, the one after the snapshot before; its
    // particle count.
    virtual unsigned int nextSnapshot(std::uint64_t index) = 0;
    // The bytes of the values of scalar k of all the snapshot's particles where they lie one after
    // the other as the file holds them; nullptr when gather makes them.
    virtual const char* scalarsInPlace(unsigned int scalar) const = 0;
    // The 32-byte records (ParticleRecord) of the snapshot's particles first to first + count - 1
    // into `records` and, of every scalar k whose values do not lie in place, their values into
    // values + k * count; asked for in turn, each particle once.
    virtual void gather(unsigned int first, unsigned int count, char* records, float* values) = 0;
    // Once every snapshot is visited: the tracks in the order of their ids.
    virtual std::vector<DataObjects::ParticleTrackInfo> trackInfo() const = 0;
    // The particles of all snapshots.
    virtual std::uint64_t particleCount() const = 0;
};

// The data set of one particle field: a ".set" file beside a folder with the info file, the
// snapshot data in groups of snapshot, scalar and shape files, the snapshot positions, the
// tracks, the scales and two attribute streams. A set is either created for writing (Create,
// Store) or opened for reading (Open); buffers and planes have no place in it.
//
// A field loaded on demand fills its snapshots from the set's files when the particle memory
// manager asks for them; the loader holds what it needs itself, the data files among it, open since
// the load, so the field may outlive the set and never mixes in the files of a set stored over it.
class C_ParticleFieldSet : public I_Set
{
public:
    using ParticleFieldInfo_Version2 = Private::ParticleFiles::InfoV2;
    using SnapshotPosition = Private::ParticleFiles::SnapshotPosition;

    static const QString TypeIdentifier;

    // Both refuse an empty path with RTE::VerificationFailed "Set name is empty.". Create writes the
    // ".set" file and the folder and fails when the ".set" file cannot be written. Over a set that
    // is there, the new set is made beside it under a hidden name and takes its place once its
    // field is written, keeping the old files it does not write; a failure before that removes it
    // and leaves the old set as it was.
    static std::unique_ptr<C_ParticleFieldSet> Create(const QString& path, const QString& title);
    static std::unique_ptr<C_ParticleFieldSet> Open(const QString& path);
    // Creates the set beside the path and writes the field; the set takes the path only when
    // complete, so that a failure leaves nothing new and an older set there as it was. Refused
    // before anything is written when the field is being loaded on demand from the set at that path.
    static void Store(const QString& path, const DataObjects::ParticleField& field, std::uint64_t maximumFileSize);
    // The same, with attributes added to the stored global attributes (as AppendGlobalAttributes
    // adds them) before the set takes the path.
    static void Store(const QString& path, const DataObjects::ParticleField& field, std::uint64_t maximumFileSize,
                      const DataObjects::Attributes& addedGlobalAttributes);
    // The same with the particles, scalar values and tracks of `particles` in place of the field's.
    static void Store(const QString& path, const DataObjects::ParticleField& field, I_StoredParticles& particles,
                      const DataObjects::Attributes& addedGlobalAttributes);
    // The older form.
    static void Store(const QString& path, const DataObjects::ParticleFieldManagerV1& field,
                      std::uint64_t maximumFileSize);
    // Adds attributes to a set on disk, replacing those of the same names; the attribute file
    // is written beside the old one and takes its place when complete.
    static void AppendGlobalAttributes(const QString& path, const DataObjects::Attributes& attributes);
    // The global attributes that a read gives of the set that Store writes at path with these and
    // the added ones: what the attribute file keeps of them, as the read converts them, and what the
    // read sets anew (where the field was loaded from, the values of the set's path).
    static DataObjects::AttributesContainer GlobalAttributesReadBack(const QString& path,
                                                                     const DataObjects::Attributes& attributes,
                                                                     const DataObjects::Attributes& added);
    static void AppendBlockAttributes(const QString& path, unsigned int block,
                                      const DataObjects::Attributes& attributes);
    // Writes the set at the source path, of either form, as a new set of the current form at the
    // target path; a measurement volume that is not empty replaces the one found while loading.
    // Refused when both paths name the same set.
    static void ConvertParticleFieldSetFromOldToRecentVersion(const QString& sourcePath, const QString& targetPath,
                                                              const Math::BoundingBoxT<double>& measurementVolume);

    // Reads path + ".set"; no other file is touched.
    explicit C_ParticleFieldSet(const QString& path);
    C_ParticleFieldSet(const C_ParticleFieldSet&) = delete;
    C_ParticleFieldSet& operator=(const C_ParticleFieldSet&) = delete;
    // Closes; a failure is logged, never thrown.
    ~C_ParticleFieldSet() override;

    // The field, loaded once per set object: all at once, or on demand while the particle memory
    // manager is active. A failed load is not kept, a cancelled one gives one empty snapshot
    // and is not kept either. A set opened for reading is loaded whole, as it lies at its path then.
    std::shared_ptr<const DataObjects::ParticleField> LoadParticleField(const RTE::I_ActivityControl& control,
                                                                        RTE::I_ActivityFeedback* feedback);
    // Does nothing on a set opened for reading.
    void WriteParticleField(const DataObjects::ParticleField& field, std::uint64_t maximumFileSize);
    // Delayed storage: writes the set's frame now and each snapshot when the producer has it
    // complete (WriteParticleFieldSnapshot, which then frees the snapshot's memory); Close, or
    // FinishParticleFieldWriter with fewer blocks, writes positions, tracks and the info file. The
    // field must outlive the set and keep its block structure until then. Does nothing on a set
    // opened for reading.
    void WriteParticleFieldWithDelayedSnapshotStorage(const DataObjects::ParticleField& field,
                                                      std::uint64_t maximumFileSize);
    // Each snapshot once, in any order.
    void WriteParticleFieldSnapshot(unsigned int block, unsigned int snapshot);
    // Closes the set with only the first blockCount blocks; none of the later ones may be stored
    // yet, and no track may run from the kept blocks into the dropped ones. The track file keeps
    // every track of the field, also those of the dropped blocks: a track's id is its place in the
    // file, which the particles of the kept blocks name. Such a set loads those tracks too, and
    // asking for their particles reports incomplete track info. Nothing happens for a count not
    // below the block count.
    void FinishParticleFieldWriter(unsigned int blockCount);
    // Drops the first count records of the snapshot position table, the others keep their order;
    // nothing happens for 0 or a count above the table's size.
    void removeFirstSnapshotPositions(unsigned int count);
    // Ends writing without finishing: delayed storage is off, the files are closed as they are and
    // a later Close writes nothing.
    void Invalidate();
    // Writes the older form, in which each snapshot is a block of its own; does nothing on a set
    // opened for reading. As in the current form the info file goes last.
    void WriteParticleField(const DataObjects::ParticleFieldManagerV1& field, std::uint64_t maximumFileSize);

    // Appends a scalar to the set on disk, its values given snapshot by snapshot: fill(block,
    // snapshot, values) gets as many zeros as the snapshot has particles and must leave as many
    // values. The set's loaded field keeps its scalars; loading the set again shows the new one.
    // A failure removes the new scalar's files and leaves the set as it was.
    void AddParticleScalar(const QString& name, const Mv::LinearScale& scale,
                           const std::function<void(unsigned int, unsigned int, std::vector<float>&)>& fill);
    // Removes a scalar's files from the set on disk; those behind it move down by one.
    void RemoveParticleScalar(unsigned int index);

    // Counts and bounds never throw; they answer 0 or an empty box when the info file fails.
    unsigned int BlockCount() const;
    unsigned int SnapshotsPerBlockCount() const;
    unsigned int RawSnapshotCount() const;
    unsigned int ScalarsCount() const;
    // All ones when the track file is missing or unreadable.
    std::uint64_t TrackCount() const;
    Math::BoundingBoxT<double> GetMeasurementVolumeBounds() const;
    Math::BoundingBoxT<double> GetCalibrationVolumeBounds() const;
    // The index must be below the number of position records.
    bool isSnapshotStored(unsigned int index) const;
    // Whether a file that loading needs is missing or has an unexpected header; computed once.
    bool IsCorrupt() const;

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    void store(const DataObjects::Variant& object, std::uint64_t index) override;
    void store(const DataObjects::Variant& object, unsigned int index) override;
    void append(const DataObjects::Variant& object) override;
    std::unique_ptr<DataObjects::Variant> load(std::uint64_t index) const override;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(std::uint64_t index, std::uint64_t frame,
                                                         std::uint64_t plane) const override;
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int index, unsigned int frame,
                                                         unsigned int plane) const override;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    DataObjects::BufferStructureInformation getBufferStructureInformation(std::uint64_t index) const override;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    DataObjects::GlobalAndFrameAttributes getAttributes(std::uint64_t index) const override;
    bool isEmpty() const override;
    // The block count.
    unsigned int getSize() const override;
    void GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const override;
    void SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last) override;
    void SetSourceName(const QString& name) override;
    QString GetSourceSet() const override;
    unsigned int GetSourceIndex(unsigned int index) const override;
    std::uint64_t getSourceIndex(std::uint64_t index) const override;
    E_SetType GetSetType() const override;
    void updateSize() override;
    bool WriteSetFile() override;
    bool IsVirtualDataSet() const override;
    bool SetPackTypeWord(BufferApi::BufferPackType_t type) override;
    bool SetPackTypeFloat(BufferApi::BufferPackType_t type) override;
    bool EnablePlaneWiseIM7StorageForWord() override;
    bool EnablePlaneWiseIM7StorageForFloat() override;
    bool supportsRemoveItem() const override;
    void removeItem(unsigned int index) override;
    void removeItemRange(unsigned int first, unsigned int last) override;
    std::shared_ptr<RTE::Parameter::C_Tree> GetParameterTree() override;
    bool hasTraces() const override;
    std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTraces() const override;
    QString GetBufferTitle(unsigned int index) const override;
    // A created set that holds no field yet gets an empty one: one block of one empty snapshot.
    // After a failed store nothing is written, so the set stays detectably incomplete.
    void Close() override;
    bool HasExternalDataFiles() const override;
    std::vector<QFileInfo> GetExternalDataFiles() const override;
    std::vector<RangeUnits> getRangeUnits() const override;
    double mapToValue(unsigned int index, const RangeUnits& units) const override;
    unsigned int mapToIndex(double value, const RangeUnits& units) const override;

private:
    // Whether a file of the set is missing, does not open with `opens`, or is not of its form.
    bool FindsCorruption(const std::function<bool(const QString&)>& opens) const;
    struct Scales
    {
        Mv::LinearScale x;
        Mv::LinearScale y;
        Mv::LinearScale z;
        Mv::LinearScale i;
        std::vector<Mv::LinearScale> scalars;
        std::vector<QString> names;
    };

    // Creating constructor; the set is made beside the path when asked to, or when a set is there.
    C_ParticleFieldSet(const QString& path, const QString& title, bool beside);
    static void Store(const QString& path, const DataObjects::ParticleField& field, std::uint64_t maximumFileSize,
                      const DataObjects::Attributes* addedGlobalAttributes, I_StoredParticles* particles);

    QString GetInfoFileName() const;
    QString GetSnapshotPositionsFileName() const;
    QString GetScalesFileName() const;
    QString GetAttributesFileName() const;
    QString GetSnapshotsFileName(unsigned int fileNumber) const;
    QString GetShapesFileName(unsigned int fileNumber) const;
    QString GetTracksFileName(unsigned int fileNumber) const;
    QString GetScalarFileName(unsigned int scalar, unsigned int fileNumber) const;

    // Loading.
    struct Loaded
    {
        std::shared_ptr<DataObjects::ParticleField> field;
        // Whether the set keeps the field: not after a cancel.
        bool kept = false;
    };
    // The ".set" file's keys into `keys`; false when it does not read.
    bool ReadKeys(C_DataSetParameter& keys, QString& reason) const;
    Loaded ReadParticleField(const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& progress);
    // The snapshot data, scalar and shape files of every group that the position table names, held
    // open for a field loaded on demand.
    RTE::FileSystem::HeldFiles HoldDataFiles(unsigned int scalarCount) const;
    // The snapshot position table of the loaded field.
    const std::vector<SnapshotPosition>& Positions() const;
    // The bytes of the info record as the read under way holds them.
    const QByteArray& InfoRecordBytes(Private::ParticleReadFiles& files) const;
    unsigned int ReadInfoVersion() const;
    ParticleFieldInfo_Version2 ReadInfoV2() const;
    // The info record of the older form, of versions 0 and 1.
    Private::ParticleFiles::InfoV1 ReadInfoV1() const;
    // The older form: one snapshot per block, no scalars, tracks as lists of particle indices.
    std::shared_ptr<DataObjects::ParticleField> LoadParticleFieldV1(const RTE::I_ActivityControl& control,
                                                                    RTE::I_ActivityFeedback& feedback);
    std::vector<SnapshotPosition> ReadSnapshotsV1(unsigned int snapshotCount, const RTE::I_ActivityControl& control,
                                                  RTE::I_ActivityFeedback& feedback) const;
    std::shared_ptr<DataObjects::ParticleField> ReadField(const ParticleFieldInfo_Version2& info,
                                                          const RTE::I_ActivityControl& control,
                                                          RTE::I_ActivityFeedback& feedback);
    void ReadSnapshots(DataObjects::ParticleField& field, bool onDemand, const RTE::I_ActivityControl& control,
                       RTE::I_ActivityFeedback& feedback);
    void ReadTracks(DataObjects::ParticleField& field, const RTE::I_ActivityControl& control) const;
    // The scales of the set with those of scalarCount scalars, a count held against what the
    // scale file can describe before anything is made for it.
    Scales ReadScales(unsigned int scalarCount) const;

    // Storing.
    // Writes the field's files; `added` joins the field's global attributes in their one file, and
    // `particles`, when given, stand in for the field's.
    void WriteParticleFieldCommon(const DataObjects::ParticleField& field, std::uint64_t maximumFileSize,
                                  const DataObjects::Attributes* added = nullptr,
                                  I_StoredParticles* particles = nullptr);
    // The files are complete: a set made beside the one it replaces takes its place.
    void CompleteStore();
    // After a failed write: the files are closed as they are; a set made beside another is removed,
    // and this object then names the old set and writes no more. Called in the failure's handler,
    // it makes the failure name the set by the path its caller gave (NameTargetInFailure).
    void AbandonStore();
    ParticleFieldInfo_Version2 CreateInfo(const DataObjects::ParticleField& field) const;
    void WriteInfo(const ParticleFieldInfo_Version2& info) const;
    void CreateSnapshotFiles(const DataObjects::ParticleField& field, std::uint64_t maximumFileSize);
    void WriteSnapshotData(const DataObjects::ParticleField& field, unsigned int index);
    void WriteSnapshotDataToFiles(const DataObjects::ParticleSnapshot& snapshot, unsigned int index);
    // Snapshot `index`, whose blocks of particles come next, with the time of the field's.
    void WriteStoredSnapshot(const DataObjects::ParticleField& field, Private::GatheredBlocks& blocks,
                             unsigned int index);
    // Starts a new file group when the limit asks for it before a snapshot of that many particles.
    void MakeRoomFor(unsigned int particleCount, unsigned int scalarCount);
    // Fills position record `index` for a snapshot written at the files' current ends.
    Private::ParticleFiles::SnapshotInfoV2 PlaceSnapshot(unsigned int index, unsigned int count, const RTE::TimeStamp& stamp);
    void StartFileGroup(unsigned int fileNumber);
    // The shape file takes the zero bytes it owes.
    bool SettleShapeFile();
    void CloseSnapshotFiles();
    void WriteSnapshotPositionFile() const;
    void WriteTracks(const std::vector<DataObjects::ParticleTrackInfo>& infos) const;
    // Ends delayed storage with that many blocks.
    void FinishDelayedStorage(unsigned int blockCount);
    // Its writes: the positions of the kept snapshots, every track of the field, the attributes
    // and the info file.
    void WriteDelayedRest(unsigned int blockCount);
    void WriteScales(const DataObjects::ParticleField& field) const;
    void WriteScales(const Scales& scales) const;
    static QByteArray ScalesDocument(const Scales& scales);
    // Writes the info, the scales and, when given, the snapshot position file beside their
    // places, runs `between` and then puts them in place: a failure before the renames leaves
    // all three as they were.
    void ReplaceDescription(const ParticleFieldInfo_Version2& info, const Scales& scales,
                            const std::vector<SnapshotPosition>* positions, const std::function<void()>& between) const;

    // Attribute side files.
    // A set made beside the one it replaces holds its attribute files in their places at once.
    void OpenAttributeWriter(AttributeWriter& writer, const QString& stream) const;
    void WriteAttributes(const DataObjects::Attributes& attributes) const;
    void WriteBlockAttributes(const DataObjects::ParticleField& field) const;
    // The reader of an attribute stream of the set ("/attributes", "/attributesblocks"), from the
    // file as the read under way holds it.
    void OpenAttributeStream(Private::C_AttributeReader& reader, const QString& stream) const;
    void ReadAttributes(DataObjects::Attributes& attributes, unsigned int index) const;
    // What a read of the global attributes of element index of the set at path, of the title,
    // makes of those that its attribute file holds.
    static void ConvertReadGlobalAttributes(DataObjects::Attributes& attributes, const QString& path,
                                            const QString& title, unsigned int index);
    void ReadBlockAttributes(DataObjects::ParticleField& field) const;

    // Where the files are: the set path, or while a replacing set is written, the name beside it.
    QString m_path;
    std::unique_ptr<Private::SetReplacement> m_replacement;
    bool m_createdForWriting = false;
    bool m_fieldWritten = false;
    bool m_storeFailed = false;
    C_DataSetParameter m_keys;
    // The set's entries when its ".set" file was read.
    RTE::FileSystem::SetState m_openedState;
    mutable bool m_corrupt = false;
    mutable bool m_corruptKnown = false;
    mutable std::optional<unsigned int> m_infoVersion;
    mutable unsigned int m_rawSnapshotCount = 0;
    mutable unsigned int m_blockCount = 0;
    // Writer state.
    std::uint64_t m_maximumFileSize = 0;
    unsigned int m_fileNumber = 0;
    unsigned int m_snapshotsInGroup = 0;
    unsigned int m_snapshotsPerBlock = 1;
    QFile m_snapshotFile;
    std::vector<std::unique_ptr<QFile>> m_scalarFiles;
    QFile m_shapeFile;
    std::vector<SnapshotPosition> m_positions;
    // The zero bytes of particles without shapes that the shape file owes at its end: they are
    // left to the file system as a hole, which reads as zeros.
    std::uint64_t m_owedShapeBytes = 0;
    // The field of delayed storage while it is on.
    const DataObjects::ParticleField* m_delayedField = nullptr;
    // Loading state.
    std::mutex m_loadMutex;
    std::shared_ptr<DataObjects::ParticleField> m_field;
    std::shared_ptr<const Private::ParticleSnapshotSource> m_snapshotSource;
};

namespace Private {

// Binds "ParticleField" in the set factory.
void registerParticleFieldSet();

} // namespace Private

} // namespace SetApi
