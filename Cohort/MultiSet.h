#pragma once

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetBase.h"
#include "Cohort/I_MultiSet.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/IndexRange.h"
#include "Keel/OperatingSystem/HeldFolder.h"
#include "Keel/Parameter/LegacySignalBridge.h"
#include "Keel/ProcessingRange.h"

#include <QFileInfo>
#include <QList>
#include <QMetaObject>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace SetApi {

// The multi-set on disk: the ".set" file P.set beside the folder P that holds one sub-set per
// entry of its sub-set parameter file P/RecLoopData.xml. Its items are those of the sub-sets in
// entry order; the total element count and the largest sub-set size are cached in that file. The
// folder is held from the opening on: a sub-set opened, or an item read, after a store replaced the
// multi-set raises, naming it, instead of giving what the new multi-set holds.
//
// Locks: the sub-set lock guards the sub-set parameter record. It is never held while the set
// factory is called: the names are copied under it and the sub-sets opened after it is released.
// The factory may call in (opening, closing a cached set) while holding its own lock, so the one
// order is the factory's lock before the sub-set lock.
class MultiSet : public C_SetBase, public MultiSetBase
{
public:
    struct SubSetAndItemIndex
    {
        std::shared_ptr<I_Set> set;
        unsigned int index = 0;
    };

    enum CopyMove { Copy = 0, Move = 1 };

    // The bit that marks the set type of a multi-set.
    static constexpr int MultiSetTypeBit = 0x400000;

    static std::unique_ptr<MultiSet> Create(const QString& path, const QString& title, I_Set::E_SetType type);
    static std::unique_ptr<MultiSet> Open(const QString& path);

    // Writes the set file, the folder and an empty sub-set parameter file; RTE::FileWriteError
    // when the set file cannot be written.
    MultiSet(const QString& path, const QString& title, I_Set::E_SetType type);
    // RTE::VerificationFailed "Could not open set file '%1'" when the set file cannot be read;
    // without a readable sub-set parameter file the multi-set has no sub-sets.
    explicit MultiSet(const QString& path);
    ~MultiSet() override;

    MultiSet(const MultiSet&) = delete;
    MultiSet& operator=(const MultiSet&) = delete;

    // I_Set
    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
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
    void SetSourceName(const QString& name) override;
    QString GetSourceSet() const override;
    E_SetType GetSetType() const override;
    bool WriteSetFile() override;
    bool IsVirtualDataSet() const override;
    bool supportsRemoveItem() const override;
    // Global item indices: each item is removed from the sub-set that holds it.
    void removeItem(unsigned int index) override;
    void removeItemRange(unsigned int first, unsigned int last) override;
    // The first sub-set's tree, cached at the first call; a change of one of its values is
    // copied into the trees of all sub-sets, so that they are processed alike.
    std::shared_ptr<RTE::Parameter::C_Tree> GetParameterTree() override;
    bool hasTraces() const override;
    // A multi-set lists no external data files of its own; its sub-sets do.
    using C_SetBase::GetExternalDataFiles;
    void Close() override;
    using C_SetBase::GetParameter;
    bool GetParameter(const std::string& name, int& value) const override;
    using C_SetBase::SetParameter;
    bool SetParameter(const std::string& name, const QString& value) override;

    // I_MultiSet
    unsigned int GetSubSetCount() const override;
    QString GetSubSetName(unsigned int index) const override;
    std::shared_ptr<I_Set> GetSubSetAt(unsigned int index) const override;
    // Registers a sub-set that exists on disk in the multi-set's folder. Here and where a sub-set
    // gets a new name, a name that is no plain set name raises RTE::Exception; when the sub-set list
    // cannot be saved, RTE::Exception "Saving parameter file '%1' failed." and no entry is added.
    void AppendSubSet(const QString& name, const std::vector<ScanValueInfo>& scanValues) override;
    bool Contains(const QString& name) const override;
    unsigned int GetSubSetIndex(const std::shared_ptr<I_Set>& set) const override;
    void RenameSubSet(const QString& oldName, const QString& newName) override;
    bool RemoveSubSet(const QString& name, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback,
                      const std::shared_ptr<SetTrashCan>& trashCan) override;
    SetIndex GetSetIndexInSourceSet(const SetIndex& index) const override;
    QString GetLabelForSet() const override;
    QString GetLabelForSubSets() const override;
    unsigned int getMaxSetSize() const override;
    bool CopySubSetsToMultiSet(const QStringList& titles, const std::shared_ptr<I_MultiSet>& target,
                               const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback,
                               bool copyFlag) override;
    bool MoveSubSetsToMultiSet(const QStringList& titles, const std::shared_ptr<I_MultiSet>& target,
                               const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback) override;
    bool ChangePathInConfiguration(const QString& oldName, const QString& newName) override;
    // From the sub-set parameter file when it describes scan values, else from the device data.
    std::unique_ptr<I_ScanInfo> GetScanInfo() const override;

    // Records which part of the source set a new multi-set was made from and rewrites the set
    // file; RTE::VerificationFailed for an opened multi-set.
    void SetProcessingRange(const RTE::IndexRange& itemRange, const RTE::IndexRange& subSetRange,
                            Processing::E_MultiSetProcessingDirection direction);
    // Stops a running determineTotalSubSetInfo.
    void breakSubSetLoop();
    // Opens every sub-set and records the total element count and the largest sub-set size;
    // false, recording nothing, when stopped.
    bool determineTotalSubSetInfo() const;
    std::vector<QString> getSubSetList() const;
    void updateMaxSubSetSize(unsigned int size);
    // Watches this tree instead and copies its values into the sub-sets' trees; an empty tree
    // changes nothing.
    void use(const std::shared_ptr<RTE::Parameter::C_Tree>& tree);
    // Copies the values of the watched tree into the sub-sets' trees and announces the change.
    void OnParametersChanged();

private:
    // The sub-sets of the entries as the index mapping last opened them, kept while the entries
    // stay the same. The slots are filled on first use and refilled when a set was closed; their
    // mutex is held only to read or write a slot.
    struct OpenedSubSets
    {
        std::vector<QString> names;
        std::mutex mutex;
        std::vector<std::shared_ptr<I_Set>> sets;
    };

    // The group map: the absolute paths of a sub-set's external data files to the names of the
    // sub-sets that list exactly those files, in the order given.
    using ExternalDataGroups = std::map<QStringList, QStringList>;

    // The names that are entries, once each, in entry order.
    QStringList SortSubSets(const QStringList& names) const;
    std::vector<QFileInfo> GetExternalDataFiles(const QString& name) const;
    ExternalDataGroups GroupSubSetsByExternalData(const QStringList& names) const;
    QStringList GetSubSetTitlesWithExternalData(const QStringList& paths) const;
    QStringList GetSubSetTitlesWithExternalData(const std::vector<QFileInfo>& files) const;
    // The names' share of all sub-sets that list exactly the files of the paths; 1 without files.
    double ExternalDataShare(const QStringList& paths, const QStringList& names) const;
    bool CopyMoveSubSet(CopyMove mode, const QString& name, const std::shared_ptr<I_MultiSet>& target,
                        const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback, bool copyFlag);
    // A new self-contained sub-set of the target filled item by item.
    void CopySubSetItemByItem(const QString& name, const std::shared_ptr<I_MultiSet>& target);
    bool CopyMoveExternalDataFiles(CopyMove mode, const QStringList& paths, const QString& targetPath) const;
    // Deletes the files when no remaining sub-set lists them.
    void CleanUpExternalDataFiles(const std::vector<QFileInfo>& files) const;
    // Validation shared by copy and move; RTE::InvalidArgumentError for a name not listed.
    QStringList ValidSubSetNames(const QStringList& names) const;
    // Removes the entry, lowers the count of sub-sets with traces and saves the record.
    void dropEntry(const QString& name, bool hadTraces);

    SubSetAndItemIndex getSubSetAndItemIndex(unsigned int index) const;
    std::shared_ptr<OpenedSubSets> openedSubSets() const;
    std::shared_ptr<I_Set> openedSubSet(OpenedSubSets& opened, std::size_t index) const;
    // Called under the sub-set lock whenever the entries change.
    void entriesChanged() const;
    void RegisterToParameterChanges(const std::shared_ptr<RTE::Parameter::C_Tree>& tree);
    void RegisterToNodeChanges(const std::list<std::shared_ptr<RTE::Parameter::C_Node>>& nodes);
    void UnRegisterFromParameterChanges();
    void copyToChildren(const std::shared_ptr<RTE::Parameter::C_Tree>& tree) const;
    std::shared_ptr<I_Set> openSubSet(const QString& name) const;
    bool WriteParameterFile() const;
    bool ReadParameterFile();

    QString m_path;
    mutable std::mutex m_subSetMutex;
    C_DataSetParameter m_parameters;
    int m_type = MultiSetTypeBit;
    bool m_created = false;
    std::atomic<bool> m_open{false};
    mutable Private::SubSetParameter m_subSets;
    mutable std::shared_ptr<OpenedSubSets> m_opened;
    QList<QMetaObject::Connection> m_parameterConnections;
    std::shared_ptr<RTE::Parameter::C_Tree> m_parameterTree;
    RTE::Parameter::LegacySignalBridge m_signalBridge;
    mutable std::atomic<bool> m_stop{false};
    RTE::FileSystem::HeldFolder m_folder;
};

namespace Private {

// Registers the multi-set kind "RecordingLoop" with the set factory.
void registerMultiSet();

} // namespace Private

} // namespace SetApi
