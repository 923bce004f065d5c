#pragma once

#include <QLibrary>
#include <QString>

#include <cstdint>

namespace RTE {

// The platform's file extension of shared libraries and of plug-in libraries (".so").
QString dynamicLibraryExtension();
QString pluginExtension();
// The name without a final ".dll", ".lib" or ".so", in any case of letters.
QString removeLibraryExtension(const QString& name);

// One shared library, loaded at construction and unloaded by the destructor when this object
// loaded it.
class Library
{
public:
    Library(const QString& path, bool unused = false);
    virtual ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    using Function = std::int64_t (*)();
    // Null when the library is not loaded or has no such symbol.
    Function getProcAddress(const char* symbol);
    bool isLoaded() const { return m_ownsLoad; }
    // The library stays in the process when this object goes.
    void stayLoaded() { m_ownsLoad = false; }
    // When Qt refuses to unload, the destructor frees the library through the system once more.
    void setEnforceUnload(bool enforce) { m_enforceUnload = enforce; }
    QString getName() const { return m_name; }
    QString getError() const { return m_error; }

private:
    QString m_name;
    bool m_ownsLoad = false;
    QString m_error;
    QLibrary m_library;
    bool m_enforceUnload = false;
    // The system's own hold on the loaded library, given back after Qt's unload: Qt does not
    // count a library object made after another one loaded the library, and unloading such
    // an object would take the library from under the first.
    void* m_hold = nullptr;
};

namespace Private {

// The operating system's side of loading libraries; one implementation per platform.

// What the system answers for the library extension.
QString PlatformLibraryExtension();
// Forgets the system's last error before a load.
void ClearLastSystemError();
// The system's last error since then; empty when there is none.
QString LastSystemError();
// Whether the library at that path is in the process, loaded by anyone.
bool IsLibraryInProcess(const QString& path);
// Frees the library at that path once more than its loader did.
void FreeLibraryOnce(const QString& path);
// A hold of the system's own on the library at that path, which is loaded; null when there is none.
void* HoldLibrary(const QString& path);
// Gives a hold back.
void ReleaseLibrary(void* hold);

} // namespace Private

} // namespace RTE
