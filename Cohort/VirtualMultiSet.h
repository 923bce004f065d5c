#pragma once

#include "Cohort/C_SetBase.h"
#include "Cohort/I_MultiSet.h"

#include <QList>

#include <mutex>

namespace SetApi {

// A multi-set in memory only: a path and a title of its own and the sets handed over by the
// caller as its sub-sets. As a set it shows its first sub-set. Whatever would change files is
// refused with RTE::NotImplemented; removing a sub-set removes that set through the set factory.
class VirtualMultiSet : public C_SetBase, public MultiSetBase
{
public:
    VirtualMultiSet(const QString& path, const QString& title);
    ~VirtualMultiSet() override;

    VirtualMultiSet(const VirtualMultiSet&) = delete;
    VirtualMultiSet& operator=(const VirtualMultiSet&) = delete;

    void AppendSubSet(std::shared_ptr<I_Set> set);

    // I_Set
    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    // RTE::VerificationFailed "Invalid set." without sub-sets.
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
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
    void Close() override;
    bool HasExternalDataFiles() const override;
    std::vector<QFileInfo> GetExternalDataFiles() const override;

    // I_MultiSet
    unsigned int GetSubSetCount() const override;
    QString GetSubSetName(unsigned int index) const override;
    std::shared_ptr<I_Set> GetSubSetAt(unsigned int index) const override;
    void AppendSubSet(const QString& name, const std::vector<ScanValueInfo>& scanValues) override;
    // The whole file name of a sub-set's path, letter case included.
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

private:
    // The first sub-set opened again through the set factory; empty without sub-sets.
    std::shared_ptr<I_Set> sourceDataSet() const;
    void checkSubSetIndex(unsigned int index) const;

    mutable std::mutex m_mutex;
    QString m_path;
    QString m_title;
    QList<std::shared_ptr<I_Set>> m_subSets;
};

} // namespace SetApi
