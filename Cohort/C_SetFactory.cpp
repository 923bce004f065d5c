/*
 * Opens and creates sets through functions registered by identifier, and keeps open sets for
 * reuse. Opening first asks the caches, then reads the ".set" file's variables to choose a
 * registered function, and finally stores the result if asked. Failures come out as a null set, so
 * callers test IsOpen instead of the pointer. Registered functions are copied out under the
 * registry lock and run under the recursive open lock alone, which lets them open or create
 * further sets on their thread. Kinds and callbacks must therefore be registered before the sets
 * that need them are opened. The remaining methods trim the caches and emit the signals that tell
 * observers of changes.
 */
#include "Cohort/C_SetFactory.h"

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_NullSet.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/FallbackSetIdentifiers.h"
#include "Cohort/LinkedRangedSet.h"
#include "Cohort/MultiSet.h"
#include "Cohort/SetFileText.h"
#include "Cohort/SetReplacement.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Tessera/SetTypeIds.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <exception>
#include <pthread.h>
#include <utility>

namespace SetApi {

namespace {

using OpenLock = QMutexLocker<QRecursiveMutex>;

std::shared_ptr<I_Set> NullSet(const QString& path)
{
    return std::make_shared<C_NullSet>(path);
}

// What GetValue reports is not looked at: callers take an empty text to mean that the file names
// no such value.
QString TextOf(const C_DataSetParameter& parameters, const std::string& key)
{
    QString text;
    parameters.GetValue(key, text);
    return text;
}

// The identifier of a ".set" file that names none.
QString DefaultIdentifier(const QString& name, int setType, const QString& viewCallback, const QString& loadCallback)
{
    namespace Ids = DataObjects::SetTypeIds;
    // The disk is probed only for plot sets. Either settings file inside the set's folder is
    // enough to make it a strain plot.
    if (setType == I_Set::SET_TYPE_PLOT
        && (RTE::FileSystem::Exists(name + QLatin1Char('/') + Ids::SettingsPlotCalcFileName)
            || RTE::FileSystem::Exists(name + QLatin1Char('/') + Ids::PlotCalcSettingsFileName)))
        return Ids::StrainPlot;
    // A file naming a view or load callback gets the callback identifier even when that callback
    // is not registered, since Open comes here only after its callback lookup failed.
    if (viewCallback.isEmpty() && loadCallback.isEmpty())
        return FallbackSetIds::Set;
    return FallbackSetIds::SetWithCallback;
}

// A copy of the entry of that key, taken under the registry lock.
template <class Map>
bool CopyEntry(std::mutex& mutex, const Map& map, const QString& key, typename Map::mapped_type& value)
{
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = map.find(key);
    if (found == map.end())
        return false;
    // Copied while the lock is held, so the caller can run the function after the lock is
    // released, even if the registry changes meanwhile.
    value = found->second;
    return true;
}

// Whether the path lies directly in the folder, as QFileInfo's absolute path tells; a clean absolute
// path, as the paths of sets are, is told without building a QFileInfo.
bool LiesDirectlyIn(const QString& path, const QString& folder)
{
    // For "/data/a/b" the last slash is at 7, the elements "data", "a" and "b" pass, and the first
    // 7 characters, "/data/a", are compared with the folder. A path such as "/data/../b" is not
    // clean and goes to QFileInfo.
    const qsizetype slash = path.lastIndexOf(u'/');
    // A trailing slash leaves no last element, and "/" alone has none either, so both count as not
    // clean. Without any slash the first test already fails.
    bool clean = path.startsWith(u'/') && !path.startsWith(QStringLiteral("//")) && slash < path.size() - 1;
    // Starts at 1 to skip the leading slash. After the last element `start` becomes size + 1,
    // which ends the loop.
    for (qsizetype start = 1; clean && start <= path.size();) {
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        const QStringView element = QStringView(path).mid(start, end - start);
        clean = !element.isEmpty() && element != u"." && element != u"..";
        start = end + 1;
    }
    if (!clean)
        return QFileInfo(path).absolutePath() == folder;
    // For "/b" the part before the slash is empty although the parent folder is "/", hence the
    // separate case.
    return slash == 0 ? folder == QStringLiteral("/") : QStringView(path).left(slash) == folder;
}

} // namespace

C_SetFactory::C_SetFactory() = default;

C_SetFactory::~C_SetFactory() = default;

C_SetFactory& C_SetFactory::Instance()
{
    // Function-local statics are initialised once even when threads race here, so the fork
    // handlers are registered once. The lambdas capture nothing, as conversion to the plain
    // function pointers of pthread_atfork demands; a static needs no capture.
    static C_SetFactory factory;
    // A child forked while another thread opens a set would find the open lock held for good: the
    // fork waits until no open holds it, and parent and child each let it go after.
    [[maybe_unused]] static const int forkHandlers =
        ::pthread_atfork([] { factory.m_openMutex.lock(); }, [] { factory.m_openMutex.unlock(); },
                         [] { factory.m_openMutex.unlock(); });
    return factory;
}

void C_SetFactory::registerIdentifier(const QString& identifier, CreateFunction create, OpenFunction open,
                                      CreateTypedFunction createTyped)
{
    // Held across the checks and the insertion, so that of two threads registering one identifier
    // the second is refused.
    const std::lock_guard<std::mutex> lock(m_registryMutex);
    if (identifier.isEmpty())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Set identifier is empty."));
    if (m_setKinds.count(identifier) != 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Set identifier is already registered."));
    // One create function is enough, so the other may be empty. Calling an empty std::function
    // throws std::bad_function_call, which CreateKind turns into a null set.
    if (!create && !createTyped)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Create method is undefined"));
    m_setKinds.emplace(identifier, SetKindEntry{std::move(create), std::move(createTyped), std::move(open), {}});
}

void C_SetFactory::registerGenericOpenFunction(const QString& identifier, OpenFunction function)
{
    const std::lock_guard<std::mutex> lock(m_registryMutex);
    if (identifier.isEmpty())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Set identifier is empty."));
    const auto kind = m_setKinds.find(identifier);
    if (kind == m_setKinds.end())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Set identifier is not registered yet."));
    // Unlike the identifier itself, this function may be registered again: the later one replaces
    // the earlier.
    kind->second.genericOpen = std::move(function);
}

void C_SetFactory::registerViewCallbackSet(const QString& name, OpenFunction function)
{
    const std::lock_guard<std::mutex> lock(m_registryMutex);
    if (name.isEmpty())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("View callback is empty."));
    if (m_viewCallbacks.count(name) != 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("View callback is already registered."));
    m_viewCallbacks.emplace(name, std::move(function));
}

bool C_SetFactory::findKind(const QString& identifier, SetKindEntry& entry)
{
    return CopyEntry(m_registryMutex, m_setKinds, identifier, entry);
}

bool C_SetFactory::findViewCallback(const QString& name, OpenFunction& callback)
{
    return CopyEntry(m_registryMutex, m_viewCallbacks, name, callback);
}

// The opener is chosen in a fixed order: a registered view callback, then the linked ranged set,
// then the kind of the identifier. The open lock is held from the cache lookup to the push, so
// with caching on a second thread asking for the same set finds the first one's result instead of
// opening it again.
std::shared_ptr<I_Set> C_SetFactory::Open(const QString& path, bool cache)
{
    const QString name = C_SetUtilities::PrepareSetName(path);
    if (name.isEmpty())
        return NullSet(name);
    const OpenLock lock(&m_openMutex);
    try {
        // findInCache gives a null set rather than an empty pointer, so IsOpen can be called at
        // once. A cached set that has been closed is passed over and opened anew.
        if (std::shared_ptr<I_Set> cached = findInCache(name); cached->IsOpen())
            return cached;
        // What the open function reads at once comes from one set, the old one or the new one of a
        // swap that runs meanwhile.
        std::shared_ptr<I_Set> set = RTE::FileSystem::ReadSetWhole(name, [&]() -> std::shared_ptr<I_Set> {
            const Private::SetFileReadOnce once(name + QStringLiteral(".set"));
            C_DataSetParameter parameters;
            if (!C_SetUtilities::ReadSetGroupVariables(name + QStringLiteral(".set"), parameters))
                return NullSet(name);
            QString identifier = TextOf(parameters, "SetIdentifier");
            const QString viewCallback = TextOf(parameters, "SetViewCallback");
            const QString loadCallback = TextOf(parameters, "SetLoadCallback");
            int setType = 0;
            parameters.GetValue("SetType", setType);

            std::shared_ptr<I_Set> opened;
            OpenFunction callback;
            SetKindEntry kind;
            // An empty callback name never matches, because registerViewCallbackSet refuses empty
            // names.
            if (findViewCallback(viewCallback, callback)) {
                opened = callback(name);
            } else {
                if (identifier.isEmpty())
                    identifier = DefaultIdentifier(name, setType, viewCallback, loadCallback);
                // Asked before the registry, so a file with the linked range parameters opens this
                // way whatever identifier it carries.
                if (LinkedRangedSet::hasParameter(parameters)) {
                    opened = LinkedRangedSet::open(name);
                } else if (findKind(identifier, kind)) {
                    opened = kind.open(name);
                    // Run for its effects only: the set it returns is destroyed at once, and
                    // `opened` stays the answer.
                    if (kind.genericOpen)
                        kind.genericOpen(name);
                }
            }
            return opened;
        });
        // Callers use the answer without a test: an identifier of no registered kind, or a function
        // that gave no set, gives the null set naming the path.
        if (!set)
            set = NullSet(name);
        if (cache)
            PushToCache(set);
        return set;
    } catch (...) {
        // Also catches what registered functions throw, which keeps the promise that Open never
        // throws.
        return NullSet(name);
    }
}

bool C_SetFactory::Exists(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The cache is asked first, so an open cached set counts as existing without a look at the
    // disk.
    if (findInCache(path)->IsOpen())
        return true;
    return Private::SetFileAt(C_SetUtilities::PrepareSetName(path));
}

// Shared by both create methods, which differ only in the function of the kind they call. The null
// set carries the path as given, while the kind gets the prepared name.
std::shared_ptr<I_Set> C_SetFactory::CreateKind(const QString& path, const QString& identifier, bool cacheAndAnnounce,
                                                const KindCreation& create)
{
    std::shared_ptr<I_Set> set = NullSet(path);
    const OpenLock lock(&m_openMutex);
    SetKindEntry kind;
    if (findKind(identifier, kind)) {
        try {
            // An empty pointer from the kind is treated like a failure: the null set stays.
            if (std::shared_ptr<I_Set> created = create(kind, C_SetUtilities::PrepareSetName(path)))
                set = std::move(created);
        } catch (...) {
            // A kind that cannot create leaves the null set.
        }
    }
    if (cacheAndAnnounce) {
        // PushToCache ignores a set that is not open, so a failed creation is neither cached nor
        // announced. The signal goes out under the open lock; slots connected directly run on this
        // thread and may call back into the factory because the lock is recursive.
        PushToCache(set);
        if (set->IsOpen())
            Q_EMIT SetCreated(set->GetPath());
    }
    return set;
}

std::shared_ptr<I_Set> C_SetFactory::Create(const QString& path, const QString& identifier, bool cacheAndAnnounce)
{
    return CreateKind(path, identifier, cacheAndAnnounce,
                      [](const SetKindEntry& kind, const QString& name) { return kind.create(name, QString()); });
}

std::shared_ptr<I_Set> C_SetFactory::CreateWithDepricatedSetType(const QString& identifier, const QString& path,
                                                                 I_Set::E_SetType type, bool, bool cacheAndAnnounce)
{
    return CreateKind(path, identifier.isEmpty() ? FallbackSetIds::Set : identifier, cacheAndAnnounce,
                      [type](const SetKindEntry& kind, const QString& name) {
                          // A kind registered without a typed create function throws here, and
                          // CreateKind answers with the null set.
                          return kind.createTyped(name, QString(), type);
                      });
}

std::shared_ptr<MultiSet> C_SetFactory::CreateMultiSet(const QString& path, I_Set::E_SetType type)
{
    // Goes past the registry, the cache and the signals: the caller announces the new set if
    // observers should hear of it.
    return MultiSet::Create(path, QString(), type);
}

std::shared_ptr<I_Set> C_SetFactory::findInCache(const QString& path)
{
    const QString name = C_SetUtilities::PrepareSetName(path);
    const OpenLock lock(&m_openMutex);
    // Pinned sets come first and must not be null, since the path of each is read without a test.
    for (const std::shared_ptr<I_Set>& set : m_persistentCache) {
        if (set->GetPath() == name)
            return set;
    }
    if (const auto cached = m_cache.find(name); cached != m_cache.end() && cached->second)
        return cached->second;
    // Last resort for a set whose title differs from its folder name: one at "/data/0001" titled
    // "Run" is found by "/data/Run". If several match, the first in path order wins.
    const QFileInfo wanted(name);
    const QString folder = wanted.absolutePath();
    const QString title = wanted.fileName();
    for (const auto& [key, set] : m_cache) {
        if (set && LiesDirectlyIn(set->GetPath(), folder) && set->GetTitle() == title)
            return set;
    }
    return NullSet(QString());
}

void C_SetFactory::PushToCache(const std::shared_ptr<I_Set>& set)
{
    if (!m_cacheEnabled || !set)
        return;
    // A replaced set ends after the lock, so that its end cannot reach into the cache meanwhile.
    std::shared_ptr<I_Set> replaced;
    const OpenLock lock(&m_openMutex);
    if (!set->IsOpen())
        return;
    // The subscript creates the slot when there is none, so the test for an open set comes before
    // it and no empty entry is left behind.
    std::shared_ptr<I_Set>& slot = m_cache[set->GetPath()];
    replaced = std::exchange(slot, set);
}

void C_SetFactory::EnableCache(bool on)
{
    // The flag goes down before the clearing; the other way round, a set pushed in between would
    // stay cached.
    m_cacheEnabled = on;
    if (!m_cacheEnabled)
        ClearCache();
}

void C_SetFactory::ClearCache()
{
    // Declared before the lock, hence destroyed after it is released: the sets end outside the
    // lock. The removal methods below rely on the same order of declarations.
    std::map<QString, std::shared_ptr<I_Set>> dropped;
    const OpenLock lock(&m_openMutex);
    dropped.swap(m_cache);
}

void C_SetFactory::AddToPersistentCache(std::shared_ptr<I_Set> set)
{
    const OpenLock lock(&m_openMutex);
    m_persistentCache.push_back(std::move(set));
}

void C_SetFactory::RemoveFromPersistantCache(const std::shared_ptr<I_Set>& set)
{
    std::shared_ptr<I_Set> dropped;
    const OpenLock lock(&m_openMutex);
    const auto entry = std::find(m_persistentCache.begin(), m_persistentCache.end(), set);
    if (entry == m_persistentCache.end())
        return;
    // Moved out before the erase, so that a last reference is dropped after the unlock and not
    // inside the vector operation.
    dropped = std::move(*entry);
    m_persistentCache.erase(entry);
}

// Works by path and takes out every entry of the found set: from A, B, A with A found, only B is
// kept. A set that is not open is not removed.
void C_SetFactory::RemoveFromPersistantCache(const QString& path)
{
    std::vector<std::shared_ptr<I_Set>> dropped;
    const OpenLock lock(&m_openMutex);
    const std::shared_ptr<I_Set> set = findInCache(path);
    if (!set->IsOpen())
        return;
    // Stable, because findInCache takes the first pinned set of a path and the order of the rest
    // must hold.
    const auto kept = std::stable_partition(m_persistentCache.begin(), m_persistentCache.end(),
                                            [&set](const std::shared_ptr<I_Set>& entry) { return entry != set; });
    std::move(kept, m_persistentCache.end(), std::back_inserter(dropped));
    m_persistentCache.erase(kept, m_persistentCache.end());
}

void C_SetFactory::RemoveFromCache(const I_Set& set)
{
    RemoveFromCacheInternal(set.GetPath(), false);
}

void C_SetFactory::RemoveFromCache(const QString& path)
{
    RemoveFromCacheInternal(path, false);
}

void C_SetFactory::RemoveFromCacheAndClose(const QString& path)
{
    RemoveFromCacheInternal(path, true);
}

// The pinned entries go first: their removal needs the set to be open, and the second call may
// close that same set.
void C_SetFactory::removeFromAnyCache(const QString& path)
{
    RemoveFromPersistantCache(path);
    RemoveFromCacheInternal(path, true);
}

// Matches on the set's own path, not on its title as findInCache may. Persistent entries are not
// touched.
void C_SetFactory::RemoveFromCacheInternal(const QString& path, bool close)
{
    const QString name = C_SetUtilities::PrepareSetName(path);
    // An empty name would take in every set below the root.
    if (name.isEmpty())
        return;
    // The slash keeps siblings out: "/data/run" takes in "/data/run/sub" but not "/data/run2".
    const QString inside = name + QLatin1Char('/');
    std::vector<std::shared_ptr<I_Set>> chosen;
    const OpenLock lock(&m_openMutex);
    for (auto entry = m_cache.begin(); entry != m_cache.end();) {
        const std::shared_ptr<I_Set>& set = entry->second;
        if (set && (set->GetPath() == name || set->GetPath().startsWith(inside))) {
            // `set` refers into the map entry, so it is copied before the erase ends that entry.
            // The copy also keeps the set alive for closing.
            chosen.push_back(set);
            entry = m_cache.erase(entry);
        } else {
            ++entry;
        }
    }
    // Closed once out of the cache, so that a set's own clean-up cannot reach a half-walked map.
    if (close) {
        for (const std::shared_ptr<I_Set>& set : chosen)
            set->Close();
    }
}

// Everything is swapped into locals declared before the locks, so sets and registered functions
// are destroyed after both are released. Whether caching is on stays as it was.
void C_SetFactory::clear()
{
    std::map<QString, std::shared_ptr<I_Set>> cache;
    std::vector<std::shared_ptr<I_Set>> persistent;
    std::map<QString, SetKindEntry> kinds;
    std::map<QString, OpenFunction> callbacks;
    // Open lock first, then registry lock, as in Open and CreateKind; the reverse order could
    // deadlock with them.
    const OpenLock openLock(&m_openMutex);
    const std::lock_guard<std::mutex> registryLock(m_registryMutex);
    cache.swap(m_cache);
    persistent.swap(m_persistentCache);
    kinds.swap(m_setKinds);
    callbacks.swap(m_viewCallbacks);
}

bool C_SetFactory::Same(const QString& first, const QString& second)
{
    // "/Data/A" equals "/data/a", but "/data/a/" does not, as a trailing slash counts.
    return first.compare(second, Qt::CaseInsensitive) == 0;
}

// Only announces; the overload taking a set also refreshes the cache.
void C_SetFactory::NotifyOnCreate(const QString& path)
{
    Q_EMIT SetCreated(path);
}

void C_SetFactory::NotifyOnCreate(const std::shared_ptr<I_Set>& set)
{
    if (!set || !set->IsOpen())
        return;
    const QString path = set->GetPath();
    // Drops the old entry and the cached sets inside its folder, which belong to the former state.
    // Nothing is closed, since the cached entry may be the very set being announced. The push
    // follows, so that observers asking for the path get this set when caching is on.
    RemoveFromCacheInternal(path, false);
    PushToCache(set);
    Q_EMIT SetCreated(path);
}

void C_SetFactory::NotifyOnRemove(const QString& path)
{
    Q_EMIT SetRemoved(path);
}

void C_SetFactory::NotifyOnRename(const QString& oldPath, const QString& newPath)
{
    Q_EMIT SetRenamed(oldPath, newPath);
}

void C_SetFactory::NotifyOnStoredNewData(const QString& path, int index)
{
    Q_EMIT SetStoredNewData(path, index);
}

void C_SetFactory::NotifyOnAppendSubSetsFinished(const QString& path)
{
    // Comes first, so the hidden marker has been dealt with and the visibility signal sent before
    // observers hear that the appending is finished.
    makeVisible(path);
    Q_EMIT AppendSubSetsFinished(path);
}

} // namespace SetApi
