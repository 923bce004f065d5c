/*
 * Presents a selection of another set's elements as a set with its own path and title. create()
 * stores the link and the range as text in a ".set" file; open() reads them back and opens the
 * linked set through the factory. Indexed reads check IsOutside first and then translate with
 * Linked(), while a range with Increment 0 lets indices through unchanged. Changes to the elements
 * or the source mapping throw, but calls such as Close, updateSize and the pack types act on the
 * linked set itself.
 */
#include "Cohort/LinkedRangedSet.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/IndexNarrowing.h"
#include "Cohort/SetReplacement.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/SettingsDocument.h"
#include "Keel/TimeFormatter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <vector>

namespace SetApi {

namespace {

// These keys are stored in the ".set" files, so renaming one would cut off sets already on disk.
const std::string LinkedPathKey = "SetLinkedPath";
const std::string LinkedRangeKey = "SetLinkedRange";

[[noreturn]] void RefuseChange()
{
    RTE_THROW(RTE::Exception, QStringLiteral("Can't modify the linked set."));
}

// The ".set" files of the linked ranged sets that this thread is opening, outermost first: a
// set that links to itself, directly or through others, would open without end.
class OpeningGuard
{
public:
    // The canonical path resolves links and "..", so one file reached by two spellings compares
    // equal. It is empty for a file that does not exist, and nothing is tracked then.
    explicit OpeningGuard(const QString& file) : m_file(QFileInfo(file).canonicalFilePath())
    {
        if (m_file.isEmpty())
            return;
        // If A links to B and B to A, the list holds A and B when A comes round again, and that is
        // refused. The throw comes before the push, so the list stays balanced although no
        // destructor runs for this guard.
        if (std::find(Opening().begin(), Opening().end(), m_file) != Opening().end())
            RTE_THROW(RTE::Exception, QStringLiteral("The linked set links back to itself: ") + file);
        Opening().push_back(m_file);
    }
    ~OpeningGuard()
    {
        // Guards are local objects and end in reverse order, so the last entry is this guard's
        // own. The test must match the constructor's, or another guard's entry would be removed.
        if (!m_file.isEmpty())
            Opening().pop_back();
    }
    // A copy would remove an entry that it never added.
    OpeningGuard(const OpeningGuard&) = delete;
    OpeningGuard& operator=(const OpeningGuard&) = delete;

private:
    static std::vector<QString>& Opening()
    {
        // One list per thread, so two threads opening the same set at the same time are not taken
        // for a loop.
        thread_local std::vector<QString> files;
        return files;
    }

    QString m_file;
};

} // namespace

LinkedRangedSet::LinkedRangedSet(const QString& path, std::shared_ptr<I_Set> linked, RTE::IndexRange range)
    : m_path(C_SetUtilities::PrepareSetName(path)), m_linked(std::move(linked)), m_range(range)
{
}

LinkedRangedSet::~LinkedRangedSet() = default;

std::unique_ptr<LinkedRangedSet> LinkedRangedSet::create(const QString& path, const QString& title,
                                                         std::shared_ptr<I_Set> linked, RTE::IndexRange range)
{
    std::unique_ptr<LinkedRangedSet> set(new LinkedRangedSet(path, std::move(linked), range));
    // Uses the member because the parameter linked has been moved from and is null by now.
    const std::shared_ptr<I_Set>& target = set->m_linked;
    if (!target || !target->IsOpen())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Linked set doesn't exist or is closed."));
    // Both checks stand before the first write, so a refused path leaves nothing on disk.
    Private::RefusePlainFolder(set->m_path);
    RTE::FileSystem::RefuseTooLongSetPath(set->m_path);
    C_DataSetParameter& parameters = set->m_parameters;
    // Identifier and type are those of the linked set, so they do not tell a linked set from a
    // plain one; hasParameter looks for the link's key instead.
    parameters.Add("SetIdentifier", target->GetTypeIdentifier());
    parameters.SetValue("SetType", static_cast<int>(target->GetSetType()));
    parameters.SetValue("SetTime", Common::TimeFormatter::toISOFormat(C_SetUtilities::GetCurrentSetTime()));
    parameters.SetValue("SetTitle", title);
    // Relative to this set's folder, so both sets can be moved together: for a link at /p/L to the
    // set /p/A it is "../A.set".
    parameters.Add(LinkedPathKey, QDir(set->m_path).relativeFilePath(target->GetPath() + QStringLiteral(".set")));
    // Serves only to turn the range into text; ReadLinkedRange sets up its document in the same
    // way to read it back.
    Storage::SettingsDocument rangeText(Storage::NoScope, QString(), Storage::NoSync);
    range.SerializeTo(rangeText);
    parameters.Add(LinkedRangeKey, rangeText.ToString());
    const QString file = set->m_path + QStringLiteral(".set");
    // A set without its ".set" file would pass for created.
    if (!C_SetUtilities::WriteSettings(file, parameters, std::string()))
        RTE_THROW(RTE::FileWriteError, file);
    // Made only after the ".set" file has been written, so a failed write does not leave an empty
    // folder behind.
    RTE::FileSystem::CreateDirectory(set->m_path, std::string());
    return set;
}

std::unique_ptr<LinkedRangedSet> LinkedRangedSet::open(const QString& path)
{
    // Starts without a linked set and with a stand-by range; both are filled in before the set is
    // returned, and a throw on the way discards the object.
    std::unique_ptr<LinkedRangedSet> set(new LinkedRangedSet(path, nullptr, RTE::IndexRange(0, 0, 1)));
    const QString file = set->m_path + QStringLiteral(".set");
    if (!C_SetUtilities::ReadSetGroupVariables(file, set->m_parameters))
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Could not open set file for reading: '") + file
                                               + QLatin1Char('\''));
    QString linkedPath;
    set->m_parameters.GetValue(LinkedPathKey, linkedPath);
    // An absolute path is used as it is; Qt stores one when no relative path exists, as between
    // two Windows drives.
    if (QDir::isRelativePath(linkedPath))
        linkedPath = set->m_path + QLatin1Char('/') + linkedPath;
    {
        // Lives just for the nested Open, the one call that can lead back here.
        const OpeningGuard opening(file);
        set->m_linked = C_SetFactory::Instance().Open(linkedPath, true);
    }
    // Every read and the set's own end go through the linked set.
    if (!set->m_linked)
        RTE_THROW(RTE::Exception, QStringLiteral("No linked set at ") + linkedPath);
    QString rangeText;
    set->m_parameters.GetValue(LinkedRangeKey, rangeText);
    set->m_range = Private::ReadLinkedRange(rangeText);
    return set;
}

bool LinkedRangedSet::hasParameter(const C_DataSetParameter& parameters)
{
    return parameters.Has(LinkedPathKey);
}

bool LinkedRangedSet::IsRanged() const
{
    // Increment 0 stands for the whole linked set, whose current size then applies.
    return m_range.Increment != 0;
}

bool LinkedRangedSet::IsOutside(std::uint64_t index) const
{
    // Compared in 64 bits, before any narrowing, so a huge index cannot wrap into the range.
    // Without a range nothing counts as outside, and the linked set deals with a bad index itself.
    return IsRanged() && index >= m_range.GetCount();
}

unsigned int LinkedRangedSet::Linked(std::uint64_t index) const
{
    // With a range, callers must have checked IsOutside first; the cast would otherwise cut a
    // large index down to a wrong element. Without a range an index beyond 32 bits throws.
    return IsRanged() ? m_range.Map(static_cast<std::uint32_t>(index)) : Private::NarrowIndex(index);
}

QString LinkedRangedSet::GetTypeIdentifier() const
{
    return m_linked->GetTypeIdentifier();
}

QString LinkedRangedSet::GetPath() const
{
    return m_path;
}

QString LinkedRangedSet::GetTitle() const
{
    QString title;
    m_parameters.GetValue("SetTitle", title);
    // A missing or empty title falls back to the last part of the path.
    return title.isEmpty() ? QFileInfo(m_path).fileName() : title;
}

bool LinkedRangedSet::IsOpen() const
{
    return m_linked->IsOpen();
}

void LinkedRangedSet::StoreBuffer(const BufferApi::I_Buffer*, unsigned int)
{
    RefuseChange();
}

void LinkedRangedSet::AppendBuffer(const BufferApi::I_Buffer*)
{
    RefuseChange();
}

std::unique_ptr<BufferApi::I_Buffer> LinkedRangedSet::LoadBuffer(unsigned int index) const
{
    // An index outside the range gives null rather than an exception, so callers must test the
    // result.
    if (IsOutside(index))
        return nullptr;
    return m_linked->LoadBuffer(Linked(index));
}

void LinkedRangedSet::store(const DataObjects::Variant&, std::uint64_t)
{
    RefuseChange();
}

void LinkedRangedSet::store(const DataObjects::Variant&, unsigned int)
{
    RefuseChange();
}

void LinkedRangedSet::append(const DataObjects::Variant&)
{
    RefuseChange();
}

std::unique_ptr<DataObjects::Variant> LinkedRangedSet::load(std::uint64_t index) const
{
    if (IsOutside(index))
        return nullptr;
    // Without a range the 64-bit index goes on as it is, since Linked() would throw beyond 32
    // bits.
    return m_linked->load(IsRanged() ? std::uint64_t{Linked(index)} : index);
}

std::unique_ptr<DataObjects::Variant> LinkedRangedSet::load(unsigned int index) const
{
    // The explicit type selects the 64-bit overload; passing index alone would call this same
    // method without end.
    return load(std::uint64_t{index});
}

std::unique_ptr<DataObjects::ImageVariant> LinkedRangedSet::loadPlane(std::uint64_t index, std::uint64_t frame,
                                                                      std::uint64_t plane) const
{
    if (IsOutside(index))
        return nullptr;
    // The range selects elements only, so frame and plane are passed on untouched.
    return m_linked->loadPlane(IsRanged() ? std::uint64_t{Linked(index)} : index, frame, plane);
}

std::unique_ptr<DataObjects::ImageVariant> LinkedRangedSet::loadPlane(unsigned int index, unsigned int frame,
                                                                      unsigned int plane) const
{
    if (IsOutside(index))
        return nullptr;
    return m_linked->loadPlane(Linked(index), frame, plane);
}

DataObjects::BufferStructureInformation LinkedRangedSet::GetBufferStructureInformation(unsigned int index) const
{
    if (IsOutside(index))
        return {};
    return m_linked->GetBufferStructureInformation(Linked(index));
}

DataObjects::BufferStructureInformation LinkedRangedSet::getBufferStructureInformation(std::uint64_t index) const
{
    // Narrowed before the range check, so an index beyond 32 bits throws here even when a range is
    // set.
    return GetBufferStructureInformation(Private::NarrowIndex(index));
}

DataObjects::GlobalAndFrameAttributes LinkedRangedSet::GetAttributes(unsigned int index) const
{
    if (IsOutside(index))
        return {};
    return m_linked->GetAttributes(Linked(index));
}

DataObjects::GlobalAndFrameAttributes LinkedRangedSet::getAttributes(std::uint64_t index) const
{
    if (IsOutside(index))
        return {};
    return m_linked->GetAttributes(Linked(index));
}

bool LinkedRangedSet::isEmpty() const
{
    // Either side can make the set empty: a linked set without elements or a range that selects
    // none.
    return m_linked->isEmpty() || (IsRanged() && m_range.GetCount() == 0);
}

unsigned int LinkedRangedSet::getSize() const
{
    return IsRanged() ? m_range.GetCount() : m_linked->getSize();
}

void LinkedRangedSet::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    if (!IsRanged()) {
        m_linked->GetInfo(count, lowest, highest);
        return;
    }
    count = m_range.GetCount();
    lowest = 0;
    highest = count - 1;
}

void LinkedRangedSet::SetSourceMapping(unsigned int, unsigned int, unsigned int)
{
    RefuseChange();
}

void LinkedRangedSet::SetSourceName(const QString&)
{
    RefuseChange();
}

QString LinkedRangedSet::GetSourceSet() const
{
    return m_linked->GetSourceSet();
}

unsigned int LinkedRangedSet::GetSourceIndex(unsigned int index) const
{
    return static_cast<unsigned int>(getSourceIndex(std::uint64_t{index}));
}

std::uint64_t LinkedRangedSet::getSourceIndex(std::uint64_t index) const
{
    if (!IsRanged())
        return index;
    // The 0 for an index outside the range is also a valid source index, so compare with getSize()
    // first if the difference matters.
    return IsOutside(index) ? 0 : m_range.Map(static_cast<std::uint32_t>(index));
}

I_Set::E_SetType LinkedRangedSet::GetSetType() const
{
    return m_linked->GetSetType();
}

void LinkedRangedSet::updateSize()
{
    m_linked->updateSize();
}

bool LinkedRangedSet::WriteSetFile()
{
    // Writes the file of the linked set; this set's own ".set" file is written by create() alone.
    return m_linked->WriteSetFile();
}

bool LinkedRangedSet::IsVirtualDataSet() const
{
    return m_linked->IsVirtualDataSet();
}

bool LinkedRangedSet::SetPackTypeWord(BufferApi::BufferPackType_t type)
{
    // Changes the linked set, and so affects everyone who shares that object.
    return m_linked->SetPackTypeWord(type);
}

bool LinkedRangedSet::SetPackTypeFloat(BufferApi::BufferPackType_t type)
{
    return m_linked->SetPackTypeFloat(type);
}

bool LinkedRangedSet::EnablePlaneWiseIM7StorageForWord()
{
    return m_linked->EnablePlaneWiseIM7StorageForWord();
}

bool LinkedRangedSet::EnablePlaneWiseIM7StorageForFloat()
{
    return m_linked->EnablePlaneWiseIM7StorageForFloat();
}

bool LinkedRangedSet::supportsRemoveItem() const
{
    // Matches the two removal calls below, which throw.
    return false;
}

void LinkedRangedSet::removeItem(unsigned int)
{
    RefuseChange();
}

void LinkedRangedSet::removeItemRange(unsigned int, unsigned int)
{
    RefuseChange();
}

std::shared_ptr<RTE::Parameter::C_Tree> LinkedRangedSet::GetParameterTree()
{
    return m_linked->GetParameterTree();
}

bool LinkedRangedSet::hasTraces() const
{
    return m_linked->hasTraces();
}

std::vector<std::shared_ptr<DataObjects::I_Trace>> LinkedRangedSet::loadTraces() const
{
    // Traces are not cut down to the range; all those of the linked set are returned.
    return m_linked->loadTraces();
}

QString LinkedRangedSet::GetBufferTitle(unsigned int index) const
{
    if (IsOutside(index))
        return QString();
    return m_linked->GetBufferTitle(Linked(index));
}

void LinkedRangedSet::Close()
{
    // Closes the shared linked set for its other holders too, and IsOpen() here reports its state.
    m_linked->Close();
}

bool LinkedRangedSet::HasExternalDataFiles() const
{
    return m_linked->HasExternalDataFiles();
}

std::vector<QFileInfo> LinkedRangedSet::GetExternalDataFiles() const
{
    return m_linked->GetExternalDataFiles();
}

std::vector<RangeUnits> LinkedRangedSet::getRangeUnits() const
{
    return m_linked->getRangeUnits();
}

double LinkedRangedSet::mapToValue(unsigned int index, const RangeUnits& units) const
{
    // NaN marks the failure because an ordinary number could be a real value.
    if (IsOutside(index))
        return std::numeric_limits<double>::quiet_NaN();
    return m_linked->mapToValue(Linked(index), units);
}

unsigned int LinkedRangedSet::mapToIndex(double value, const RangeUnits& units) const
{
    // The linked set answers in its own numbering, which the rest turns back into a position
    // within the range.
    const unsigned int linked = m_linked->mapToIndex(value, units);
    if (!IsRanged())
        return linked;
    // Below Start the unsigned difference would wrap to an index far outside the set.
    const unsigned int count = m_range.GetCount();
    // An empty range also ends here, as count - 1 would wrap below.
    if (linked < m_range.Start || count == 0)
        return 0;
    // With Start 10, Increment 5 and 4 elements, the linked index 17 gives 7 / 5 = 1, rounded
    // down, and 40 gives 6, which is held at the last position, 3.
    return std::min((linked - m_range.Start) / m_range.Increment, count - 1);
}

namespace Private {

RTE::IndexRange ReadLinkedRange(const QString& text)
{
    RTE::IndexRange range(0, 0, 1);
    Storage::SettingsDocument document(Storage::NoScope, QString(), Storage::NoSync);
    document.SetContent(text);
    range.DeserializeFrom(document);
    return range;
}

} // namespace Private

} // namespace SetApi
