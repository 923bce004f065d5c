/*
 * Shows another set with its elements renumbered by a fixed offset. Calls that name an element go
 * through Shifted, the 64-bit forms first narrowing their index and then calling the 32-bit form,
 * so the offset is added exactly once. Appends do without Shifted because their counter starts at
 * the offset and already uses the wrapped set's numbering. The wrapped set must not be null, as
 * the calls are passed to it directly.
 */
#include "Cohort/ResultSetWithOffset.h"

#include "Cohort/IndexNarrowing.h"

#include "Keel/Parameter/C_Tree.h"
#include "Keel/Settings.h"
#include "Tessera/Trace.h"

#include "Keel/Exception.h"

#include <limits>

namespace SetApi {

// With an offset of 10, the first append writes element 10 of the wrapped set, which is element 0
// of this view. The offset is not compared with the size of the wrapped set.
ResultSetWithOffset::ResultSetWithOffset(std::shared_ptr<I_Set> set, unsigned int offset)
    : m_set(std::move(set)), m_offset(offset), m_appendIndex(offset)
{
}

ResultSetWithOffset::~ResultSetWithOffset() = default;

unsigned int ResultSetWithOffset::Shifted(unsigned int index) const
{
    // The sum is formed in 64 bits so that an overflow can be seen: index 4294967290 with offset
    // 10 gives 4294967300 and is refused, where 32-bit arithmetic would give element 4.
    return Private::NarrowIndex(std::uint64_t(index) + m_offset);
}

QString ResultSetWithOffset::GetTypeIdentifier() const { return m_set->GetTypeIdentifier(); }
QString ResultSetWithOffset::GetPath() const { return m_set->GetPath(); }
QString ResultSetWithOffset::GetTitle() const { return m_set->GetTitle(); }
bool ResultSetWithOffset::IsOpen() const { return m_set->IsOpen(); }

void ResultSetWithOffset::StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index)
{
    // Storing by index leaves the append counter alone. With an offset of 10, a store to index 0
    // and the first append both write element 10.
    m_set->StoreBuffer(buffer, Shifted(index));
}

// Uses the wrapped set's StoreBuffer instead of its AppendBuffer, because the position comes from
// this view's counter. If the wrapped set already holds 15 elements and the offset is 10, the
// first append still goes to element 10.
void ResultSetWithOffset::AppendBuffer(const BufferApi::I_Buffer* buffer)
{
    // The count moves on only once the element is written.
    m_set->StoreBuffer(buffer, Private::NarrowIndex(m_appendIndex));
    ++m_appendIndex;
}

std::unique_ptr<BufferApi::I_Buffer> ResultSetWithOffset::LoadBuffer(unsigned int index) const
{
    return m_set->LoadBuffer(Shifted(index));
}

void ResultSetWithOffset::store(const DataObjects::Variant& object, std::uint64_t index)
{
    // The narrowed index selects the 32-bit overload, which adds the offset and checks the sum
    // again: index 4294967295 passes here but is refused there with an offset of 1.
    store(object, Private::NarrowIndex(index));
}

void ResultSetWithOffset::store(const DataObjects::Variant& object, unsigned int index)
{
    m_set->store(object, Shifted(index));
}

void ResultSetWithOffset::append(const DataObjects::Variant& object)
{
    // Shares its counter with AppendBuffer, so a mix of both calls fills consecutive elements.
    m_set->store(object, Private::NarrowIndex(m_appendIndex));
    ++m_appendIndex;
}

std::unique_ptr<DataObjects::Variant> ResultSetWithOffset::load(std::uint64_t index) const
{
    return load(Private::NarrowIndex(index));
}

std::unique_ptr<DataObjects::Variant> ResultSetWithOffset::load(unsigned int index) const
{
    return m_set->load(Shifted(index));
}

std::unique_ptr<DataObjects::ImageVariant> ResultSetWithOffset::loadPlane(std::uint64_t index, std::uint64_t frame,
                                                                          std::uint64_t plane) const
{
    // All three numbers must fit 32 bits, or the call is refused before the wrapped set is asked.
    return loadPlane(Private::NarrowIndex(index), Private::NarrowIndex(frame), Private::NarrowIndex(plane));
}

std::unique_ptr<DataObjects::ImageVariant> ResultSetWithOffset::loadPlane(unsigned int index, unsigned int frame,
                                                                          unsigned int plane) const
{
    // Only the element index is shifted; frame and plane count within the element.
    return m_set->loadPlane(Shifted(index), frame, plane);
}

DataObjects::BufferStructureInformation ResultSetWithOffset::GetBufferStructureInformation(unsigned int index) const
{
    return m_set->GetBufferStructureInformation(Shifted(index));
}

DataObjects::BufferStructureInformation ResultSetWithOffset::getBufferStructureInformation(std::uint64_t index) const
{
    // The two names differ only in their first letter, and the capitalised one does the shifting.
    return GetBufferStructureInformation(Private::NarrowIndex(index));
}

DataObjects::GlobalAndFrameAttributes ResultSetWithOffset::GetAttributes(unsigned int index) const
{
    return m_set->GetAttributes(Shifted(index));
}

DataObjects::GlobalAndFrameAttributes ResultSetWithOffset::getAttributes(std::uint64_t index) const
{
    return GetAttributes(Private::NarrowIndex(index));
}

bool ResultSetWithOffset::isEmpty() const { return m_set->isEmpty(); }
// The offset is not subtracted. With 15 elements and an offset of 10 this returns 15, although
// view indices 0 to 4 already reach the last of them when they are numbered from 0.
unsigned int ResultSetWithOffset::getSize() const { return m_set->getSize(); }

void ResultSetWithOffset::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    // The three results come back as the wrapped set gives them, so a caller who wants view
    // indices has to subtract the offset.
    m_set->GetInfo(count, lowest, highest);
}

void ResultSetWithOffset::SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last)
{
    // The mapping is handed on without a shift and applies to the wrapped set as a whole.
    m_set->SetSourceMapping(first, increment, last);
}

void ResultSetWithOffset::SetSourceName(const QString& name) { m_set->SetSourceName(name); }
QString ResultSetWithOffset::GetSourceSet() const { return m_set->GetSourceSet(); }

unsigned int ResultSetWithOffset::GetSourceIndex(unsigned int index) const
{
    // The offset applies to the argument only; the source index that comes back is not changed.
    return m_set->GetSourceIndex(Shifted(index));
}

std::uint64_t ResultSetWithOffset::getSourceIndex(std::uint64_t index) const
{
    return GetSourceIndex(Private::NarrowIndex(index));
}

I_Set::E_SetType ResultSetWithOffset::GetSetType() const { return m_set->GetSetType(); }
void ResultSetWithOffset::updateSize() { m_set->updateSize(); }
bool ResultSetWithOffset::WriteSetFile() { return m_set->WriteSetFile(); }
bool ResultSetWithOffset::IsVirtualDataSet() const { return m_set->IsVirtualDataSet(); }

// This and the storage switches below act on the wrapped set itself, so every view that shares it
// is affected.
bool ResultSetWithOffset::SetPackTypeWord(BufferApi::BufferPackType_t type) { return m_set->SetPackTypeWord(type); }
bool ResultSetWithOffset::SetPackTypeFloat(BufferApi::BufferPackType_t type) { return m_set->SetPackTypeFloat(type); }
bool ResultSetWithOffset::EnablePlaneWiseIM7StorageForWord() { return m_set->EnablePlaneWiseIM7StorageForWord(); }
bool ResultSetWithOffset::EnablePlaneWiseIM7StorageForFloat() { return m_set->EnablePlaneWiseIM7StorageForFloat(); }
bool ResultSetWithOffset::supportsRemoveItem() const { return m_set->supportsRemoveItem(); }
// Removal does not move the append counter back. After two appends at offset 10 and a removal, the
// next append still writes element 12.
void ResultSetWithOffset::removeItem(unsigned int index) { m_set->removeItem(Shifted(index)); }

void ResultSetWithOffset::removeItemRange(unsigned int first, unsigned int last)
{
    // Both bounds are shifted before the call is made, so a range whose end is out of reach is
    // refused before anything is removed.
    m_set->removeItemRange(Shifted(first), Shifted(last));
}

std::shared_ptr<RTE::Parameter::C_Tree> ResultSetWithOffset::GetParameterTree() { return m_set->GetParameterTree(); }
bool ResultSetWithOffset::hasTraces() const { return m_set->hasTraces(); }

std::vector<std::shared_ptr<DataObjects::I_Trace>> ResultSetWithOffset::loadTraces() const
{
    return m_set->loadTraces();
}

void ResultSetWithOffset::writeSettings(E_SettingsType type, const Storage::Settings& settings,
                                        const QString& context, bool overwrite)
{
    // Settings belong to the wrapped set and carry no element index, so views with different
    // offsets read and write the same ones.
    m_set->writeSettings(type, settings, context, overwrite);
}

std::unique_ptr<Storage::Settings> ResultSetWithOffset::readSettings(E_SettingsType type,
                                                                     const QString& context) const
{
    return m_set->readSettings(type, context);
}

bool ResultSetWithOffset::hasSettings(E_SettingsType type, const QString& context) const
{
    return m_set->hasSettings(type, context);
}

QString ResultSetWithOffset::GetBufferTitle(unsigned int index) const
{
    return m_set->GetBufferTitle(Shifted(index));
}

// Closes the shared set, and so also for copies of this view and other holders.
void ResultSetWithOffset::Close() { m_set->Close(); }
// This answer and the two after it are fixed; the wrapped set is not asked, even if it has
// external files or range units.
bool ResultSetWithOffset::HasExternalDataFiles() const { return false; }
std::vector<QFileInfo> ResultSetWithOffset::GetExternalDataFiles() const { return {}; }
std::vector<RangeUnits> ResultSetWithOffset::getRangeUnits() const { return {}; }

double ResultSetWithOffset::mapToValue(unsigned int, const RangeUnits&) const
{
    // NaN compares unequal even to itself, so a caller has to test for it with std::isnan.
    return std::numeric_limits<double>::quiet_NaN();
}

unsigned int ResultSetWithOffset::mapToIndex(double, const RangeUnits&) const
{
    // Emptiness is that of the whole wrapped set, so a view whose offset lies past the last
    // element still gets 0 as long as the set holds something.
    if (m_set->isEmpty())
        RTE_THROW(RTE::VerificationFailed, QString());
    return 0;
}

} // namespace SetApi
