#include "Cohort/C_SetFactory.h"

namespace SetApi {

C_SetFactory::C_SetFactory() = default;

C_SetFactory::~C_SetFactory() = default;

C_SetFactory& C_SetFactory::Instance()
{
    static C_SetFactory factory;
    return factory;
}

void C_SetFactory::NotifyOnCreate(const QString& path)
{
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

} // namespace SetApi
