#pragma once

#include <QObject>
#include <QString>

namespace SetApi {

// The one process-wide object through which sets are opened, created and changed, and through
// which every change to a set is announced to observers.
class C_SetFactory : public QObject
{
    Q_OBJECT

public:
    // Created on the first call, from any thread; destroyed at process exit.
    static C_SetFactory& Instance();

    C_SetFactory(const C_SetFactory&) = delete;
    C_SetFactory& operator=(const C_SetFactory&) = delete;

    void NotifyOnCreate(const QString& path);
    void NotifyOnRemove(const QString& path);
    void NotifyOnRename(const QString& oldPath, const QString& newPath);
    void NotifyOnStoredNewData(const QString& path, int index);

Q_SIGNALS:
    void SetCreated(const QString& setFilePath);
    void SetRemoved(const QString& setFilePath);
    void SetRenamed(const QString& oldSetFilePath, const QString& newSetFilePath);
    void AppendSubSetsFinished(const QString& setFilePath);
    void SetStoredNewData(const QString& setFilePath, int setIndex);
    void SetVisibilityChanged(const QString& setFilePath, bool visible);
    void SetDataOrSizeChanged(const QString& setFilePath);

private:
    C_SetFactory();
    ~C_SetFactory() override;
};

} // namespace SetApi
