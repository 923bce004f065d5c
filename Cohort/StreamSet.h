#pragma once

// The data set of a camera recording kept as streams: a ".set" file beside the set folder with
// the index, the image streams and the side streams. Read only: buffers, data objects and
// attributes come from the stream set reader, created on first use; the set adds where an item
// was loaded from. The set's folder is held from the opening on: a reader that would open another
// set, one that replaced this one since, is refused, naming the set. It keeps the ".set" parameters and writes the file again at every change, and
// it mirrors the reader's corruption and repair findings into the set-info file.

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetBase.h"
#include "Cohort/StreamSetReader.h"

#include "Keel/OperatingSystem/HeldFolder.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>

namespace SetApi::Private {

class StreamSet : public C_SetBase
{
public:
    // Reads only the ".set" file; never fails.
    static std::unique_ptr<StreamSet> Open(const QString& path);

    explicit StreamSet(const QString& path);
    StreamSet(const StreamSet&) = delete;
    StreamSet& operator=(const StreamSet&) = delete;
    ~StreamSet() override;

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    using C_SetBase::load;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    using C_SetBase::loadPlane;
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int index, unsigned int frame,
                                                         unsigned int plane) const override;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    bool isEmpty() const override;
    unsigned int getSize() const override;
    void GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const override;
    void SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last) override;
    void SetSourceName(const QString& name) override;
    QString GetSourceSet() const override;
    unsigned int GetSourceIndex(unsigned int index) const override;
    E_SetType GetSetType() const override;
    void updateSize() override;
    // False when a due write of the ".set" file failed; it is then still due.
    bool WriteSetFile() override;
    bool IsVirtualDataSet() const override;
    bool SetPackTypeWord(BufferApi::BufferPackType_t type) override;
    bool SetPackTypeFloat(BufferApi::BufferPackType_t type) override;
    bool EnablePlaneWiseIM7StorageForWord() override;
    bool EnablePlaneWiseIM7StorageForFloat() override;
    bool supportsRemoveItem() const override;
    void removeItem(unsigned int index) override;
    void removeItemRange(unsigned int first, unsigned int last) override;
    bool hasTraces() const override;
    std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTraces() const override;
    QString GetBufferTitle(unsigned int index) const override;
    void Close() override;
    bool HasExternalDataFiles() const override;
    std::vector<QFileInfo> GetExternalDataFiles() const override;

    bool GetParameter(const std::string& name, int& value) const override;
    bool GetParameter(const std::string& name, QString& value) const override;
    // Only a key the file holds with a value of that kind; false when refused or when the
    // ".set" file could not be written.
    bool SetParameter(const std::string& name, int value) override;
    bool SetParameter(const std::string& name, const QString& value) override;
    bool HasParameter(const std::string& name) const override;
    void AddStringParameter(const std::string& name) override;
    void AddIntParameter(const std::string& name) override;

    // The switches of the repair driver.
    void Repair();
    void DontRepair();
    bool HasRepairBeenCalledBefore() const;
    bool HasBeenRepaired() const;
    QString GetDetailsOfRepair() const;
    // Brings "CorruptStreamSet" of the set-info file in line with the answer.
    bool IsCorrupt() const;
    // The same answer with the set-info file left as it is: a set that is not repaired is not changed.
    bool ReaderFindsCorrupt() const;
    bool HasVersionConflict() const;
    // Whether Repair would leave the set sound; a repair that would not changes nothing.
    bool RepairEndsSound() const;
    const StreamSetReader::CorruptionStates& GetCorruptionStates() const;
    const StreamSetReader::VersionConflictStates& GetVersionConflictStates() const;

protected:
    StreamSetReader& GetReader() const;

private:
    void SetComment(const std::string& comment);
    void SetGroups(const std::string& groups);
    void SetTime(const std::string& time);
    void SetTitle(const QString& title);
    bool writeBack();

    QString m_path;
    C_DataSetParameter m_parameters;
    bool m_parametersChanged = false;
    bool m_closed = false;
    bool m_repairCalledBefore = false;
    bool m_repairAllowed = true;
    mutable std::mutex m_readerLock;
    mutable std::unique_ptr<StreamSetReader> m_reader;
    RTE::FileSystem::HeldFolder m_folder;
};

// Shares ownership with the argument; refuses any other kind of set with RTE::VerificationFailed
// "CastToStreamSet failed for <path>" ("<empty set>" for an empty pointer).
std::shared_ptr<StreamSet> CastToStreamSet(std::shared_ptr<I_Set> set);

// The typed create function of the set factory: stream sets are made by their writers only.
std::unique_ptr<I_Set> CreateStreamSet(const QString& path, const QString& title, I_Set::E_SetType type);

// Registers "StreamSet" with the set factory.
void registerStreamSet();

} // namespace SetApi::Private
