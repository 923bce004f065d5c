#include "Keel/OperatingSystem/SystemInfo.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace RTE::Private {

namespace {

// The password-database entry of the effective user, handed to f; empty when there is none.
template <class F>
QString fromPasswordEntry(F f)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QString();
    const char* text = f(*found);
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

QString loggedOnUserName()
{
    return fromPasswordEntry([](const passwd& entry) { return entry.pw_name; });
}

QString loggedOnUserHome()
{
    return fromPasswordEntry([](const passwd& entry) { return entry.pw_dir; });
}

QString machineHostName()
{
    return QSysInfo::machineHostName();
}

} // namespace RTE::Private
