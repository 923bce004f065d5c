/*
 * Presents one plain set through the multi-set interface and gathers the helpers that test, cast,
 * look up and split multi-sets. The facade shares ownership of the set, checks it once at
 * construction and answers for it under sub-set index 0. The free functions tell a multi-set from
 * a plain set by a dynamic cast to I_MultiSet; those given a path open it through C_SetFactory
 * first. Membership follows the folder layout: the parent folder is opened as a set and asked for
 * the child's folder name. ConvertMultiSetToSingleSets turns the data round, so that items become
 * sets and sub-sets become items.
 */
#include "Cohort/MultiSetFacade.h"

#include "Cohort/C_SetBase.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/CopyParameterValueSpec.h"
#include "Cohort/SetTools.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/SetTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace SetApi {

namespace {

// A buffer title as the last element of a set path: no folder separators and no "..", so the
// new set stays in the base folder; what remains must still be a plain set name.
QString PlainSetName(QString title)
{
    // The separators go before the dots: "./." first becomes ".." and is then removed, while the
    // other order would leave ".." standing. A run of dots shrinks to at most one, as "..."
    // becomes ".".
    title.remove(u'/');
    title.remove(u'\\');
    title.remove(QStringLiteral(".."));
    return title;
}

} // namespace

// MultiSetFacade

MultiSetFacade::MultiSetFacade(const QString& path) : m_set(C_SetFactory::Instance().Open(path, true))
{
    // Whether the path names a multi-set is known once it is open, so the check runs in the body,
    // after m_set is filled.
    VerifySingleSet();
}

MultiSetFacade::MultiSetFacade(std::shared_ptr<I_Set> set) : m_set(std::move(set))
{
    VerifySingleSet();
}

MultiSetFacade::~MultiSetFacade() = default;

void MultiSetFacade::VerifySingleSet() const
{
    // The other methods use m_set without testing it, so both constructors that take a set or a
    // path must pass through here. The null test comes first because the set is dereferenced for
    // IsMultiSet.
    if (!m_set || IsMultiSet(*m_set))
        RTE_THROW(RTE::InvalidArgumentError);
}

void MultiSetFacade::SetLabelForSet(const QString& label)
{
    // The labels live in the facade; the wrapped set is not told.
    m_labelForSet = label;
}

void MultiSetFacade::SetLabelForSubSet(const QString& label)
{
    m_labelForSubSets = label;
}

QString MultiSetFacade::GetPath() const
{
    return m_set->GetPath();
}

QString MultiSetFacade::GetTitle() const
{
    return m_set->GetTitle();
}

unsigned int MultiSetFacade::GetSubSetCount() const
{
    return 1;
}

QString MultiSetFacade::GetSubSetName(unsigned int index) const
{
    if (index != 0)
        RTE_THROW(RTE::Exception);
    // The name of the sub-set is its full path, whereas Contains() compares the last path element:
    // for "/data/run1" the name is "/data/run1", but Contains() answers to "run1".
    return GetPath();
}

std::shared_ptr<I_Set> MultiSetFacade::GetSubSetAt(unsigned int index) const
{
    if (index != 0)
        RTE_THROW(RTE::Exception);
    return m_set;
}

void MultiSetFacade::AppendSubSet(const QString&, const std::vector<ScanValueInfo>&) {}

bool MultiSetFacade::Contains(const QString& name) const
{
    return QFileInfo(GetPath()).fileName() == name;
}

unsigned int MultiSetFacade::GetSubSetIndex(const std::shared_ptr<I_Set>& set) const
{
    RTE_EXPECTS(set != nullptr);
    // Sets are compared by path and not by pointer, so another object opened on the same path also
    // counts as sub-set 0.
    if (set->GetPath() != GetPath())
        RTE_THROW(RTE::Exception);
    return 0;
}

void MultiSetFacade::RenameSubSet(const QString&, const QString&) {}

bool MultiSetFacade::RemoveSubSet(const QString&, const RTE::I_ActivityControl&, RTE::I_ActivityFeedback&,
                                  const std::shared_ptr<SetTrashCan>&)
{
    return false;
}

SetIndex MultiSetFacade::GetSetIndexInSourceSet(const SetIndex& index) const
{
    // The facade's items are the set's own items, so the index passes through unchanged,
    // subSetIndex included.
    return index;
}

QString MultiSetFacade::GetLabelForSet() const
{
    return m_labelForSet;
}

QString MultiSetFacade::GetLabelForSubSets() const
{
    return m_labelForSubSets;
}

unsigned int MultiSetFacade::getMaxSetSize() const
{
    return m_set->getSize();
}

bool MultiSetFacade::CopySubSetsToMultiSet(const QStringList&, const std::shared_ptr<I_MultiSet>&,
                                           const RTE::I_ActivityControl&, RTE::I_ActivityFeedback&, bool)
{
    return false;
}

bool MultiSetFacade::MoveSubSetsToMultiSet(const QStringList&, const std::shared_ptr<I_MultiSet>&,
                                           const RTE::I_ActivityControl&, RTE::I_ActivityFeedback&)
{
    return false;
}

bool MultiSetFacade::ChangePathInConfiguration(const QString&, const QString&)
{
    return false;
}

// Free functions

std::shared_ptr<I_MultiSet> CastToMultiSet(const std::shared_ptr<I_Set>& set)
{
    // The result shares ownership with the argument. An empty argument casts to an empty pointer
    // and takes the same throw, which is why the message tests the set before asking for its path.
    std::shared_ptr<I_MultiSet> multiSet = std::dynamic_pointer_cast<I_MultiSet>(set);
    if (!multiSet) {
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("CastToMultiSet failed for %1")
                      .arg(set ? set->GetPath() : QStringLiteral("<empty set>")));
    }
    return multiSet;
}

I_MultiSet& CastToMultiSet(I_Set& set)
{
    // The pointer form of dynamic_cast gives null on a mismatch, so the failure is raised as
    // RTE::VerificationFailed and not as std::bad_cast.
    auto* multiSet = dynamic_cast<I_MultiSet*>(&set);
    if (!multiSet)
        RTE_THROW(RTE::VerificationFailed);
    return *multiSet;
}

const I_MultiSet& CastToMultiSet(const I_Set& set)
{
    const auto* multiSet = dynamic_cast<const I_MultiSet*>(&set);
    if (!multiSet)
        RTE_THROW(RTE::VerificationFailed);
    return *multiSet;
}

bool IsMultiSet(const I_Set& set)
{
    return dynamic_cast<const I_MultiSet*>(&set) != nullptr;
}

bool IsMultiSet(const std::shared_ptr<I_Set>& set)
{
    // An empty pointer counts as no multi-set; GetSubSetPaths and GetLabelForSubSets rely on this
    // instead of testing for null themselves.
    return set && IsMultiSet(*set);
}

bool isMultiSet(const QString& path)
{
    // A path without a folder is answered here, before the factory is asked to open it.
    if (!QDir(path).exists())
        return false;
    return IsMultiSet(C_SetFactory::Instance().Open(path, true));
}

std::vector<QString> GetSubSetPaths(const std::shared_ptr<I_Set>& set)
{
    std::vector<QString> paths;
    if (!IsMultiSet(set))
        return paths;
    const I_MultiSet& multiSet = CastToMultiSet(*set);
    for (unsigned int i = 0; i < multiSet.GetSubSetCount(); ++i)
        paths.push_back(multiSet.GetSubSetName(i));
    return paths;
}

bool IsSetPartOfAnyMultiSet(const I_Set& set)
{
    // For "/data/loop/run1" the parent is "/data/loop", and the question put to it is whether it
    // contains "run1". cdUp() fails at the root or when the parent does not exist, and then there
    // is no multi-set to ask.
    QDir folder(set.GetPath());
    if (!folder.cdUp())
        return false;
    const QString parent = folder.absolutePath();
    // The parent may be an ordinary folder, so the factory is asked whether it is a set before
    // Open() is tried.
    if (!C_SetFactory::Instance().Exists(parent))
        return false;
    const std::shared_ptr<I_Set> parentSet = C_SetFactory::Instance().Open(parent, true);
    const auto* multiSet = dynamic_cast<const I_MultiSet*>(parentSet.get());
    return multiSet && multiSet->Contains(QFileInfo(set.GetPath()).fileName());
}

bool IsSetPartOfAnyMultiSet(const std::shared_ptr<I_Set>& set)
{
    return set && IsSetPartOfAnyMultiSet(*set);
}

bool isPartOfMultiSet(const QString& path)
{
    if (!QDir(path).exists())
        return false;
    return IsSetPartOfAnyMultiSet(C_SetFactory::Instance().Open(path, true));
}

std::shared_ptr<I_MultiSet> GetMultiSetFromSubSet(const I_Set& set)
{
    // Unlike IsSetPartOfAnyMultiSet, this does not ask whether the parent lists the set; it is
    // enough that the parent is a multi-set.
    return CastToMultiSet(C_SetFactory::Instance().Open(QFileInfo(set.GetPath()).absolutePath(), true));
}

std::shared_ptr<I_MultiSet> GetMultiSetFromSubSet(const std::shared_ptr<I_Set>& set)
{
    RTE_VERIFY(set != nullptr, QStringLiteral("Sub set is nullptr"));
    return GetMultiSetFromSubSet(*set);
}

QString GetLabelForSubSets(const std::shared_ptr<I_Set>& set)
{
    if (!IsMultiSet(set))
        return QString();
    return CastToMultiSet(*set).GetLabelForSubSets();
}

SetIndex GetSourceSetIndex(const std::shared_ptr<I_Set>& set, const SetIndex& index)
{
    RTE_VERIFY(set != nullptr, QStringLiteral("Set is nullptr"));
    // A multi-set resolves the index itself. For a plain set the lookup uses setIndex alone, and
    // the incoming subSetIndex is dropped in favour of 0.
    if (IsMultiSet(*set))
        return CastToMultiSet(*set).GetSetIndexInSourceSet(index);
    return SetIndex(static_cast<unsigned int>(set->getSourceIndex(index.setIndex)), 0);
}

DataObjects::GlobalAndFrameAttributes GetGlobalAndFrameAttributes(const std::shared_ptr<I_Set>& set,
                                                                  const SetIndex& index)
{
    try {
        if (!set)
            return {};
        if (IsMultiSet(*set)) {
            const I_MultiSet& multiSet = CastToMultiSet(*set);
            // Both indexes are tested before use: subSetIndex against the number of sub-sets, then
            // setIndex against the size of that one sub-set, since sub-sets may differ in size.
            // After the first test the narrowing cast below loses nothing.
            if (index.subSetIndex >= multiSet.GetSubSetCount())
                return {};
            const std::shared_ptr<I_Set> subSet = multiSet.GetSubSetAt(static_cast<unsigned int>(index.subSetIndex));
            if (subSet && index.setIndex < subSet->getSize())
                return subSet->getAttributes(index.setIndex);
            return {};
        }
        if (index.setIndex < set->getSize())
            return set->getAttributes(index.setIndex);
    } catch (const std::exception&) {
        // Attributes that cannot be read are reported as none.
    }
    return {};
}

std::vector<QString> ConvertMultiSetToSingleSets(I_MultiSet& multiSet, const QString& sourceName,
                                                 const QString& basePath, const QString& prefix,
                                                 I_Set::E_SetType type)
{
    RTE_VERIFY(multiSet.GetSubSetCount() != 0, QStringLiteral("Can't convert empty multi set"));
    C_SetFactory& factory = C_SetFactory::Instance();
    const std::shared_ptr<I_Set> first = multiSet.GetSubSetAt(0);
    std::vector<std::shared_ptr<I_Set>> sets;
    std::vector<QString> names;
    // One new set is made per item of the first sub-set, with sets[j] and names[j] kept in step.
    // Three sub-sets of two items give two sets of three items. A first sub-set without items
    // gives no sets and an empty result.
    for (unsigned int j = 0; j < first->getSize(); ++j) {
        QString name;
        if (const auto* base = dynamic_cast<const C_SetBase*>(first.get())) {
            // Titles come from C_SetBase, so another kind of set falls through to the names made
            // from the base path. With base path "/d/out", prefix "A_" and title "one" the name is
            // "/d/A_one".
            const QString title = PlainSetName(base->GetBufferTitle(j));
            const QString leaf = PlainSetName(prefix) + title;
            // A title left empty by the cleaning is refused, as the prefix alone would give
            // several items the same name.
            if (!title.isEmpty() && isPlainSetName(leaf))
                name = QFileInfo(basePath).absolutePath() + u'/' + leaf;
        }
        if (name.isEmpty()) {
            name = basePath;
            // A single item takes the base path as it is; two items give "/d/out_01" and
            // "/d/out_02".
            if (first->getSize() > 1)
                name += QStringLiteral("_%1").arg(j + 1, 2, 10, QLatin1Char('0'));
        }
        // Titles may repeat within the sub-set, so the name is made unique before the set is
        // created under it.
        name = MakeUniqueSetName(name, true);
        std::shared_ptr<I_Set> set = factory.CreateWithDepricatedSetType(QString(), name, type, true, false);
        set->SetSourceName(sourceName);
        sets.push_back(std::move(set));
        names.push_back(name);
    }
    for (unsigned int i = 0; i < multiSet.GetSubSetCount(); ++i) {
        const std::shared_ptr<I_Set> sub = multiSet.GetSubSetAt(i);
        const unsigned int size = sub->getSize();
        for (unsigned int j = 0; j < size && j < sets.size(); ++j) {
            // Sub-set i supplies item i of the new sets, so the outer loop runs over the sub-sets
            // and the targets are filled in ascending order.
            CopyBuffer(*sub, j, *sets[j], i, CopyParameterValueSpec(CopyParameterValueSpec::NoParameter, QString()));
            // The job history is taken from the first sub-set, once per new set.
            if (i == 0) {
                RTE::FileSystem::CopyTreeEntry(
                    QFileInfo(sub->GetPath()).absoluteFilePath() + QStringLiteral("/JobHistory.xml"),
                    QFileInfo(names[j]).absoluteFilePath() + QStringLiteral("/JobHistory.xml"), false);
            }
        }
    }
    // Creation is announced after the copying is done, so that nobody is pointed to a half-filled
    // set.
    for (const QString& name : names)
        factory.NotifyOnCreate(name);
    return names;
}

} // namespace SetApi
