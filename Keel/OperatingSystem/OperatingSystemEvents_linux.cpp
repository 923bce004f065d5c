// Operating-system events on Linux: Qt's dispatcher delivers no power messages here, so suspend
// and resume never fire; SIGTERM and SIGHUP stand in for the end of the session.
#include "Keel/OperatingSystem/OperatingSystemEventFilter.h"
#include "Keel/OperatingSystem/SessionEvents.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace RTE {

bool OperatingSystemEventFilter::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    return false;
}

namespace Private::SessionEvents {

namespace {

constexpr int sessionSignals[] = {SIGTERM, SIGHUP};
constexpr unsigned char stopRequest = 0;

int wakePipe[2] = {-1, -1};
std::thread watcher;
void (*endCallback)() = nullptr;
struct sigaction previousActions[std::size(sessionSignals)];

void onSessionSignal(int signal)
{
    const int savedErrno = errno;
    const auto code = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &code, 1);
    errno = savedErrno;
}

void restore(int signal)
{
    for (std::size_t i = 0; i < std::size(sessionSignals); ++i)
        if (sessionSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
}

void watch()
{
    for (;;) {
        unsigned char code = stopRequest;
        const ssize_t size = ::read(wakePipe[0], &code, 1);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0 || code == stopRequest)
            return;
        endCallback();
        // The session still ends: the signal goes to whatever handled it before.
        restore(code);
        kill(getpid(), code);
    }
}

} // namespace

void install(void (*onEnd)())
{
    if (watcher.joinable() || pipe2(wakePipe, O_CLOEXEC) != 0)
        return;
    endCallback = onEnd;
    watcher = std::thread(&watch);
    struct sigaction action {};
    action.sa_handler = &onSessionSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(sessionSignals); ++i)
        sigaction(sessionSignals[i], &action, &previousActions[i]);
}

void remove() noexcept
{
    if (!watcher.joinable())
        return;
    for (int signal : sessionSignals)
        restore(signal);
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &stopRequest, 1);
    watcher.join();
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}

} // namespace Private::SessionEvents

} // namespace RTE
