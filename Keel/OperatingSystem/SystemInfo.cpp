#include "Keel/OperatingSystem/SystemInfo.h"

#include <QtGlobal>

namespace RTE {

C_SystemInfo& C_SystemInfo::GetInstance()
{
    static C_SystemInfo instance;
    return instance;
}

QString C_SystemInfo::getUserName() const
{
    QString name = Private::loggedOnUserName();
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = QStringLiteral("unknown");
    return name;
}

QString C_SystemInfo::GetHostName() const
{
    const QString name = qEnvironmentVariable("COMPUTERNAME");
    return name.isEmpty() ? Private::machineHostName() : name;
}

} // namespace RTE
