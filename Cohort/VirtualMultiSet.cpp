/*
 * Presents a list of sets held in memory as one multi-set, and as a plain set shows the first of
 * them. Buffers and attributes are read from the first sub-set's path, opened anew through the set
 * factory for each call, whereas sizes and the parameter tree come from the held object itself.
 * These reads, except for the parameter tree, run under one mutex that is not recursive, so a
 * method holding it must not call another that locks. Storing, renaming, copying and moving throw,
 * while settings that mean nothing here are ignored or answered with false.
 */
#include "Cohort/VirtualMultiSet.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"

#include "Keel/Exception.h"
#include "Tessera/SetTypeIds.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace SetApi {

VirtualMultiSet::VirtualMultiSet(const QString& path, const QString& title) : m_path(path), m_title(title) {}

VirtualMultiSet::~VirtualMultiSet() = default;

void VirtualMultiSet::AppendSubSet(std::shared_ptr<I_Set> set)
{
    // The set is shared with the caller, not copied. It must not be null, as the other methods use
    // the entries without a check. The same set may be appended twice; GetSubSetIndex then gives
    // its first position.
    m_subSets.append(std::move(set));
}

// Called with m_mutex held by LoadBuffer, GetBufferStructureInformation and GetAttributes, so it
// must not lock itself. Each of them turns the null result of an empty list into a verification
// failure.
std::shared_ptr<I_Set> VirtualMultiSet::sourceDataSet() const
{
    if (m_subSets.isEmpty())
        return nullptr;
    return C_SetFactory::Instance().Open(m_subSets.front()->GetPath(), true);
}

void VirtualMultiSet::checkSubSetIndex(unsigned int index) const
{
    // Tested first, so that an empty multi-set is reported with its path and not as a wrong index.
    // With three sub-sets the indices 0 to 2 pass and 3 throws. GetSubSetAt uses this check too,
    // so its errors also name GetSubSetName.
    if (m_subSets.isEmpty())
        RTE_THROW(RTE::Exception, QStringLiteral("MultiSet::GetSubSetName: empty multi set %1").arg(m_path));
    if (index >= unsigned(m_subSets.size()))
        RTE_THROW(RTE::Exception, QStringLiteral("MultiSet::GetSubSetName: invalid subset index %1").arg(index));
}

// I_Set

QString VirtualMultiSet::GetTypeIdentifier() const
{
    return DataObjects::SetTypeIds::Folder;
}

QString VirtualMultiSet::GetPath() const
{
    return m_path;
}

QString VirtualMultiSet::GetTitle() const
{
    return m_title;
}

bool VirtualMultiSet::IsOpen() const
{
    return true;
}

void VirtualMultiSet::StoreBuffer(const BufferApi::I_Buffer*, unsigned int)
{
    RTE_THROW(RTE::NotImplemented);
}

void VirtualMultiSet::AppendBuffer(const BufferApi::I_Buffer*)
{
    RTE_THROW(RTE::NotImplemented);
}

std::unique_ptr<BufferApi::I_Buffer> VirtualMultiSet::LoadBuffer(unsigned int index) const
{
    // Held over both opening and reading, so calls from several threads read one after the other.
    const std::lock_guard<std::mutex> lock(m_mutex);
    const std::shared_ptr<I_Set> source = sourceDataSet();
    RTE_VERIFY(source != nullptr, QStringLiteral("Invalid set."));
    std::unique_ptr<BufferApi::I_Buffer> buffer = source->LoadBuffer(index);
    // A null buffer from the source becomes an exception, so a caller never gets null from here.
    RTE_VERIFY(buffer != nullptr, QStringLiteral("Load buffer failed."));
    return buffer;
}

DataObjects::BufferStructureInformation VirtualMultiSet::GetBufferStructureInformation(unsigned int index) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const std::shared_ptr<I_Set> source = sourceDataSet();
    RTE_VERIFY(source != nullptr, QStringLiteral("No buffer found in source set."));
    // The index counts images of the first sub-set, not sub-sets, and is handed on unchecked; its
    // range is the source set's affair.
    return source->GetBufferStructureInformation(index);
}

DataObjects::GlobalAndFrameAttributes VirtualMultiSet::GetAttributes(unsigned int index) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const std::shared_ptr<I_Set> source = sourceDataSet();
    RTE_VERIFY(source != nullptr, QStringLiteral("No buffer found in source set."));
    return source->GetAttributes(index);
}

bool VirtualMultiSet::isEmpty() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Only the first sub-set decides: if it has no images the multi-set counts as empty, even when
    // later ones have some.
    return m_subSets.isEmpty() || m_subSets.front()->isEmpty();
}

unsigned int VirtualMultiSet::getSize() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The size of the first sub-set, not a sum: sub-sets of 10, 20 and 5 images give 10, while
    // getMaxSetSize gives 20.
    return m_subSets.isEmpty() ? 0 : m_subSets.front()->getSize();
}

void VirtualMultiSet::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    // getSize takes the mutex, so this method must not hold it: locking it twice on one thread
    // would be undefined behaviour.
    count = getSize();
    lowest = 0;
    // Without the test 0 - 1 would wrap round to the largest unsigned number. Ten images give the
    // range 0 to 9; none give 0 to 0, the same as a single image, so callers have to look at the
    // count.
    highest = count == 0 ? 0 : count - 1;
}

// Source mapping and name are accepted and forgotten: GetSourceIndex answers 0 for every index,
// and GetSourceSet throws.
void VirtualMultiSet::SetSourceMapping(unsigned int, unsigned int, unsigned int) {}

void VirtualMultiSet::SetSourceName(const QString&) {}

QString VirtualMultiSet::GetSourceSet() const
{
    RTE_THROW(RTE::NotImplemented);
}

unsigned int VirtualMultiSet::GetSourceIndex(unsigned int) const
{
    return 0;
}

I_Set::E_SetType VirtualMultiSet::GetSetType() const
{
    return static_cast<E_SetType>(MultiSet::MultiSetTypeBit);
}

void VirtualMultiSet::updateSize() {}

bool VirtualMultiSet::WriteSetFile()
{
    // There is no set file to write, so this reports success without doing anything.
    return true;
}

bool VirtualMultiSet::IsVirtualDataSet() const
{
    return true;
}

bool VirtualMultiSet::SetPackTypeWord(BufferApi::BufferPackType_t)
{
    // False tells the caller that the pack type was not taken over; the other storage settings
    // below answer the same way.
    return false;
}

bool VirtualMultiSet::SetPackTypeFloat(BufferApi::BufferPackType_t)
{
    return false;
}

bool VirtualMultiSet::EnablePlaneWiseIM7StorageForWord()
{
    return false;
}

bool VirtualMultiSet::EnablePlaneWiseIM7StorageForFloat()
{
    return false;
}

bool VirtualMultiSet::supportsRemoveItem() const
{
    return false;
}

void VirtualMultiSet::removeItem(unsigned int)
{
    RTE_THROW(RTE::NotImplemented);
}

void VirtualMultiSet::removeItemRange(unsigned int, unsigned int)
{
    RTE_THROW(RTE::NotImplemented);
}

std::shared_ptr<RTE::Parameter::C_Tree> VirtualMultiSet::GetParameterTree()
{
    // The tree belongs to the held first sub-set, not to a copy opened again as in LoadBuffer.
    // Without sub-sets the result is null, where the buffer methods throw.
    return m_subSets.isEmpty() ? nullptr : m_subSets.front()->GetParameterTree();
}

bool VirtualMultiSet::hasTraces() const
{
    // Answered without asking the sub-sets, so it is false even when the first one has traces.
    return false;
}

// Closes nothing: the sub-sets stay as they are, and IsOpen keeps answering true.
void VirtualMultiSet::Close() {}

bool VirtualMultiSet::HasExternalDataFiles() const
{
    return false;
}

std::vector<QFileInfo> VirtualMultiSet::GetExternalDataFiles() const
{
    return {};
}

// I_MultiSet

unsigned int VirtualMultiSet::GetSubSetCount() const
{
    return static_cast<unsigned int>(m_subSets.size());
}

QString VirtualMultiSet::GetSubSetName(unsigned int index) const
{
    checkSubSetIndex(index);
    // The "name" is the sub-set's whole path, while Contains compares only its last part: for
    // "data/A.set" this gives "data/A.set", and Contains is true for "A.set".
    return m_subSets.at(index)->GetPath();
}

std::shared_ptr<I_Set> VirtualMultiSet::GetSubSetAt(unsigned int index) const
{
    checkSubSetIndex(index);
    // The held object itself, so what the caller does to it shows here as well.
    return m_subSets.at(index);
}

void VirtualMultiSet::AppendSubSet(const QString&, const std::vector<ScanValueInfo>&)
{
    RTE_THROW(RTE::NotImplemented);
}

bool VirtualMultiSet::Contains(const QString& name) const
{
    return std::any_of(m_subSets.begin(), m_subSets.end(), [&](const std::shared_ptr<I_Set>& set) {
        return QFileInfo(set->GetPath()).fileName() == name;
    });
}

unsigned int VirtualMultiSet::GetSubSetIndex(const std::shared_ptr<I_Set>& set) const
{
    RTE_EXPECTS(set != nullptr);
    // Compares pointers, not paths: the same set opened a second time is another object and is not
    // found. The signed index type is needed to see the -1 for "not found".
    const qsizetype index = m_subSets.indexOf(set);
    if (index < 0) {
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Specified set '%1' is not a subset of '%2'").arg(set->GetPath(), m_path));
    }
    return static_cast<unsigned int>(index);
}

void VirtualMultiSet::RenameSubSet(const QString&, const QString&)
{
    RTE_THROW(RTE::NotImplemented);
}

bool VirtualMultiSet::RemoveSubSet(const QString& name, const RTE::I_ActivityControl& control,
                                   RTE::I_ActivityFeedback& feedback, const std::shared_ptr<SetTrashCan>& trashCan)
{
    if (!Contains(name))
        return false;
    const auto found = std::find_if(m_subSets.begin(), m_subSets.end(),
                                    [&](const std::shared_ptr<I_Set>& set) { return set->GetTitle() == name; });
    if (found == m_subSets.end())
        return false;
    // A pointer of its own keeps the set alive while the factory works and while its entry is
    // taken from the list.
    const std::shared_ptr<I_Set> set = *found;
    // The list is changed only after the factory has removed the set; when that fails the sub-set
    // stays listed and the result is false.
    if (!C_SetFactory::Instance().Remove(set->GetPath(), control, feedback, trashCan))
        return false;
    m_subSets.removeOne(set);
    return true;
}

SetIndex VirtualMultiSet::GetSetIndexInSourceSet(const SetIndex&) const
{
    RTE_THROW(RTE::NotImplemented);
}

QString VirtualMultiSet::GetLabelForSet() const
{
    return QStringLiteral("Image");
}

QString VirtualMultiSet::GetLabelForSubSets() const
{
    return QStringLiteral("Image");
}

unsigned int VirtualMultiSet::getMaxSetSize() const
{
    // Asks every sub-set on each call, as nothing is cached; without sub-sets the result is 0.
    unsigned int largest = 0;
    for (const std::shared_ptr<I_Set>& set : m_subSets)
        largest = std::max(largest, set->getSize());
    return largest;
}

bool VirtualMultiSet::CopySubSetsToMultiSet(const QStringList&, const std::shared_ptr<I_MultiSet>&,
                                            const RTE::I_ActivityControl&, RTE::I_ActivityFeedback&, bool)
{
    RTE_THROW(RTE::NotImplemented);
}

bool VirtualMultiSet::MoveSubSetsToMultiSet(const QStringList&, const std::shared_ptr<I_MultiSet>&,
                                            const RTE::I_ActivityControl&, RTE::I_ActivityFeedback&)
{
    RTE_THROW(RTE::NotImplemented);
}

bool VirtualMultiSet::ChangePathInConfiguration(const QString&, const QString&)
{
    // Nothing is renamed here, and false says so, where the copy and move methods above throw.
    return false;
}

} // namespace SetApi
