#pragma once

#include "Cohort/I_Set.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace RTE {
class I_ActivityControl;
class I_ActivityFeedback;
} // namespace RTE

namespace SetApi {

class MultiSet;
class SetTrashCan;

// The outcome of copying a list of sets: whether every copy succeeded and the run was not
// cancelled, and the path of the new set for each source as the caller gave it.
struct CopyMoveResult
{
    bool success = false;
    std::map<QString, QString> newPaths;
};

// The one process-wide object through which sets are opened, created and changed, and through
// which every change to a set is announced to observers.
//
// A set is named by its folder N without the ".set" suffix (C_SetUtilities::PrepareSetName);
// its file is N + ".set". The factory keeps a registry of set kinds by identifier, a cache of
// open sets by their own path (filled only while caching is on) and a persistent cache of sets
// pinned by the caller. Locks: the recursive open lock guards opening, creating and both caches
// and is held while a registered open or create function runs, so that such a function may
// open or create further sets on its thread; the plain registry lock guards only the registry
// and is never held while a registered function runs. A thread holding both took the open lock
// first. The set operations on disk take no lock of their own beyond their cache calls.
class C_SetFactory : public QObject
{
    Q_OBJECT

public:
    enum CopyResult {
        CopyOk = 0,
        CopySourceMissing = 1,
        CopyInvalidTarget = 2,
        CopyTargetNotRemoved = 3,
        CopyFilesFailed = 4,
        CopyFolderNotCreated = 5,
    };

    using CreateFunction = std::function<std::unique_ptr<I_Set>(const QString& path, const QString& title)>;
    using CreateTypedFunction =
        std::function<std::unique_ptr<I_Set>(const QString& path, const QString& title, I_Set::E_SetType type)>;
    using OpenFunction = std::function<std::unique_ptr<I_Set>(const QString& path)>;

    // Created on the first call, from any thread; destroyed at process exit.
    static C_SetFactory& Instance();

    C_SetFactory(const C_SetFactory&) = delete;
    C_SetFactory& operator=(const C_SetFactory&) = delete;

    // Registry. Each refuses with RTE::VerificationFailed and changes nothing: an empty
    // identifier "Set identifier is empty.", a taken one "Set identifier is already
    // registered.", neither create function "Create method is undefined".
    void registerIdentifier(const QString& identifier, CreateFunction create, OpenFunction open,
                            CreateTypedFunction createTyped);
    // Called after the kind's open function, its set dropped; "Set identifier is not registered yet."
    void registerGenericOpenFunction(const QString& identifier, OpenFunction function);
    // "View callback is empty.", "View callback is already registered."
    void registerViewCallbackSet(const QString& name, OpenFunction function);

    // Never throws and never gives an empty pointer: a set that cannot be opened is a null set
    // of the set name (not open). An open cached set is returned without reading its file.
    std::shared_ptr<I_Set> Open(const QString& path, bool cache);
    // An open cached set, or the ".set" file of the set name as a regular file (a link or a folder
    // there makes no set).
    bool Exists(const QString& path);
    // The null set of the path unchanged when the kind is unknown or its creation fails; with
    // the flag the new set is cached and announced.
    std::shared_ptr<I_Set> Create(const QString& path, const QString& identifier, bool cacheAndAnnounce);
    // As Create, through the kind's typed create function; an empty identifier is "Set".
    std::shared_ptr<I_Set> CreateWithDepricatedSetType(const QString& identifier, const QString& path,
                                                       I_Set::E_SetType type, bool unused, bool cacheAndAnnounce);
    std::shared_ptr<MultiSet> CreateMultiSet(const QString& path, I_Set::E_SetType type);

    // Caches
    // The persistent set of that path, else the cached one, else a cached set in the same folder
    // titled by the last element; else a null set with an empty path.
    std::shared_ptr<I_Set> findInCache(const QString& path);
    // Turning caching off empties the cache.
    void EnableCache(bool on);
    void ClearCache();
    // Appends whatever caching says, also a set that is there already.
    void AddToPersistentCache(std::shared_ptr<I_Set> set);
    // Removes the first entry holding that very set.
    void RemoveFromPersistantCache(const std::shared_ptr<I_Set>& set);
    void RemoveFromCache(const I_Set& set);
    void RemoveFromCache(const QString& path);
    // Closes and drops the set of the path and every cached set inside its folder.
    void RemoveFromCacheAndClose(const QString& path);
    void removeFromAnyCache(const QString& path);
    // Empties both caches and the registry; no registered function may run meanwhile.
    void clear();
    // Equal ignoring case; nothing else is normalised.
    static bool Same(const QString& first, const QString& second);

    // Set operations on disk. Paths compare ignoring case where told; a set exists at a path
    // when Exists says so.

    // Copies each set under a unique name in the target folder and announces each new set. The
    // list copy and move name a set by its title, or by its own name when the title is no plain
    // set name; a set whose own name is none either is not copied and has no new path.
    CopyMoveResult Copy(const QStringList& sources, const QString& targetFolder, const RTE::I_ActivityControl& control,
                        RTE::I_ActivityFeedback& feedback, bool cacheNames);
    // The folder (with its sub-folders when whole, else its files but ".set" files), then the
    // ".set" file; false when a set exists at the target.
    bool Copy(const QString& source, const QString& target, const RTE::I_ActivityControl& control,
              RTE::I_ActivityFeedback& feedback, bool announce, bool wholeTree);
    // One set by name; the reason of a failure is kept for getLastCopyResult. The copy is made
    // beside the target and takes its place only when complete: a failure leaves a set there as
    // it was.
    bool Copy(const QString& source, const QString& target, bool recursive, bool replace);
    bool CopyMultiSet(const QString& source, const QString& target);
    bool Move(const QStringList& sources, const QString& targetFolder, const RTE::I_ActivityControl& control,
              RTE::I_ActivityFeedback& feedback, bool announce);
    // Moves the folder, reports 50, moves the ".set" file, reports 100. Across volumes the source
    // folder goes only when every entry has a copy; a cancel before that moves nothing.
    bool Move(const QString& source, const QString& target, const RTE::I_ActivityControl& control,
              RTE::I_ActivityFeedback& feedback, bool announce);
    // Renames on one volume; across volumes copies every entry of the folder and removes the
    // source only when all were copied. A set at the target goes only when the moved one takes
    // its place.
    bool Move(const QString& source, const QString& target, bool announce);
    bool Remove(const QStringList& paths, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback,
                const std::shared_ptr<SetTrashCan>& trashCan);
    bool Remove(const QString& path, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback,
                const std::shared_ptr<SetTrashCan>& trashCan);
    // Renames the folder and the file aside and deletes them; the error text says what failed,
    // and the names are restored.
    bool Remove(const QString& path, QString& error);
    bool Remove(const QString& path);
    // The new name stays in the set's folder: one that is no plain set name is refused.
    bool Rename(const QString& path, const QString& newName);
    // Closes and drops an open cached set, then announces the set as created.
    void UpdateSet(const QString& path);
    CopyResult getLastCopyResult() const;

    // Hidden sets: a marker file beside the set, N + ".hidden", holding an information text.
    void makeHidden(const QString& path, const QString& information);
    void makeVisible(const QString& path);
    bool isHidden(const std::shared_ptr<I_Set>& set) const;
    QString getHiddenInfo(const std::shared_ptr<I_Set>& set) const;
    bool allVisible(const QStringList& paths);

    void NotifyOnCreate(const QString& path);
    void NotifyOnCreate(const std::shared_ptr<I_Set>& set);
    void NotifyOnRemove(const QString& path);
    void NotifyOnRename(const QString& oldPath, const QString& newPath);
    void NotifyOnStoredNewData(const QString& path, int index);
    void NotifyOnAppendSubSetsFinished(const QString& path);

Q_SIGNALS:
    void SetCreated(const QString& setFilePath);
    void SetRemoved(const QString& setFilePath);
    void SetRenamed(const QString& oldSetFilePath, const QString& newSetFilePath);
    void AppendSubSetsFinished(const QString& setFilePath);
    void SetStoredNewData(const QString& setFilePath, int setIndex);
    void SetVisibilityChanged(const QString& setFilePath, bool visible);
    void SetDataOrSizeChanged(const QString& setFilePath);

private:
    struct SetKindEntry
    {
        CreateFunction create;
        CreateTypedFunction createTyped;
        OpenFunction open;
        OpenFunction genericOpen;
    };

    C_SetFactory();
    ~C_SetFactory() override;

    void PushToCache(const std::shared_ptr<I_Set>& set);
    void RemoveFromCacheInternal(const QString& path, bool close);
    void RemoveFromPersistantCache(const QString& path);
    // Copies of the registered functions, so that none runs under the registry lock.
    bool findKind(const QString& identifier, SetKindEntry& entry);
    bool findViewCallback(const QString& name, OpenFunction& callback);
    // Runs `create` with the kind and the set name of the path.
    using KindCreation = std::function<std::unique_ptr<I_Set>(const SetKindEntry& kind, const QString& name)>;
    std::shared_ptr<I_Set> CreateKind(const QString& path, const QString& identifier, bool cacheAndAnnounce,
                                      const KindCreation& create);
    // Completes a copy in its folder, given the names of the entries that will be carried into it
    // from the set it replaces; false fails the copy.
    using CopyCompletion = std::function<bool(const QString& folder, const QStringList& kept)>;
    // Copies the set into a new one beside the target that then takes the target's place. A set
    // there is replaced whole, or keeps the ".set" files and sub-folders of its folder but its
    // sub-sets; with announceReplaced its removal is announced as Remove announces it. The new set
    // is completed by `complete` before it takes the place. A folder that is no set is refused
    // (CopyInvalidTarget).
    CopyResult CopyOnto(const QString& from, const QString& to, bool recursive, bool replace, bool announceReplaced,
                        const CopyCompletion& complete = {});
    // Whether a set at the path may be replaced, as Remove would remove it; drops it from the caches.
    bool ReleaseForReplacing(const QString& path);

    std::map<QString, std::shared_ptr<I_Set>> m_cache;
    std::vector<std::shared_ptr<I_Set>> m_persistentCache;
    QRecursiveMutex m_openMutex;
    std::atomic<bool> m_cacheEnabled{false};
    CopyResult m_lastCopyResult = CopyOk;
    std::mutex m_registryMutex;
    std::map<QString, SetKindEntry> m_setKinds;
    std::map<QString, OpenFunction> m_viewCallbacks;
};

} // namespace SetApi
