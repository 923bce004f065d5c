#pragma once

// Turns what the reader of a stream set found broken into a conversation with the user and,
// when the user agrees, into a repair. The host application implements the dialog.

#include <QString>
#include <QStringList>
#include <QVersionNumber>

#include <memory>

namespace SetApi {

class I_Set;

class RepairCorruptStreamSetDialog
{
public:
    RepairCorruptStreamSetDialog() = default;
    RepairCorruptStreamSetDialog(const RepairCorruptStreamSetDialog&) = default;
    RepairCorruptStreamSetDialog& operator=(const RepairCorruptStreamSetDialog&) = default;
    virtual ~RepairCorruptStreamSetDialog() = default;

    // Every problem found; only those of the images when the set cannot be repaired.
    virtual void ShowProblems(const QStringList& messages) = 0;
    // After ShowProblems for a set that can be repaired: true repairs.
    virtual bool AskForRepair() = 0;
    virtual void ReportWriteError(const QString& setPath, const QString& fileName) = 0;
    // The minimum application version that the set's index names.
    virtual void ReportVersionConflict(const QString& setPath, const QVersionNumber& version) = 0;
    virtual void ReportNotRepairable(const QString& setPath) = 0;
    // The reader name under which the index describes the missing plug-in.
    virtual void ReportMissingReaderPlugin(const QString& setPath, const QString& readerName) = 0;
};

enum class RepairCorruptStreamSetState : int {
    NotCorrupt = 0,
    Resolved = 1,
    NotRepaired = 2,
    RepairFailed = 3,
    NewerVersionRequired = 4,
    MissingReaderPlugin = 5,
};

// NotCorrupt for any set that is no stream set; the dialog is then not called. The user is asked
// at most once per set object; a set that stays corrupt is NotRepaired.
RepairCorruptStreamSetState RepairCorruptStreamSet(std::shared_ptr<I_Set> set, RepairCorruptStreamSetDialog& dialog);

} // namespace SetApi
