#pragma once

#include "Keel/Settings.h"

#include <QObject>
#include <QString>

namespace RTE {

// The model of an editor for the name of a new storage folder: a prefix (the application's
// default or the user's own) with the date and time of creation appended on request, made
// unique inside a destination folder.
class NameWithWildcardEditModel : public QObject, public Storage::I_SerializableSettings
{
    Q_OBJECT

public:
    NameWithWildcardEditModel(const QString& defaultPrefix, const QString& destinationPath);
    ~NameWithWildcardEditModel() override;

    // "<destination>/<prefix>[_yyyy-MM-dd][_hh-mm-ss]", made unique; no folder is created.
    // The user's own prefix is repaired as one file name, so the name stays in the destination.
    QString CreateStorageName() const;

    QString GetCurrentStorageNamePrefix() const;
    QString GetCustomStorageNamePrefix() const { return m_customPrefix; }
    QString GetDefaultStorageNamePrefix() const { return m_defaultPrefix; }
    bool GetIsCustomStorageNameUsed() const { return m_useCustomName; }
    bool UseDateSuffix() const { return m_useDateSuffix; }
    bool UseTimeSuffix() const { return m_useTimeSuffix; }

    // Trimmed; an empty text turns the custom prefix off. Each setter but the destination's
    // announces the change, also when nothing changed.
    void SetCustomStorageNamePrefix(const QString& prefix);
    void SetDefaultStorageNamePrefix(const QString& prefix);
    void SetUseDateSuffix(bool use);
    void SetUseTimeSuffix(bool use);
    void SetDestinationPath(const QString& path);

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    // Missing keys give the default prefix, no custom name, the date and no time; no signal.
    void DeserializeFrom(const Storage::Settings& node) override;

signals:
    void StorageNameChanged();

private:
    QString m_destinationPath;
    QString m_defaultPrefix;
    QString m_customPrefix;
    bool m_useCustomName = false;
    bool m_useDateSuffix = true;
    bool m_useTimeSuffix = false;
};

} // namespace RTE
