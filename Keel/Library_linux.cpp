// Loading shared libraries on Linux: errno stands for the system's last error, and the
// loader is asked through dlopen without loading anything.
#include "Keel/Library.h"

#include "Keel/OperatingSystem/OperatingSystem.h"

#include <QFile>

#include <cerrno>
#include <dlfcn.h>

namespace RTE::Private {

QString PlatformLibraryExtension()
{
    return QStringLiteral(".so");
}

void ClearLastSystemError()
{
    errno = 0;
}

QString LastSystemError()
{
    if (errno == 0)
        return QString();
    return QString::fromLatin1(OperatingSystem::GetInstance().GetLastErrorText());
}

bool IsLibraryInProcess(const QString& path)
{
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

void FreeLibraryOnce(const QString& path)
{
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return;
    // Once for the look-up, once more for the free.
    ::dlclose(handle);
    ::dlclose(handle);
}

void* HoldLibrary(const QString& path)
{
    return ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
}

void ReleaseLibrary(void* hold)
{
    if (hold)
        ::dlclose(hold);
}

} // namespace RTE::Private
