#pragma once

// A folder into which whole sets (the set folder and its ".set" file) are moved instead of
// being deleted, from which they can be moved back, and which can be emptied.

#include <QDir>
#include <QString>
#include <QStringList>

#include <future>

namespace RTE {
class I_ActivityControl;
class I_ActivityFeedback;
} // namespace RTE

namespace SetApi {

class SetTrashCan
{
public:
    // Both folders are read as set paths are (C_SetUtilities::PrepareSetName).
    explicit SetTrashCan(const QString& trashFolder, const QString& restoreFolder = QString(),
                         bool removeOnDestruction = false, bool emptyAsynchronously = false);
    SetTrashCan(const SetTrashCan&) = delete;
    SetTrashCan& operator=(const SetTrashCan&) = delete;
    // Waits for a running emptying; with removeOnDestruction the trash folder goes as well.
    ~SetTrashCan();

    bool isValid() const { return m_valid; }
    QString getRootFolder() const { return m_trashFolder.absolutePath(); }
    // The sets that failed in the last list call of put or restore.
    QStringList getErrors() const { return m_errors; }
    QStringList getSetsInTrashCan() const;

    // Refuses a path at which nothing is, and a set on another volume than the trash folder (or
    // outside its network share).
    bool put(const QString& path);
    bool put(const QString& path, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback);
    bool put(const QStringList& paths);
    bool put(const QStringList& paths, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback);
    // Moves trashed sets back into the restore folder, to the place their side file names.
    bool restore(const QStringList& paths);
    bool restore(const QStringList& paths, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback);
    // Removes every entry of the trash folder but hidden ones.
    void empty();

    // The former path, relative to the restore folder, of a trashed set; empty when it has none.
    static QString getOriginalSetName(QString path);
    static void removeOriginalSetName(QString path);

private:
    bool moveToTrash(const QString& path, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback);
    bool restoreFromTrash(const QString& path, const RTE::I_ActivityControl& control,
                          RTE::I_ActivityFeedback& feedback);
    bool onSameVolume(const QString& path) const;
    template <class Single>
    bool forEach(const QStringList& paths, RTE::I_ActivityFeedback& feedback, Single single);

    QDir m_trashFolder;
    QString m_restoreFolder;
    bool m_valid = false;
    bool m_removeOnDestruction = false;
    bool m_emptyAsynchronously = false;
    std::future<void> m_emptyingTask;
    QStringList m_errors;
    bool m_onNetworkShare = false;
};

} // namespace SetApi
