#pragma once

#include <QString>

namespace RTE {

// The process-wide system-information service.
class C_SystemInfo
{
public:
    static C_SystemInfo& GetInstance();

    // The logged-on user, else "USERNAME", else "unknown".
    QString getUserName() const;
    // "COMPUTERNAME", else the machine's host name.
    QString GetHostName() const;

private:
    C_SystemInfo() = default;
    ~C_SystemInfo() = default;
    C_SystemInfo(const C_SystemInfo&) = delete;
    C_SystemInfo& operator=(const C_SystemInfo&) = delete;
};

namespace Private {
// What the operating system itself says; empty when it cannot tell.
QString loggedOnUserName();
QString loggedOnUserHome();
QString machineHostName();
} // namespace Private

} // namespace RTE
