#pragma once

#include "Keel/OperatingSystem/SystemEventCallbacks.h"

#include <QString>

#include <functional>
#include <mutex>
#include <string>

namespace RTE {

namespace Private {

// Primary languages of Windows language identifiers (the low byte).
constexpr int LanguageGerman = 7;
constexpr int LanguageEnglish = 9;
constexpr int LanguageFrench = 12;

// What the version detection finds; every flag false at first.
struct OperatingSystemFacts
{
    bool win98 = false;
    bool winNT = false;
    bool win2000 = false;
    bool winXP = false;
    bool win2003Server = false;
    bool win2008Server = false;
    bool winVista = false;
    bool windows7 = false;
    bool windows8 = false;
    bool windows8_1 = false;
    bool windows10 = false;
    bool windows11 = false;
    bool win64bit = false;
    bool unknown = false;
    bool is64bitExecutable = false;
    bool terminalServer = false;
    bool virtualMachine = false;
    bool languageEnglish = false;
    bool languageGerman = false;
    bool languageFrench = false;
    int languageId = 0;
};

} // namespace Private

// The process-wide operating-system service: version and language of the system, sleep
// prevention, shut-down and the text of the last system error. The detection runs once,
// on first use.
class OperatingSystem
{
public:
    static OperatingSystem& GetInstance();

    bool IsWin98() const { return Facts().win98; }
    bool IsWinNT() const { return Facts().winNT; }
    bool IsWin2000() const { return Facts().win2000; }
    bool IsWinXP() const { return Facts().winXP; }
    bool IsWin2003Server() const { return Facts().win2003Server; }
    bool IsWin2008Server() const { return Facts().win2008Server; }
    bool IsWinVista() const { return Facts().winVista; }
    bool IsWindows7() const { return Facts().windows7; }
    bool IsWindows8() const { return Facts().windows8; }
    bool IsWindows8_1() const { return Facts().windows8_1; }
    bool IsWindows10() const { return Windows11Facts().windows10; }
    bool IsWindows11() const { return Windows11Facts().windows11; }
    bool IsWin64bit() const { return Facts().win64bit; }
    bool IsUnknown() const { return Facts().unknown; }
    bool Is64bitExecutable() const { return Facts().is64bitExecutable; }
    bool IsTerminalServer() const { return Facts().terminalServer; }
    // The processor reports a hypervisor.
    bool IsVirtualMachine() const { return Facts().virtualMachine; }
    bool IsLanguageEnglish() const { return Facts().languageEnglish; }
    bool IsLanguageGerman() const { return Facts().languageGerman; }
    bool IsLanguageFrench() const { return Facts().languageFrench; }
    // The user-interface language as a Windows language identifier.
    int GetLanguageID() const { return Facts().languageId; }

    // The newest Windows version found, else "Linux", else "Unknown".
    QString GetOperatingSystemName() const;
    // This build runs on Linux only.
    bool IsLinux() const { return true; }

    bool IsSystemSleepTimerPrevented() const { return m_sleepPrevented; }
    // False, and the state unchanged, when the system refuses (always, where it has no such service).
    bool PreventSystemSleepTimer(bool prevent);
    // Shuts the machine down or restarts it; false when that is refused.
    bool Shutdown(bool restart);
    // The system's text for the calling thread's last error.
    std::string GetLastErrorText() const;
    // System events, for the host application. Installs the crash reports and the session-end
    // handlers once per process, then hooks the main thread's Qt event dispatcher; throws
    // VerificationFailed off the main thread and Exception when there is no dispatcher yet.
    void registerSystemEvents();
    // A second non-empty callback of one kind throws VerificationFailed; an empty one clears it.
    void registerForApplicationCrash(std::function<void(void*)> callback);
    void registerForShutdownSignal(std::function<void()> callback);
    void registerForResumeSignal(std::function<void()> callback);
    void registerForSuspendSignal(std::function<void()> callback);
    void callSignalApplicationCrash(void* crashInfo);
    void callSignalShutdown();
    void callSignalResume();
    void callSignalSuspend();

private:
    OperatingSystem() = default;
    ~OperatingSystem() = default;
    OperatingSystem(const OperatingSystem&) = delete;
    OperatingSystem& operator=(const OperatingSystem&) = delete;

    const Private::OperatingSystemFacts& Facts() const;
    const Private::OperatingSystemFacts& Windows11Facts() const;

    mutable std::once_flag m_detected;
    mutable std::once_flag m_windows11Decided;
    mutable Private::OperatingSystemFacts m_facts;
    bool m_sleepPrevented = false;
    Private::SystemEventCallbacks m_events;
};

namespace Private {

// The platform's part.
void detectWindowsVersion(OperatingSystemFacts& facts);
// Decides between Windows 10 and 11 where that applies.
void detectWindows11(OperatingSystemFacts& facts);
// The user-interface language as a Windows language identifier; 0 when unknown.
int userInterfaceLanguageId();
bool setSleepPrevention(bool prevent);
bool endSession(bool restart);
std::string lastErrorText(int error);

// A locale name such as "de_AT.UTF-8" as a Windows language identifier (primary language,
// default sublanguage); "C" and "POSIX" count as English, unknown languages give 0.
int languageIdFromLocaleName(const QString& name);

} // namespace Private

} // namespace RTE
