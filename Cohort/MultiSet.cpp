/*
 * Presents an ordered list of sub-sets, kept in a folder next to a ".set" file, as one continuous
 * set. Item reads turn a global index into a sub-set and a local index by walking the sub-sets'
 * sizes, then delegate to that sub-set; opened sub-sets are cached until the list changes.
 * m_subSets holds the names and the recorded numbers (total, maximum, sets with traces). Its mutex
 * is not recursive, so sub-sets are opened, and other locking methods called, while it is not
 * held. m_folder ties reads to the folder held at creation or opening, so that a replaced
 * multi-set is noticed.
 */
#include "Cohort/MultiSet.h"

#include "Cohort/C_NullSet.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/DeviceDataScanInfo.h"
#include "Cohort/MultiSetIdentifier.h"
#include "Cohort/ScanValueScanInfo.h"
#include "Cohort/SetFilesLog.h"
#include "Cohort/SetReplacement.h"
#include "Cohort/SetTools.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Keel/Parameter/C_Category.h"
#include "Keel/Parameter/C_Node.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/TimeFormatter.h"
#include "Tessera/SetTypeIds.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace SetApi {

namespace {

QString Prepared(const QString& path)
{
    // Runs in the constructors' member initializers, so a path that prepares to nothing is refused
    // before any file is touched. The creating constructor builds m_subSets from the result, which
    // requires m_path to be declared before m_subSets.
    const QString str = C_SetUtilities::PrepareSetName(path);
    RTE_EXPECTS(!str.isEmpty());
    return str;
}

// The title of a sub-set copied into another multi-set: "<title>_<name>", or with the multi-set's
// folder name in place of its title, free text that need not make a plain set name.
QString CopiedSubSetTitle(const QString& title, const QString& path, const QString& name)
{
    const QString fromTitle = QStringLiteral("%1_%2").arg(title, name);
    if (isPlainSetName(fromTitle))
        return fromTitle;
    const QString fromFolder = QStringLiteral("%1_%2").arg(QFileInfo(path).fileName(), name);
    // There is no third name to try, so a folder name that does not serve either is an error for
    // the caller instead of a reason to go on.
    verifyPlainSetName(fromFolder);
    return fromFolder;
}

int IntKey(const C_DataSetParameter& parameters, const char* key)
{
    // The starting 0 is what a key that GetValue does not fill in reads as. GetSetIndexInSourceSet
    // counts on this and guards the sub-set increment against it.
    int value = 0;
    parameters.GetValue(key, value);
    return value;
}

} // namespace

// I_MultiSet and MultiSetBase

I_MultiSet::~I_MultiSet() = default;

QString MultiSetBase::getSubSetName(std::size_t index) const
{
    return GetSubSetName(static_cast<unsigned int>(index));
}

std::shared_ptr<I_Set> MultiSetBase::getSubSetAt(std::size_t index) const
{
    return GetSubSetAt(static_cast<unsigned int>(index));
}

QString MultiSetBase::CreateUniqueSubSetTitle(const QString& title) const
{
    // A free title is returned as it is. If "Scan" is taken, "Scan_01" and "Scan_02" are tried
    // next; the padding does not cut, so "Scan_99" is followed by "Scan_100". The title is not
    // reserved: it counts as taken once AppendSubSet has entered it.
    if (!Contains(title))
        return title;
    for (unsigned long long counter = 1;; ++counter) {
        const QString candidate = title + u'_' + QString::number(counter).rightJustified(2, u'0');
        if (!Contains(candidate))
            return candidate;
    }
}

std::unique_ptr<I_ScanInfo> MultiSetBase::GetScanInfo() const
{
    return std::make_unique<DeviceDataScanInfo>(*this);
}

// MultiSet

std::unique_ptr<MultiSet> MultiSet::Create(const QString& path, const QString& title, I_Set::E_SetType type)
{
    return std::make_unique<MultiSet>(path, title, type);
}

std::unique_ptr<MultiSet> MultiSet::Open(const QString& path)
{
    return std::make_unique<MultiSet>(path);
}

MultiSet::MultiSet(const QString& path, const QString& title, I_Set::E_SetType type)
    : m_path(Prepared(path)), m_type(int(type) | MultiSetTypeBit), m_created(true), m_subSets(m_path)
{
    // Checked before the first write, so that a refused place keeps what it has.
    Private::RefuseSetPlace(m_path);
    // The file gets the plain type, without the MultiSetTypeBit that m_type carries. Opening does
    // not rely on this key for m_type but adds the type of the first sub-set.
    m_parameters.Add("SetType", int(type));
    m_parameters.Add("SetIdentifier", MultiSetIdentifier);
    m_parameters.Add("SetSubSetStart", 0);
    m_parameters.Add("SetSubSetInc", 1);
    m_parameters.Add("SetSubSetEnd", 0);
    m_parameters.Add("SetDirection", QStringLiteral("Horizontal"));
    m_parameters.Add("SetSourceSet", QString());
    m_parameters.Add("SetTitle", title);
    m_parameters.Add("SetTime", Common::TimeFormatter::toISOFormat(C_SetUtilities::GetCurrentSetTime()));
    // A multi-set whose files could not be written would pass for created and be gone at the
    // next open.
    const QString file = m_path + QStringLiteral(".set");
    if (!C_SetUtilities::WriteSettings(file, m_parameters, std::string()))
        RTE_THROW(RTE::FileWriteError, file);
    if (!QDir().mkpath(m_path) || !WriteParameterFile())
        RTE_THROW(RTE::FileWriteError, m_subSets.GetFileName());
    // Taken once the folder exists. Later reads go through this handle to find out whether the
    // multi-set was replaced.
    m_folder = RTE::FileSystem::HeldFolder(m_path);
    m_open = true;
}

MultiSet::MultiSet(const QString& path) : m_path(Prepared(path)), m_subSets(path)
{
    // The set file, the sub-set list and the folder held are of one multi-set, the old one or the
    // new one should a store replace it meanwhile.
    m_folder = RTE::FileSystem::ReadSetWhole(m_path, [&] {
        // Parameters and list start afresh inside the lambda, so that a repeated pass does not mix
        // in values read from a multi-set that has since been replaced. The defaults go in before
        // the file is read, for keys the file does not have.
        m_parameters = C_DataSetParameter();
        m_parameters.Add("SetIdentifier", MultiSetIdentifier);
        m_parameters.Add("SetSubSetStart", 0);
        m_parameters.Add("SetSubSetInc", 1);
        m_parameters.Add("SetDirection", QStringLiteral("Horizontal"));
        m_subSets = Private::SubSetParameter(path);
        RTE::FileSystem::HeldFolder folder(m_path);
        RTE_VERIFY(C_SetUtilities::ReadSetGroupVariables(path + QStringLiteral(".set"), m_parameters),
                   QStringLiteral("Could not open set file '%1'").arg(path));
        // The result is not looked at: a missing or unreadable list does not stop the opening,
        // whereas a set file that cannot be read does.
        ReadParameterFile();
        return folder;
    });
    // Called for its effect: it takes over the first sub-set's parameter tree and subscribes to
    // its changes, so edits reach all sub-sets from the start.
    GetParameterTree();
    if (GetSubSetCount() > 0) {
        const std::shared_ptr<I_Set> first = GetSubSetAt(0);
        if (first->IsOpen())
            m_type |= int(first->GetSetType());
    }
    m_open = true;
}

MultiSet::~MultiSet()
{
    try {
        // Within a destructor the call resolves to this class's Close; an override in a derived
        // class is not reached from here.
        Close();
    } catch (...) {
        // A multi-set that ends never throws out of its end.
    }
}

QString MultiSet::GetTypeIdentifier() const
{
    // With no sub-set to ask, the multi-set passes for a folder. Otherwise the first sub-set's
    // type stands for the whole.
    if (GetSubSetCount() == 0)
        return DataObjects::SetTypeIds::Folder;
    return GetSubSetAt(0)->GetTypeIdentifier();
}

QString MultiSet::GetPath() const
{
    return m_path;
}

QString MultiSet::GetTitle() const
{
    QString title;
    m_parameters.GetValue("SetTitle", title);
    return title.isEmpty() ? QFileInfo(m_path).fileName() : title;
}

bool MultiSet::IsOpen() const
{
    return m_open;
}

std::shared_ptr<I_Set> MultiSet::openSubSet(const QString& name) const
{
    std::shared_ptr<I_Set> set = C_SetFactory::Instance().Open(m_path + QLatin1Char('/') + name, true);
    // A sub-set opened after a store replaced the multi-set would be the new one's.
    m_folder.require();
    return set;
}

std::vector<QString> MultiSet::getSubSetList() const
{
    // The names are copied out under the lock, so that callers can open sub-sets while walking
    // them without holding it.
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    return m_subSets.getSubSetNames();
}

// Gives the current snapshot of the list, made on first use after a change. Names and sets have
// equal length, and a set slot stays null until openedSubSet fills it. Callers share ownership, so
// a walk in progress keeps its consistent snapshot even when entriesChanged drops the member
// meanwhile.
std::shared_ptr<MultiSet::OpenedSubSets> MultiSet::openedSubSets() const
{
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    if (!m_opened) {
        m_opened = std::make_shared<OpenedSubSets>();
        m_opened->names = m_subSets.getSubSetNames();
        m_opened->sets.resize(m_opened->names.size());
    }
    return m_opened;
}

std::shared_ptr<I_Set> MultiSet::openedSubSet(OpenedSubSets& opened, std::size_t index) const
{
    std::shared_ptr<I_Set> set;
    {
        const std::lock_guard<std::mutex> lock(opened.mutex);
        set = opened.sets[index];
    }
    // A cached sub-set that was closed in the meantime is not handed out but opened again.
    if (set && set->IsOpen())
        return set;
    // Opening happens between the two locks, so a slow open does not block readers of other
    // sub-sets. Two threads may therefore open the same sub-set at once; the later one stays in
    // the slot, and each keeps the one it opened.
    set = openSubSet(opened.names[index]);
    const std::lock_guard<std::mutex> lock(opened.mutex);
    opened.sets[index] = set;
    return set;
}

void MultiSet::entriesChanged() const
{
    // The caller must hold m_subSetMutex, which also guards m_opened. Every change of the entries
    // needs this call, or reads would go on resolving indices against the old names.
    m_opened.reset();
}

MultiSet::SubSetAndItemIndex MultiSet::getSubSetAndItemIndex(unsigned int index) const
{
    const std::shared_ptr<OpenedSubSets> opened = openedSubSets();
    for (std::size_t i = 0; i < opened->names.size(); ++i) {
        std::shared_ptr<I_Set> set = openedSubSet(*opened, i);
        if (!set)
            continue;
        // With sizes 3, 2 and 4, index 4 becomes 4 - 3 = 1 after the first sub-set, and 1 < 2
        // selects item 1 of the second. Sizes are asked for on each walk, so a sub-set that has
        // grown is taken into account.
        const unsigned int size = set->getSize();
        if (index < size)
            return SubSetAndItemIndex{std::move(set), index};
        index -= size;
    }
    // An index past the end, such as 9 for sizes 3, 2 and 4, is not reported here. The callers
    // test the set they get, by IsOpen or isEmpty, and throw their own message.
    return SubSetAndItemIndex{std::make_shared<C_NullSet>(m_path), 0};
}

// The reads of items go to the sub-sets, each of which tells when it was replaced; a read after a
// store replaced the multi-set names the multi-set.

std::unique_ptr<BufferApi::I_Buffer> MultiSet::LoadBuffer(unsigned int index) const
{
    return m_folder.read([&] {
        const SubSetAndItemIndex item = getSubSetAndItemIndex(index);
        RTE_VERIFY(item.set->IsOpen(), QStringLiteral("Invalid set."));
        std::unique_ptr<BufferApi::I_Buffer> buffer = item.set->LoadBuffer(item.index);
        // A missing buffer becomes an exception here, so callers need no null check. load and
        // loadPlane pass on whatever the sub-set returns.
        RTE_VERIFY(buffer != nullptr, QStringLiteral("Load buffer failed."));
        return buffer;
    });
}

std::unique_ptr<DataObjects::Variant> MultiSet::load(unsigned int index) const
{
    return m_folder.read([&] {
        const SubSetAndItemIndex item = getSubSetAndItemIndex(index);
        RTE_VERIFY(item.set->IsOpen(), QStringLiteral("Invalid set."));
        return item.set->load(item.index);
    });
}

std::unique_ptr<DataObjects::ImageVariant> MultiSet::loadPlane(unsigned int index, unsigned int frame,
                                                               unsigned int plane) const
{
    return m_folder.read([&] {
        const SubSetAndItemIndex item = getSubSetAndItemIndex(index);
        RTE_VERIFY(item.set->IsOpen(), QStringLiteral("Invalid set."));
        return item.set->loadPlane(item.index, frame, plane);
    });
}

DataObjects::BufferStructureInformation MultiSet::GetBufferStructureInformation(unsigned int index) const
{
    return m_folder.read([&] {
        const SubSetAndItemIndex item = getSubSetAndItemIndex(index);
        RTE_VERIFY(!item.set->isEmpty(), QStringLiteral("No buffer found in source set."));
        return item.set->GetBufferStructureInformation(item.index);
    });
}

DataObjects::GlobalAndFrameAttributes MultiSet::GetAttributes(unsigned int index) const
{
    return m_folder.read([&] {
        const SubSetAndItemIndex item = getSubSetAndItemIndex(index);
        RTE_VERIFY(!item.set->isEmpty(), QStringLiteral("No buffer found in source set."));
        return item.set->GetAttributes(item.index);
    });
}

bool MultiSet::isEmpty() const
{
    return m_folder.read([&] {
        // Asks the sub-sets themselves, not the recorded total, and stops at the first one that
        // holds an item. Sub-sets that do not open are passed over.
        for (const QString& name : getSubSetList()) {
            const std::shared_ptr<I_Set> set = openSubSet(name);
            if (set && set->IsOpen() && !set->isEmpty())
                return false;
        }
        return true;
    });
}

unsigned int MultiSet::getSize() const
{
    if (GetSubSetCount() == 0)
        return 0;
    std::optional<unsigned int> total;
    {
        const std::lock_guard<std::mutex> lock(m_subSetMutex);
        total = m_subSets.getTotalElementCount();
    }
    if (!total) {
        // The lock is released before this call because the count takes it itself. The result
        // comes back through m_subSets, hence the second read below.
        m_folder.read([this] { determineTotalSubSetInfo(); });
        const std::lock_guard<std::mutex> lock(m_subSetMutex);
        total = m_subSets.getTotalElementCount();
    }
    // No total is there when the count was broken off through m_stop, so 0 can also mean "not
    // counted".
    return total.value_or(0);
}

bool MultiSet::determineTotalSubSetInfo() const
{
    // The flag stays raised once set, so it must be lowered for a new count to get past its first
    // sub-set. A stop asked for before this point has no effect on this count.
    m_stop = false;
    for (;;) {
        const std::vector<QString> names = getSubSetList();
        unsigned int sum = 0;
        unsigned int largest = 0;
        for (const QString& name : names) {
            const unsigned int size = openSubSet(name)->getSize();
            sum += size;
            largest = std::max(largest, size);
            // Close and breakSubSetLoop raise the flag, normally from another thread. Nothing has
            // been recorded at this point, so an interrupted count leaves no partial numbers.
            if (m_stop)
                return false;
        }
        const std::lock_guard<std::mutex> lock(m_subSetMutex);
        // Sub-sets appended meanwhile would be missing from the numbers: count again.
        if (m_subSets.getSubSetNames() != names)
            continue;
        // Both numbers come from the same pass over the same names and are saved together: sizes
        // 3, 2 and 4 record a maximum of 4 and a total of 9. Comparison and update share one lock,
        // so no entry can slip in between.
        m_subSets.setMaxSetSize(largest);
        m_subSets.setTotalElementCount(sum);
        m_subSets.Save();
        return true;
    }
}

unsigned int MultiSet::getMaxSetSize() const
{
    const std::vector<QString> names = getSubSetList();
    if (names.empty())
        return 0;
    {
        const std::lock_guard<std::mutex> lock(m_subSetMutex);
        if (const std::optional<unsigned int> recorded = m_subSets.getMaxSetSize())
            return *recorded;
    }
    const std::size_t count = names.size();
    unsigned int largest = 0;
    auto take = [&](std::size_t i) { largest = std::max(largest, openSubSet(names[i])->getSize()); };
    // Up to 20 sub-sets are all asked. Beyond that only the first ten and the last ten are opened:
    // of 21 sub-sets, indices 0 to 9 and 11 to 20, leaving out index 10. The result is then an
    // estimate and is not recorded; determineTotalSubSetInfo records the exact value.
    if (count <= 20) {
        for (std::size_t i = 0; i < count; ++i)
            take(i);
    } else {
        for (std::size_t i = 0; i < 10; ++i) {
            take(i);
            take(count - 1 - i);
        }
    }
    return largest;
}

void MultiSet::updateMaxSubSetSize(unsigned int size)
{
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    // The recorded maximum can only grow here: with 8 recorded, a size of 5 leaves it at 8.
    m_subSets.setMaxSetSize(std::max(size, m_subSets.getMaxSetSize().value_or(0)));
    m_subSets.Save();
}

bool MultiSet::hasTraces() const
{
    std::optional<unsigned int> recorded;
    {
        const std::lock_guard<std::mutex> lock(m_subSetMutex);
        if (m_subSets.subSetCount() == 0)
            return false;
        recorded = m_subSets.getSetsWithTracesCount();
    }
    // A recorded 0 is a definite no and differs from no record at all. Without a record the first
    // sub-set answers for the others; AppendSubSet keeps that true by starting a count as soon as
    // a sub-set differs.
    if (recorded)
        return *recorded != 0;
    return GetSubSetAt(0)->hasTraces();
}

void MultiSet::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    count = getSize();
    lowest = 0;
    highest = 0;
}

void MultiSet::SetSourceName(const QString& name)
{
    // The file is rewritten only when SetValue reports success. A failed write is logged, not
    // thrown, and the new value stays in memory.
    if (m_parameters.SetValue("SetSourceSet", name) && !WriteSetFile())
        Private::LogUnwrittenFile(m_path + QStringLiteral(".set"));
}

QString MultiSet::GetSourceSet() const
{
    return C_SetUtilities::GetSourceSet(m_path, m_parameters);
}

I_Set::E_SetType MultiSet::GetSetType() const
{
    return static_cast<E_SetType>(m_type);
}

bool MultiSet::WriteSetFile()
{
    // The outcome is kept instead of returning at once, so that the sub-set list is still written
    // when the set file fails. True means that both were written.
    const bool written = C_SetUtilities::WriteSettings(m_path + QStringLiteral(".set"), m_parameters, std::string());
    if (!QDir().mkpath(m_path))
        return false;
    return WriteParameterFile() && written;
}

bool MultiSet::IsVirtualDataSet() const
{
    return true;
}

bool MultiSet::supportsRemoveItem() const
{
    return GetSubSetCount() > 0 && GetSubSetAt(0)->supportsRemoveItem();
}

void MultiSet::removeItem(unsigned int index)
{
    removeItemRange(index, index);
}

void MultiSet::removeItemRange(unsigned int first, unsigned int last)
{
    if (last < first)
        return;
    // Which items of which sub-set the global range covers, taken before anything is removed.
    struct Part
    {
        std::shared_ptr<I_Set> set;
        unsigned int first;
        unsigned int last;
    };
    std::vector<Part> parts;
    // The running offset is 64 bits wide, so that the sum of many sub-set sizes cannot wrap as a
    // 32-bit one would.
    unsigned long long offset = 0;
    const std::shared_ptr<OpenedSubSets> opened = openedSubSets();
    for (std::size_t i = 0; i < opened->names.size(); ++i) {
        std::shared_ptr<I_Set> set = openedSubSet(*opened, i);
        const unsigned long long size = set->getSize();
        // Cuts the global range to this sub-set. For sizes 3, 2 and 4 and the range 2 to 5, the
        // parts are item 2 of the first, items 0 to 1 of the second and item 0 of the third.
        const unsigned long long begin = std::max<unsigned long long>(first, offset);
        const unsigned long long end = std::min<unsigned long long>(last, offset + size - 1);
        // The size test is needed: for an empty sub-set at offset 0, offset + size - 1 wraps to
        // the largest value, and begin <= end alone could accept a part with no items.
        if (size > 0 && begin <= end)
            parts.push_back(Part{std::move(set), unsigned(begin - offset), unsigned(end - offset)});
        offset += size;
        if (offset > last)
            break;
    }
    if (parts.empty())
        return;
    // Removing items from one sub-set shifts nothing in another, so the local indices worked out
    // above still hold for the parts that follow.
    for (const Part& part : parts)
        part.set->removeItemRange(part.first, part.last);
    // The cached sizes no longer hold.
    {
        const std::lock_guard<std::mutex> lock(m_subSetMutex);
        entriesChanged();
    }
    // The recorded total still counts the removed items, and getSize trusts a recorded total, so
    // the sub-sets are counted again at once. The count takes the lock itself, hence the closed
    // block above.
    determineTotalSubSetInfo();
}

std::shared_ptr<RTE::Parameter::C_Tree> MultiSet::GetParameterTree()
{
    // An empty multi-set yields no tree but asks again on the next call, so the first sub-set
    // appended later can still provide it.
    if (m_parameterTree || GetSubSetCount() == 0)
        return m_parameterTree;
    m_parameterTree = GetSubSetAt(0)->GetParameterTree();
    if (m_parameterTree)
        RegisterToParameterChanges(m_parameterTree);
    return m_parameterTree;
}

void MultiSet::RegisterToParameterChanges(const std::shared_ptr<RTE::Parameter::C_Tree>& tree)
{
    RegisterToNodeChanges(tree->GetChildList());
}

void MultiSet::RegisterToNodeChanges(const std::list<std::shared_ptr<RTE::Parameter::C_Node>>& nodes)
{
    for (const std::shared_ptr<RTE::Parameter::C_Node>& node : nodes) {
        // Categories only group other nodes: their children are visited recursively and the
        // category itself gets no connection.
        if (node->GetTypeName() == QStringLiteral("Category")) {
            if (const std::shared_ptr<RTE::Parameter::C_Category> category = RTE::Parameter::CastToCategory(node))
                RegisterToNodeChanges(category->GetChildList());
            continue;
        }
        // The direct connection runs the handler in the thread that changes the value, before the
        // change returns to its caller. m_signalBridge as context ends the connections along with
        // the multi-set, since the lambda holds a bare this; the stored handles let
        // UnRegisterFromParameterChanges cut them earlier.
        m_parameterConnections.append(QObject::connect(node.get(), &RTE::Parameter::C_Node::ValueChanged,
                                                       &m_signalBridge, [this] { OnParametersChanged(); },
                                                       Qt::DirectConnection));
    }
}

void MultiSet::UnRegisterFromParameterChanges()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_parameterConnections))
        QObject::disconnect(connection);
    m_parameterConnections.clear();
}

void MultiSet::OnParametersChanged()
{
    // The values go to the sub-sets before the notification, so that a listener that reads data in
    // response gets it with the new parameters.
    copyToChildren(GetParameterTree());
    notifyDataOrSizeChanged();
}

void MultiSet::copyToChildren(const std::shared_ptr<RTE::Parameter::C_Tree>& tree) const
{
    if (!tree || tree->empty())
        return;
    // The sub-sets are opened outside the sub-set lock, as everywhere.
    for (const QString& name : getSubSetList()) {
        // A sub-set without a parameter tree is passed over.
        if (const std::shared_ptr<RTE::Parameter::C_Tree> own = openSubSet(name)->GetParameterTree())
            own->CopyValues(tree);
    }
}

void MultiSet::use(const std::shared_ptr<RTE::Parameter::C_Tree>& tree)
{
    if (!tree || tree->empty())
        return;
    // The old connections go first; otherwise edits of the former tree would still trigger a copy
    // and a notification. Subscribing pushes no values, so they are copied to the sub-sets
    // explicitly at the end. A null or empty tree leaves the present one in use.
    UnRegisterFromParameterChanges();
    m_parameterTree = tree;
    RegisterToParameterChanges(tree);
    copyToChildren(tree);
}

void MultiSet::Close()
{
    // Raised ahead of the open test, so that a count running in another thread is told to stop in
    // any case.
    m_stop = true;
    if (!m_open)
        return;
    // The list must be saved before it is cleared below, or an empty one would reach the file. A
    // multi-set that was merely opened writes nothing here.
    if (m_created && !WriteParameterFile())
        Private::LogUnwrittenFile(m_subSets.GetFileName());
    UnRegisterFromParameterChanges();
    {
        const std::lock_guard<std::mutex> lock(m_subSetMutex);
        m_subSets.clear();
        entriesChanged();
    }
    m_open = false;
}

bool MultiSet::GetParameter(const std::string& name, int& value) const
{
    return m_parameters.GetValue(name, value);
}

bool MultiSet::SetParameter(const std::string& name, const QString& value)
{
    // Changes the value in memory; this call writes no file.
    return m_parameters.SetValue(name, value);
}

unsigned int MultiSet::GetSubSetCount() const
{
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    return static_cast<unsigned int>(m_subSets.subSetCount());
}

QString MultiSet::GetSubSetName(unsigned int index) const
{
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    const std::size_t count = m_subSets.subSetCount();
    if (count == 0)
        RTE_THROW(RTE::Exception, QStringLiteral("MultiSet::GetSubSetName: empty multi set %1").arg(m_path));
    if (index >= count)
        RTE_THROW(RTE::Exception, QStringLiteral("MultiSet::GetSubSetName: invalid subset index %1").arg(index));
    // Gives the full path, ready for the set factory, whereas getSubSetList returns the bare
    // names.
    return QStringLiteral("%1/%2").arg(m_path, m_subSets.getSubSetName(index));
}

std::shared_ptr<I_Set> MultiSet::GetSubSetAt(unsigned int index) const
{
    std::shared_ptr<I_Set> set = C_SetFactory::Instance().Open(GetSubSetName(index), true);
    m_folder.require();
    return set;
}

void MultiSet::AppendSubSet(const QString& name, const std::vector<ScanValueInfo>& scanValues)
{
    RTE_VERIFY(!name.isEmpty(), QStringLiteral("Name of subset must not be empty!"));
    verifyPlainSetName(name);
    // The sub-sets are opened before the lock is taken; the entry and the numbers that depend on
    // it then change together, so that a concurrent size determination sees both or neither.
    const bool hadTraces = hasTraces();
    bool subTraces = false;
    unsigned int subSize = 0;
    {
        // The sub-set must already exist on disk under this name, as it is opened to learn its
        // traces and size. The handle is let go at the end of the block, before the entry is made.
        const std::shared_ptr<I_Set> subSet = openSubSet(name);
        subTraces = subSet->hasTraces();
        subSize = subSet->getSize();
    }
    const bool firstHasTraces = GetSubSetCount() > 0 && GetSubSetAt(0)->hasTraces();
    {
        const std::lock_guard<std::mutex> lock(m_subSetMutex);
        const Private::SubSetParameter before = m_subSets;
        const auto countBefore = static_cast<unsigned int>(m_subSets.subSetCount());
        m_subSets.appendSubSetName(name, scanValues);
        entriesChanged();
        const std::optional<unsigned int> recordedTraces = m_subSets.getSetsWithTracesCount();
        // A count is started only when the new sub-set differs from what held so far. Three
        // sub-sets with traces and no record, plus one without, record 3; three without, plus one
        // with traces, record 1. An existing count is kept up to date in any case.
        if (subTraces != hadTraces || recordedTraces) {
            const unsigned int n = recordedTraces ? *recordedTraces : (firstHasTraces ? countBefore : 0);
            m_subSets.setNumberOfSetsWithTraces(subTraces ? n + 1 : n);
        }
        const std::optional<unsigned int> maxSize = m_subSets.getMaxSetSize();
        // A maximum is recorded only if there was one before or this is the first sub-set.
        // Otherwise the new size alone would hide larger ones: after an unrecorded 8, recording 3
        // would be wrong.
        if (subSize != 0 && (maxSize || countBefore == 0))
            m_subSets.setMaxSetSize(std::max(subSize, maxSize.value_or(0)));
        // A recorded total that left the new sub-set out would shorten the multi-set.
        if (const std::optional<unsigned int> total = m_subSets.getTotalElementCount())
            m_subSets.setTotalElementCount(*total + subSize);
        // An entry that did not reach the file is not kept: the multi-set stays as its file says.
        try {
            m_subSets.Save();
        } catch (...) {
            m_subSets = before;
            entriesChanged();
            throw;
        }
    }
}

bool MultiSet::Contains(const QString& name) const
{
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    return m_subSets.hasSubSetName(name);
}

unsigned int MultiSet::GetSubSetIndex(const std::shared_ptr<I_Set>& set) const
{
    RTE_EXPECTS(set != nullptr);
    const QString path = set->GetPath();
    const std::vector<QString> names = getSubSetList();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Compares the path texts, so the set must have been opened through this multi-set's path;
        // another spelling of the same folder does not match.
        if (m_path + QLatin1Char('/') + names[i] == path)
            return static_cast<unsigned int>(i);
    }
    RTE_THROW(RTE::Exception, QStringLiteral("Specified set '%1' is not a subset of '%2'").arg(path, m_path));
}

// Takes an entry out of the list after the sub-set itself has been removed or moved away. It can
// no longer be opened then, which is why the caller finds out beforehand whether it had traces.
void MultiSet::dropEntry(const QString& name, bool hadTraces)
{
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    m_subSets.removeSubSetName(name);
    entriesChanged();
    const std::optional<unsigned int> traces = m_subSets.getSetsWithTracesCount();
    if (hadTraces && traces && *traces > 0)
        m_subSets.setNumberOfSetsWithTraces(*traces - 1);
    // The size of the departed sub-set is not known here, so the total is cleared instead of
    // reduced. The next getSize counts anew and sets the maximum along with it.
    m_subSets.clearTotalElementCount();
    m_subSets.Save();
}

void MultiSet::RenameSubSet(const QString& oldName, const QString& newName)
{
    if (!Contains(oldName))
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("There is no subset with the title \"%1\".").arg(oldName));
    verifyPlainSetName(newName);
    // The set is renamed on disk first, so a failed renaming leaves the list as it was.
    if (!C_SetFactory::Instance().Rename(m_path + u'/' + oldName, newName)) {
        RTE_THROW(RTE::LogicError,
                  QStringLiteral("Renaming subset \"%1\" to \"%2\" failed.").arg(oldName, newName));
    }
    // The entry is looked up again under the lock: one removed meanwhile is left alone.
    MultiSet::ChangePathInConfiguration(oldName, newName);
}

bool MultiSet::RemoveSubSet(const QString& name, const RTE::I_ActivityControl& control,
                            RTE::I_ActivityFeedback& feedback, const std::shared_ptr<SetTrashCan>& trashCan)
{
    if (!Contains(name))
        return false;
    // Traces and external files are asked for now, because the sub-set cannot be opened once it is
    // removed.
    const bool hadTraces = openSubSet(name)->hasTraces();
    const std::vector<QFileInfo> files = GetExternalDataFiles(name);
    if (!C_SetFactory::Instance().Remove(m_path + u'/' + name, control, feedback, trashCan))
        return false;
    // Must come after the removal, so that a failed one keeps the entry, and before the clean-up,
    // which opens each listed sub-set and would otherwise look for the removed one.
    dropEntry(name, hadTraces);
    // A set in the trash can may come back: it keeps its data.
    if (!trashCan)
        CleanUpExternalDataFiles(files);
    return true;
}

QStringList MultiSet::SortSubSets(const QStringList& names) const
{
    std::map<int, QString> byIndex;
    {
        const std::lock_guard<std::mutex> lock(m_subSetMutex);
        for (const QString& name : names) {
            const int index = m_subSets.indexOfSubSetName(name);
            // Keying by list position puts the names into the order of the list, merges duplicates
            // and leaves out names without an entry: for the list A, B, C, the names C, X, A, C
            // give A, C.
            if (index >= 0)
                byIndex.emplace(index, name);
        }
    }
    QStringList sorted;
    for (const auto& entry : byIndex)
        sorted.append(entry.second);
    return sorted;
}

std::vector<QFileInfo> MultiSet::GetExternalDataFiles(const QString& name) const
{
    return openSubSet(name)->GetExternalDataFiles();
}

MultiSet::ExternalDataGroups MultiSet::GroupSubSetsByExternalData(const QStringList& names) const
{
    ExternalDataGroups groups;
    for (const QString& name : names) {
        QStringList key;
        // The key is the complete file list in its order, so sub-sets share a group only if their
        // lists are identical. Those without external files all fall under the empty key.
        for (const QFileInfo& file : GetExternalDataFiles(name))
            key.append(file.absoluteFilePath());
        groups[key].append(name);
    }
    return groups;
}

QStringList MultiSet::GetSubSetTitlesWithExternalData(const QStringList& paths) const
{
    std::vector<QFileInfo> files;
    for (const QString& path : paths)
        files.emplace_back(path);
    return GetSubSetTitlesWithExternalData(files);
}

QStringList MultiSet::GetSubSetTitlesWithExternalData(const std::vector<QFileInfo>& files) const
{
    QStringList titles;
    for (unsigned int i = 0; i < GetSubSetCount(); ++i) {
        const std::shared_ptr<I_Set> subSet = GetSubSetAt(i);
        // The whole lists must match: a sub-set that uses just some of these files is not counted.
        if (subSet->GetExternalDataFiles() == files)
            titles.append(subSet->GetTitle());
        subSet->Close();
    }
    return titles;
}

double MultiSet::ExternalDataShare(const QStringList& paths, const QStringList& names) const
{
    if (paths.isEmpty())
        return 1.0;
    // The fraction of the files' users that is to be copied or moved. If four sub-sets use them
    // and three are chosen, the share is 0.75 and the files go along; with one chosen it is 0.25
    // and the items are copied singly. Without external files the share is 1.0.
    return double(names.size()) / double(GetSubSetTitlesWithExternalData(paths).size());
}

bool MultiSet::CopyMoveSubSet(CopyMove mode, const QString& name, const std::shared_ptr<I_MultiSet>& target,
                              const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback, bool copyFlag)
{
    const QString source = m_path + u'/' + name;
    const QString newTitle = target->CreateUniqueSubSetTitle(CopiedSubSetTitle(GetTitle(), m_path, name));
    const QString destination = target->GetPath() + u'/' + newTitle;
    C_SetFactory& factory = C_SetFactory::Instance();
    bool ok = false;
    if (mode == Copy) {
        ok = factory.Copy(source, destination, control, feedback, true, copyFlag);
    } else {
        bool hadTraces = false;
        {
            // Asked before the move, after which the sub-set is no longer here. The inner block
            // lets go of the sub-set before the factory moves it.
            const std::shared_ptr<I_Set> subSet = openSubSet(name);
            hadTraces = subSet->hasTraces();
        }
        ok = factory.Move(source, destination, control, feedback, true);
        if (ok)
            dropEntry(name, hadTraces);
    }
    if (!ok)
        return false;
    // A failed registration fails this sub-set only: the others are still tried.
    try {
        // The sub-set must already lie at its destination, because AppendSubSet opens it there to
        // read its size and traces.
        target->AppendSubSet(newTitle, {});
    } catch (const RTE::Exception&) {
        return false;
    }
    return true;
}

void MultiSet::CopySubSetItemByItem(const QString& name, const std::shared_ptr<I_MultiSet>& target)
{
    const std::shared_ptr<I_Set> source = openSubSet(name);
    const QString newTitle = target->CreateUniqueSubSetTitle(CopiedSubSetTitle(GetTitle(), m_path, name));
    const QString path = target->GetPath() + u'/' + newTitle;
    {
        const std::shared_ptr<I_Set> copy = C_SetFactory::Instance().CreateWithDepricatedSetType(
            source->GetTypeIdentifier(), path, source->GetSetType(), true, false);
        // A set that could not be made there (a folder of the user's, say) is never registered.
        if (!copy->IsOpen())
            RTE_THROW(RTE::Exception, QStringLiteral("The sub-set %1 could not be created").arg(path));
        // Goes through the loaded buffers, so the copy receives the data itself and the source's
        // external files need not be taken along. Failures leave this method as exceptions, not as
        // a false result.
        for (unsigned int i = 0; i < source->getSize(); ++i)
            copy->AppendBuffer(source->LoadBuffer(i).get());
        // Closed before it is registered, since AppendSubSet opens the sub-set again by its path.
        copy->Close();
    }
    // Registered once filled, so that the target counts its items.
    target->AppendSubSet(newTitle, {});
}

bool MultiSet::CopyMoveExternalDataFiles(CopyMove mode, const QStringList& paths, const QString& targetPath) const
{
    const QDir folder(m_path);
    // A file outside the multi-set folder has no place inside the target's.
    for (const QString& path : paths) {
        // All files are checked before the first one is touched, so a refusal leaves both folders
        // as they were.
        if (!isPlainRelativePath(folder.relativeFilePath(QFileInfo(path).absoluteFilePath())))
            return false;
    }
    try {
        for (const QString& path : paths) {
            // Keeps the place relative to the multi-set folder: "/a/M/raw/x.dat" of "/a/M" goes to
            // "/b/N/raw/x.dat" for the target "/b/N".
            const QString destination = targetPath + u'/' + folder.relativeFilePath(QFileInfo(path).absoluteFilePath());
            const QDir destinationFolder = QFileInfo(destination).absoluteDir();
            if (!destinationFolder.exists())
                QDir().mkpath(destinationFolder.absolutePath());
            if (mode == Copy)
                RTE::FileSystem::CopyFile(path, destination, true);
            else
                RTE::FileSystem::MoveFile(path, destination, false);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void MultiSet::CleanUpExternalDataFiles(const std::vector<QFileInfo>& files) const
{
    if (files.empty())
        return;
    // A file stays while any remaining sub-set lists it, also among other files.
    QSet<QString> inUse;
    for (unsigned int i = 0; i < GetSubSetCount(); ++i) {
        const std::shared_ptr<I_Set> subSet = GetSubSetAt(i);
        for (const QFileInfo& file : subSet->GetExternalDataFiles())
            inUse.insert(file.absoluteFilePath());
        subSet->Close();
    }
    for (const QFileInfo& file : files) {
        if (inUse.contains(file.absoluteFilePath()))
            continue;
        try {
            RTE::FileSystem::RemoveFile(file.absoluteFilePath());
            const QDir folder = file.absoluteDir();
            // Only the folder that held the file is removed, and only once nothing is left in it;
            // the folders above it stay.
            if (folder.isEmpty())
                RTE::FileSystem::RemoveDirectory(folder.absolutePath());
        } catch (const std::exception&) {
            // A file that stays is no reason to keep the others.
        }
    }
}

QStringList MultiSet::ValidSubSetNames(const QStringList& names) const
{
    const QStringList sorted = SortSubSets(names);
    for (const QString& name : sorted) {
        if (name.isEmpty() || !Contains(name))
            RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid sub set title \"%1\".").arg(name));
    }
    return sorted;
}

bool MultiSet::CopySubSetsToMultiSet(const QStringList& titles, const std::shared_ptr<I_MultiSet>& target,
                                     const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback,
                                     bool copyFlag)
{
    RTE_EXPECTS(target != nullptr);
    const QStringList sorted = ValidSubSetNames(titles);
    const QString targetPath = target->GetPath();
    bool result = true;
    for (const auto& [key, names] : GroupSubSetsByExternalData(sorted)) {
        const double share = ExternalDataShare(key, names);
        if (share >= 0.5) {
            // The call stands to the left of &&, so each sub-set of the group is tried even after
            // an earlier one failed.
            for (const QString& name : names)
                result = CopyMoveSubSet(Copy, name, target, control, feedback, copyFlag) && result;
            // The result is still true at this point, so the plain assignment cannot hide an
            // earlier failure.
            if (!key.isEmpty() && result)
                result = CopyMoveExternalDataFiles(Copy, key, targetPath);
        } else {
            for (const QString& name : names)
                CopySubSetItemByItem(name, target);
        }
    }
    C_SetFactory::Instance().UpdateSet(targetPath);
    return result;
}

bool MultiSet::MoveSubSetsToMultiSet(const QStringList& titles, const std::shared_ptr<I_MultiSet>& target,
                                     const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback)
{
    RTE_EXPECTS(target != nullptr);
    const QStringList sorted = ValidSubSetNames(titles);
    const QString targetPath = target->GetPath();
    if (m_path == targetPath) {
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("The sub set must be moved to a different multi set than the multi set of origin."));
    }
    bool result = true;
    for (const auto& [key, names] : GroupSubSetsByExternalData(sorted)) {
        // Worked out before any sub-set of the group leaves the list; afterwards the users counted
        // would no longer include the ones moved.
        const double share = ExternalDataShare(key, names);
        if (share >= 0.5) {
            for (const QString& name : names)
                result = CopyMoveSubSet(Move, name, target, control, feedback, true) && result;
            // The sub-sets that stay still use the files: they are copied unless all users went.
            if (!key.isEmpty() && result)
                result = CopyMoveExternalDataFiles(share >= 1.0 ? Move : Copy, key, targetPath);
        } else {
            for (const QString& name : names) {
                // Copied first and removed second, so that a copy that throws leaves the original
                // in place. With no trash can, RemoveSubSet also deletes external files that no
                // remaining sub-set lists.
                CopySubSetItemByItem(name, target);
                RemoveSubSet(name, control, feedback, nullptr);
            }
        }
    }
    C_SetFactory::Instance().UpdateSet(m_path);
    C_SetFactory::Instance().UpdateSet(targetPath);
    return result;
}

bool MultiSet::ChangePathInConfiguration(const QString& oldName, const QString& newName)
{
    verifyPlainSetName(newName);
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    // Changes the list only; RenameSubSet renames the set on disk before it comes here. A name
    // that is not listed gives false and leaves the file alone.
    const int index = m_subSets.indexOfSubSetName(oldName);
    if (index < 0)
        return false;
    m_subSets.replaceSubSetName(index, newName);
    entriesChanged();
    m_subSets.clearTotalElementCount();
    m_subSets.Save();
    return true;
}

SetIndex MultiSet::GetSetIndexInSourceSet(const SetIndex& index) const
{
    // SetProcessingRange stores the item start one-based, so 1 is taken off here; the sub-set
    // start is stored zero-based and used as it is.
    const long long start = IntKey(m_parameters, "SetStart") - 1LL;
    const long long inc = IntKey(m_parameters, "SetInc");
    const long long subStart = IntKey(m_parameters, "SetSubSetStart");
    // At least 1, because an increment that is missing or 0 would map all positions to the same
    // sub-set.
    const long long subInc = std::max(1, IntKey(m_parameters, "SetSubSetInc"));
    QString direction;
    m_parameters.GetValue("SetDirection", direction);
    const bool vertical = direction == QStringLiteral("Vertical");
    const auto a = static_cast<long long>(vertical ? index.subSetIndex : index.setIndex);
    const auto b = static_cast<long long>(vertical ? index.setIndex : index.subSetIndex);
    // With SetStart 5, SetInc 2, SetSubSetStart 1 and SetSubSetInc 1, item 3 of sub-set 2 gives 3
    // * 2 + 4 = 10 and 2 * 1 + 1 = 3. In the vertical direction the two inputs change places,
    // giving 2 * 2 + 4 = 8 and 3 * 1 + 1 = 4.
    return SetIndex(static_cast<unsigned long long>(a * inc + start),
                    static_cast<unsigned long long>(b * subInc + subStart));
}

QString MultiSet::GetLabelForSet() const
{
    return QStringLiteral("Image");
}

QString MultiSet::GetLabelForSubSets() const
{
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    return m_subSets.getIdentifier();
}

std::unique_ptr<I_ScanInfo> MultiSet::GetScanInfo() const
{
    bool described = false;
    {
        const std::lock_guard<std::mutex> lock(m_subSetMutex);
        described = m_subSets.hasScanValueInfos();
    }
    // Scan values recorded with the sub-sets take precedence; without them the base class derives
    // the information from the multi-set itself. That object is built after the lock is released,
    // as it works on this multi-set, whose methods take the lock.
    if (described)
        return std::make_unique<ScanValueScanInfo>(m_subSets);
    return MultiSetBase::GetScanInfo();
}

void MultiSet::SetProcessingRange(const RTE::IndexRange& itemRange, const RTE::IndexRange& subSetRange,
                                  Processing::E_MultiSetProcessingDirection direction)
{
    RTE_VERIFY(m_created, QStringLiteral("Could not set processing range on an existing set."));
    // Items 0 to 9 are stored as SetStart 1 and SetEnd 10, while the sub-set range below keeps its
    // zero-based numbers. GetSetIndexInSourceSet depends on this difference.
    m_parameters.Add("SetStart", int(itemRange.Start + 1));
    m_parameters.Add("SetInc", int(itemRange.Increment));
    m_parameters.Add("SetEnd", int(itemRange.End + 1));
    m_parameters.Add("SetSubSetStart", int(subSetRange.Start));
    m_parameters.Add("SetSubSetInc", int(subSetRange.Increment));
    m_parameters.Add("SetSubSetEnd", int(subSetRange.End));
    m_parameters.Add("SetDirection", direction == Processing::Vertical ? QStringLiteral("Vertical")
                                                                       : QStringLiteral("Horizontal"));
    const QString file = m_path + QStringLiteral(".set");
    if (!C_SetUtilities::WriteSettings(file, m_parameters, std::string()))
        RTE_THROW(RTE::FileWriteError, file);
}

void MultiSet::breakSubSetLoop()
{
    // Only raises the flag; a running count notices it after the sub-set it is working on.
    m_stop = true;
}

bool MultiSet::WriteParameterFile() const
{
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    // Turns a failed save into false and leaves its meaning to the caller: the creating
    // constructor throws, Close logs. The method takes m_subSetMutex, so no caller may hold it.
    try {
        m_subSets.Save();
        return true;
    } catch (...) {
        return false;
    }
}

bool MultiSet::ReadParameterFile()
{
    const std::lock_guard<std::mutex> lock(m_subSetMutex);
    // False stands both for a list file that does not exist and for one that fails to load.
    if (!m_subSets.Exists())
        return false;
    try {
        m_subSets.Load();
        return true;
    } catch (...) {
        return false;
    }
}

namespace Private {

void registerMultiSet()
{
    // Ties the identifier that the creating constructor writes as "SetIdentifier" to the functions
    // that open and create a multi-set, so that C_SetFactory can produce one without knowing the
    // class.
    C_SetFactory::Instance().registerIdentifier(
        MultiSetIdentifier, nullptr, [](const QString& path) -> std::unique_ptr<I_Set> { return MultiSet::Open(path); },
        [](const QString& path, const QString& title, I_Set::E_SetType type) -> std::unique_ptr<I_Set> {
            return MultiSet::Create(path, title, type);
        });
}

} // namespace Private

} // namespace SetApi
