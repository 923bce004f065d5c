/*
 * Routes process-wide system events to callbacks, at most one stored per event.
 * registerSystemEvents installs the hooks from the main thread; the crash and session hooks are
 * plain functions, so they reach the stored callbacks through the OperatingSystem singleton.
 * Callbacks are looked up when an event arrives, so they may be registered before or after the
 * hooks. The destructor of the callback store takes the hooks down again.
 */
#include "Keel/Exception.h"
#include "Keel/MemoryDumpManager.h"
#include "Keel/OperatingSystem/OperatingSystem.h"
#include "Keel/OperatingSystem/OperatingSystemEventFilter.h"
#include "Keel/OperatingSystem/SessionEvents.h"
#include "Keel/OperatingSystem/ThreadHandle.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <memory>

namespace RTE {

namespace {

bool processHandlersPending = true;
std::unique_ptr<OperatingSystemEventFilter> eventFilter;

long crashFilter(void* crashInfo)
{
    OperatingSystem::GetInstance().callSignalApplicationCrash(crashInfo);
    return 1;
}

// On Linux this runs on the watcher thread of SessionEvents, which passes the signal on to its
// previous handler only after the shutdown callback returns.
void onSessionEnd()
{
    OperatingSystem::GetInstance().callSignalShutdown();
}

template <class Callback>
void registerOnce(Callback& stored, Callback callback, const char* kind)
{
    // An empty callback passes this check and clears the slot: registering A then B throws, but A,
    // an empty one, then B leaves B stored.
    if (callback && stored)
        RTE_THROW(VerificationFailed, QStringLiteral("Don't register for %1 twice.").arg(QLatin1String(kind)));
    stored = std::move(callback);
}

template <class Callback, class... Arguments>
void call(const Callback& callback, Arguments... arguments)
{
    if (callback)
        callback(arguments...);
}

} // namespace

void OperatingSystem::registerSystemEvents()
{
    RTE_VERIFY(ThreadHandle::IsMainThread(), QStringLiteral("Must be called from main thread."));
    if (processHandlersPending) {
        Private::SetUnhandledCrashFilter(&crashFilter);
        MemoryDumpManager::getInstance().registerHandlers();
        Private::SessionEvents::install(&onSessionEnd);
        // Cleared before the dispatcher check, so a call that throws there can be repeated later
        // and then adds only the event filter.
        processHandlersPending = false;
    }
    if (eventFilter)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        RTE_THROW(Exception, QStringLiteral("Qt event loop not running."));
    // The dispatcher keeps only a raw pointer, so the filter must stay owned here until it is
    // removed.
    eventFilter = std::make_unique<OperatingSystemEventFilter>();
    dispatcher->installNativeEventFilter(eventFilter.get());
}

void OperatingSystem::registerForApplicationCrash(std::function<void(void*)> callback)
{
    registerOnce(m_events.applicationCrash, std::move(callback), "SignalApplicationCrash");
}

void OperatingSystem::registerForShutdownSignal(std::function<void()> callback)
{
    registerOnce(m_events.shutdown, std::move(callback), "SignalShutdown");
}

void OperatingSystem::registerForResumeSignal(std::function<void()> callback)
{
    registerOnce(m_events.resume, std::move(callback), "SignalResume");
}

void OperatingSystem::registerForSuspendSignal(std::function<void()> callback)
{
    registerOnce(m_events.suspend, std::move(callback), "SignalSuspend");
}

void OperatingSystem::callSignalApplicationCrash(void* crashInfo)
{
    call(m_events.applicationCrash, crashInfo);
}

void OperatingSystem::callSignalShutdown()
{
    call(m_events.shutdown);
}

void OperatingSystem::callSignalResume()
{
    call(m_events.resume);
}

void OperatingSystem::callSignalSuspend()
{
    call(m_events.suspend);
}

Private::SystemEventCallbacks::~SystemEventCallbacks()
{
    if (eventFilter) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(eventFilter.get());
        eventFilter.reset();
    }
    // On Linux this joins the watcher thread, so no shutdown callback is still running when the
    // members are destroyed.
    SessionEvents::remove();
    // The crash filter calls into this object; one installed by someone else stays.
    const CrashFilter current = SetUnhandledCrashFilter(nullptr);
    if (current != &crashFilter)
        SetUnhandledCrashFilter(current);
}

} // namespace RTE
