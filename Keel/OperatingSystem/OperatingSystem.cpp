/*
 * Answers questions about the system from one shared set of facts, filled on first use in two
 * steps: Facts() runs the general detection, and Windows11Facts() builds on it to settle Windows
 * 10 against 11. Each step has its own once flag, so callers that arrive during a step wait for
 * its result. Sleep prevention, shut-down and error text go straight to the platform functions in
 * Private.
 */
#include "Keel/OperatingSystem/OperatingSystem.h"

#include "Keel/InstructionSet.h"
#include "Keel/OperatingSystem/SystemInfo.h"

#include <cerrno>
#include <utility>

namespace RTE {

OperatingSystem& OperatingSystem::GetInstance()
{
    static OperatingSystem instance;
    return instance;
}

const Private::OperatingSystemFacts& OperatingSystem::Facts() const
{
    std::call_once(m_detected, [this] {
        Private::detectWindowsVersion(m_facts);
        m_facts.is64bitExecutable = sizeof(void*) == 8;
        m_facts.terminalServer = Private::remoteSession();
        m_facts.virtualMachine = Common::Private::HypervisorPresent();
        m_facts.languageId = Private::userInterfaceLanguageId();
        // The mask leaves the sublanguage out: 0x0407 and 0x0C07 both give 7, German.
        const int primary = m_facts.languageId & 0xFF;
        m_facts.languageGerman = primary == Private::LanguageGerman;
        m_facts.languageEnglish = primary == Private::LanguageEnglish;
        m_facts.languageFrench = primary == Private::LanguageFrench;
    });
    return m_facts;
}

const Private::OperatingSystemFacts& OperatingSystem::Windows11Facts() const
{
    // Must come first, since detectWindows11() works on the m_facts that the general detection
    // fills.
    Facts();
    std::call_once(m_windows11Decided, [this] { Private::detectWindows11(m_facts); });
    return m_facts;
}

QString OperatingSystem::GetOperatingSystemName() const
{
    const Private::OperatingSystemFacts& facts = Windows11Facts();
    // The first flag set decides the name, so newer versions stand before older ones, and "Linux"
    // comes after every Windows version.
    const std::pair<bool, const char*> names[] = {
        {facts.windows11, "Windows 11"},          {facts.windows10, "Windows 10"},
        {facts.windows8_1, "Windows 8.1"},        {facts.windows8, "Windows 8"},
        {facts.windows7, "Windows 7"},            {facts.win2008Server, "Windows 2008 Server"},
        {facts.winVista, "Windows Vista"},        {facts.win2003Server, "Windows 2003 Server"},
        {facts.winXP, "Windows XP"},              {facts.win2000, "Windows 2000"},
        {facts.winNT, "Windows NT"},              {IsLinux(), "Linux"}};
    for (const auto& [set, name] : names)
    {
        if (set)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("Unknown");
}

bool OperatingSystem::PreventSystemSleepTimer(bool prevent)
{
    if (!Private::setSleepPrevention(prevent))
        return false;
    m_sleepPrevented = prevent;
    return true;
}

bool OperatingSystem::Shutdown(bool restart)
{
    return Private::endSession(restart);
}

std::string OperatingSystem::GetLastErrorText() const
{
    // A later library call may change errno, so callers must ask right after the failure.
    return Private::lastErrorText(errno);
}

} // namespace RTE
