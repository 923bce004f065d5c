/*
 * Loads one shared library through Qt, keeps a second hold on it from the system, and undoes both
 * in the destructor. A failed load does not throw: it leaves m_ownsLoad false and the reason in
 * m_error, and getProcAddress then answers null.
 */
#include "Keel/Library.h"

namespace RTE {

QString dynamicLibraryExtension()
{
    return Private::PlatformLibraryExtension();
}

QString pluginExtension()
{
    return Private::PlatformLibraryExtension();
}

QString removeLibraryExtension(const QString& name)
{
    // Only one ending goes: "a.so.dll" becomes "a.so".
    const QString tail4 = name.right(4).toLower();
    if (name.size() >= 4 && (tail4 == QLatin1String(".dll") || tail4 == QLatin1String(".lib")))
        return name.chopped(4);
    if (name.size() >= 3 && name.right(3).toLower() == QLatin1String(".so"))
        return name.chopped(3);
    return name;
}

Library::Library(const QString& path, bool) : m_name(path)
{
    // Cleared first, so that an error left by an earlier call is not taken for one of this load.
    Private::ClearLastSystemError();
    m_library.setFileName(path);
    const bool loaded = m_library.load();
    const QString systemError = Private::LastSystemError();
    if (!systemError.isEmpty())
        m_error = systemError;
    if (loaded) {
        m_ownsLoad = true;
        m_hold = Private::HoldLibrary(m_library.fileName());
        return;
    }
    m_error = m_library.errorString();
    if (m_error.contains(QLatin1String("Unknown error 0x000000c1")))
        m_error = QStringLiteral("Library is not a valid 64 bit Windows application.");
}

Library::~Library()
{
    // After stayLoaded the hold stays too.
    if (!m_ownsLoad)
        return;
    // The hold goes back whether or not Qt refuses; the extra free comes only after a refusal and
    // only when enforced.
    const bool refused = m_library.isLoaded() && !m_library.unload();
    Private::ReleaseLibrary(m_hold);
    if (refused && m_enforceUnload)
        Private::FreeLibraryOnce(m_library.fileName());
}

Library::Function Library::getProcAddress(const char* symbol)
{
    if (!m_ownsLoad)
        return nullptr;
    return reinterpret_cast<Function>(m_library.resolve(symbol));
}

} // namespace RTE
