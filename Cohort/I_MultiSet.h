#pragma once

#include "Cohort/I_ScanInfo.h"
#include "Cohort/I_Set.h"
#include "Cohort/ScanValueInfo.h"
#include "Cohort/SetIndex.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <vector>

namespace RTE {
class I_ActivityControl;
class I_ActivityFeedback;
} // namespace RTE

namespace SetApi {

class SetTrashCan;

// A set whose items come from other sets, its sub-sets, shown one sub-set after the other. The
// operations are declared in their fixed slot order.
class I_MultiSet
{
public:
    I_MultiSet() = default;
    I_MultiSet(const I_MultiSet&) = default;
    I_MultiSet& operator=(const I_MultiSet&) = default;
    virtual ~I_MultiSet();

    virtual QString GetPath() const = 0;
    virtual QString GetTitle() const = 0;
    virtual unsigned int GetSubSetCount() const = 0;
    // The path of the sub-set at that position.
    virtual QString GetSubSetName(unsigned int index) const = 0;
    virtual QString getSubSetName(std::size_t index) const = 0;
    virtual std::shared_ptr<I_Set> GetSubSetAt(unsigned int index) const = 0;
    virtual std::shared_ptr<I_Set> getSubSetAt(std::size_t index) const = 0;
    virtual void AppendSubSet(const QString& name, const std::vector<ScanValueInfo>& scanValues) = 0;
    virtual bool Contains(const QString& name) const = 0;
    virtual unsigned int GetSubSetIndex(const std::shared_ptr<I_Set>& set) const = 0;
    virtual void RenameSubSet(const QString& oldName, const QString& newName) = 0;
    virtual bool RemoveSubSet(const QString& name, const RTE::I_ActivityControl& control,
                              RTE::I_ActivityFeedback& feedback, const std::shared_ptr<SetTrashCan>& trashCan) = 0;
    virtual SetIndex GetSetIndexInSourceSet(const SetIndex& index) const = 0;
    virtual QString GetLabelForSet() const = 0;
    virtual QString GetLabelForSubSets() const = 0;
    virtual unsigned int getMaxSetSize() const = 0;
    virtual bool CopySubSetsToMultiSet(const QStringList& titles, const std::shared_ptr<I_MultiSet>& target,
                                       const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback,
                                       bool copyFlag) = 0;
    virtual bool MoveSubSetsToMultiSet(const QStringList& titles, const std::shared_ptr<I_MultiSet>& target,
                                       const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback) = 0;
    virtual QString CreateUniqueSubSetTitle(const QString& title) const = 0;
    virtual bool ChangePathInConfiguration(const QString& oldName, const QString& newName) = 0;
    virtual std::unique_ptr<I_ScanInfo> GetScanInfo() const = 0;
};

// What every multi-set shares: the size_t forms, unique sub-set titles and the scan information
// read from the sub-sets' device data.
class MultiSetBase : public I_MultiSet
{
public:
    QString getSubSetName(std::size_t index) const override;
    std::shared_ptr<I_Set> getSubSetAt(std::size_t index) const override;
    // The title when it is free, else the first free one of title_01, title_02, ... title_100 ...
    QString CreateUniqueSubSetTitle(const QString& title) const override;
    std::unique_ptr<I_ScanInfo> GetScanInfo() const override;
};

} // namespace SetApi
