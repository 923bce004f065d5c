#pragma once

#include "Cohort/I_MultiSet.h"
#include "Cohort/SetIndex.h"

#include "Tessera/GlobalAndFrameAttributes.h"

#include <QString>

#include <memory>
#include <vector>

namespace SetApi {

// One plain set shown as a multi-set whose only sub-set is the set itself. The operations that
// would change the sub-sets do nothing and report that nothing was done.
class MultiSetFacade : public MultiSetBase
{
public:
    // The set opened through the set factory with caching. RTE::InvalidArgumentError for an
    // empty set or a set that is a multi-set itself.
    explicit MultiSetFacade(const QString& path);
    explicit MultiSetFacade(std::shared_ptr<I_Set> set);
    MultiSetFacade(const MultiSetFacade&) = default;
    MultiSetFacade(MultiSetFacade&&) = default;
    MultiSetFacade& operator=(const MultiSetFacade&) = default;
    MultiSetFacade& operator=(MultiSetFacade&&) = default;
    ~MultiSetFacade() override;

    void SetLabelForSet(const QString& label);
    void SetLabelForSubSet(const QString& label);

    QString GetPath() const override;
    QString GetTitle() const override;
    unsigned int GetSubSetCount() const override;
    // Index 0 only; RTE::Exception for any other.
    QString GetSubSetName(unsigned int index) const override;
    std::shared_ptr<I_Set> GetSubSetAt(unsigned int index) const override;
    void AppendSubSet(const QString& name, const std::vector<ScanValueInfo>& scanValues) override;
    // The whole file name of the set, letter case included.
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
    void VerifySingleSet() const;

    std::shared_ptr<I_Set> m_set;
    QString m_labelForSet = QStringLiteral("Image");
    QString m_labelForSubSets = QStringLiteral("Cycle");
};

// RTE::VerificationFailed "CastToMultiSet failed for <path>" ("<empty set>" for an empty
// pointer); the reference forms raise it with an empty message.
std::shared_ptr<I_MultiSet> CastToMultiSet(const std::shared_ptr<I_Set>& set);
I_MultiSet& CastToMultiSet(I_Set& set);
const I_MultiSet& CastToMultiSet(const I_Set& set);
bool IsMultiSet(const I_Set& set);
bool IsMultiSet(const std::shared_ptr<I_Set>& set);
bool isMultiSet(const QString& path);
// The paths of the sub-sets when the set is a multi-set; none otherwise.
std::vector<QString> GetSubSetPaths(const std::shared_ptr<I_Set>& set);
// Whether the set's parent folder is a multi-set that lists the set's folder name.
bool IsSetPartOfAnyMultiSet(const I_Set& set);
bool IsSetPartOfAnyMultiSet(const std::shared_ptr<I_Set>& set);
bool isPartOfMultiSet(const QString& path);
// The multi-set of the set's parent folder; "CastToMultiSet failed for %1" when it is none.
std::shared_ptr<I_MultiSet> GetMultiSetFromSubSet(const I_Set& set);
std::shared_ptr<I_MultiSet> GetMultiSetFromSubSet(const std::shared_ptr<I_Set>& set);
QString GetLabelForSubSets(const std::shared_ptr<I_Set>& set);
SetIndex GetSourceSetIndex(const std::shared_ptr<I_Set>& set, const SetIndex& index);
// Empty attributes for an index out of range, an empty set or any failure on the way.
DataObjects::GlobalAndFrameAttributes GetGlobalAndFrameAttributes(const std::shared_ptr<I_Set>& set,
                                                                  const SetIndex& index);
// Item j of every sub-set goes to new set j at the sub-set's index. The new sets are named by the
// first sub-set's buffer titles (cleaned to plain file names) or by the base path with "_01",
// "_02", ...; items of later sub-sets past the first sub-set's size have no set and are left out.
// RTE::VerificationFailed "Can't convert empty multi set" without sub-sets.
std::vector<QString> ConvertMultiSetToSingleSets(I_MultiSet& multiSet, const QString& sourceName,
                                                 const QString& basePath, const QString& prefix,
                                                 I_Set::E_SetType type);

} // namespace SetApi
