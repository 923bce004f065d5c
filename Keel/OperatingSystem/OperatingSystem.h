#pragma once

#include "Keel/OperatingSystem/SystemEventCallbacks.h"

#include <functional>

namespace RTE {

// The process-wide operating-system service.
class OperatingSystem
{
public:
    static OperatingSystem& GetInstance();

    // This build runs on Linux only.
    bool IsLinux() const { return true; }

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

    Private::SystemEventCallbacks m_events;
};

} // namespace RTE
