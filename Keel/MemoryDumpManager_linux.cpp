// Crash reports on Linux: text files written from the signal handler with plain system calls
// only (no allocation, no locks), on an alternate stack so that a stack overflow is reported too.
#include "Keel/CrashReport.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <iterator>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace RTE {

namespace {

using DumpLevel = MemoryDumpManager::DumpLevel;

// The position in this list is also the index into previousActions, so both are walked in the same
// order.
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t signalCount = std::size(fatalSignals);
// Has to hold all frames of the handler, among them the 4096-byte map chunk, the path buffer and
// the Line buffers.
constexpr std::size_t alternateStackSize = 256 * 1024;
constexpr int maximumFrames = 64;

// Goes from 0 to 1 once and is not set back, not even by removeHandlers, so one automatic report
// is written per process. Atomic, because several threads may crash together.
std::atomic<int> dumpWritten{0};
std::atomic<Private::CrashFilter> unhandledFilter{nullptr};
Private::CrashFilter previousFilter = nullptr;

// installHandlers fills the state from here to utcOffsetSeconds in normal context; the handler
// then only reads it and needs neither settings nor allocation.
bool installed = false;
struct sigaction previousActions[signalCount];
char automaticFolder[4096];
DumpLevel automaticLevel = DumpLevel::Minimal;
long utcOffsetSeconds = 0;

// A small text builder over a fixed buffer, safe inside a signal handler.
class Line
{
public:
    // Text beyond the 512 bytes is dropped silently, and no terminating zero is stored;
    // terminated() adds one.
    Line& text(const char* value)
    {
        while (*value && m_size < sizeof m_buffer)
            m_buffer[m_size++] = *value++;
        return *this;
    }

    Line& number(unsigned long long value, unsigned base = 10, int minimumDigits = 1)
    {
        char digits[32];
        int count = 0;
        // Digits come out lowest first and are copied in reverse below. The loop runs at least
        // once, so 0 prints as "0", and minimumDigits pads with zeros: 7 with two digits gives
        // "07". A 64-bit value needs at most 20 digits in base 10 and 16 in base 16, well within
        // the array.
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 || count < minimumDigits);
        while (count > 0 && m_size < sizeof m_buffer)
            m_buffer[m_size++] = digits[--count];
        return *this;
    }

    Line& signedNumber(long long value)
    {
        if (value < 0) {
            text("-");
            // Negating the smallest long long directly would overflow, so one is added before and
            // after the sign change: -5 becomes -4, then 4, then 5.
            return number(static_cast<unsigned long long>(-(value + 1)) + 1);
        }
        return number(static_cast<unsigned long long>(value));
    }

    void writeTo(int fd)
    {
        const char* at = m_buffer;
        std::size_t left = m_size;
        // write may take only part of the bytes, so the rest is offered again; an error drops what
        // is left. The line is empty afterwards either way and can be reused.
        while (left > 0) {
            const ssize_t written = ::write(fd, at, left);
            if (written <= 0)
                break;
            at += written;
            left -= std::size_t(written);
        }
        m_size = 0;
    }

    const char* terminated()
    {
        // In a full buffer the zero replaces the last character.
        m_buffer[m_size < sizeof m_buffer ? m_size : sizeof m_buffer - 1] = '\0';
        return m_buffer;
    }

private:
    char m_buffer[512];
    std::size_t m_size = 0;
};

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

const char* levelName(DumpLevel level)
{
    switch (level) {
    case DumpLevel::Medium:
        return "Medium";
    case DumpLevel::Full:
        return "Full";
    default:
        return "Minimal";
    }
}

void copyMemoryMap(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char chunk[4096];
    // The size of a /proc file is not known beforehand, so it is copied in chunks until read
    // returns 0 or an error.
    for (ssize_t size; (size = ::read(maps, chunk, sizeof chunk)) > 0;) {
        for (ssize_t at = 0; at < size;) {
            const ssize_t written = ::write(fd, chunk + at, std::size_t(size - at));
            if (written <= 0)
                break;
            at += written;
        }
    }
    ::close(maps);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
Private::CrashReport::LocalTime civilTime(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds towards zero, so times before 1970 need a correction: -1 second becomes day
    // -1 with 86399 seconds left, which is 23:59:59 of 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Counts from 1 March of year 0 instead, so that a leap day is the last day of its shifted
    // year. Day 0 of 1970 becomes 719468: era 4, day 135080 of it, year 369, day 306 of that year,
    // shifted month 10, which gives 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February close the shifted year and so belong to the next civil year.
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day, int(rest / 3600), int(rest / 60 % 60), int(rest % 60)};
}

void writeAutomaticReport(const siginfo_t* info)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Room for the longest folder, 4095 characters, plus the 29 of the file name and the zero.
    char path[sizeof automaticFolder + 64];
    if (Private::CrashReport::composePath(path, sizeof path, automaticFolder,
                                          civilTime(now.tv_sec + utcOffsetSeconds)))
        Private::CrashReport::write(path, info, automaticLevel);
    if (automaticLevel == DumpLevel::Full) {
        rlimit limit{};
        if (getrlimit(RLIMIT_CORE, &limit) == 0) {
            // A process may raise its soft limit up to the hard one without privileges. With a
            // hard limit of 0 this changes nothing.
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_CORE, &limit);
        }
    }
}

std::size_t indexOf(int signal)
{
    for (std::size_t i = 0; i < signalCount; ++i)
        if (fatalSignals[i] == signal)
            return i;
    return signalCount;
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    int expected = 0;
    // The report comes before the filter and the earlier handler, since either of those may not
    // return. A crash that finds the flag already set skips the report but is still passed on.
    if (dumpWritten.compare_exchange_strong(expected, 1))
        writeAutomaticReport(info);
    if (const Private::CrashFilter filter = unhandledFilter.load())
        filter(info);

    const std::size_t index = indexOf(signal);
    if (index == signalCount)
        return;
    const struct sigaction& previous = previousActions[index];
    // The flag tells which of the two handler members, which may share storage, was set.
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction)
            previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN)
        return;
    if (previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
        return;
    }
    // Ends the process as the signal would have: at once for a raised signal, on return for a fault.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// Passes a crash on to the filter that was in place before the handlers.
long topLevelFilter(void* crashInfo)
{
    // Reached through onFatalSignal, this finds the flag already set and writes no second report;
    // it writes one itself only when it is called first.
    int expected = 0;
    if (dumpWritten.compare_exchange_strong(expected, 1))
        writeAutomaticReport(static_cast<const siginfo_t*>(crashInfo));
    return previousFilter ? previousFilter(crashInfo) : 1;
}

} // namespace

namespace Private {

CrashFilter SetUnhandledCrashFilter(CrashFilter filter)
{
    // A null filter is allowed and means that onFatalSignal calls none.
    return unhandledFilter.exchange(filter);
}

namespace CrashReport {

// Joins folder, which must end with "/", and a name such as "2024-03-05_14-07-09_crash.dmp". It
// allocates nothing, so the signal handler and the requested reports share it.
bool composePath(char* out, std::size_t capacity, const char* folder, const LocalTime& time) noexcept
{
    Line name;
    name.number(unsigned(time.year), 10, 4).text("-").number(unsigned(time.month), 10, 2).text("-");
    name.number(unsigned(time.day), 10, 2).text("_").number(unsigned(time.hour), 10, 2).text("-");
    name.number(unsigned(time.minute), 10, 2).text("-").number(unsigned(time.second), 10, 2).text("_crash.dmp");
    const char* file = name.terminated();
    const std::size_t folderLength = std::strlen(folder);
    const std::size_t fileLength = std::strlen(file);
    if (capacity == 0)
        return false;
    // The name has 29 characters, so a folder of 7 needs 37 bytes with the zero. A path that does
    // not fit becomes empty instead of being cut, which would name another file.
    if (folderLength + fileLength + 1 > capacity) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, folder, folderLength);
    std::memcpy(out + folderLength, file, fileLength + 1);
    return true;
}

void write(const char* path, const void* crashInfo, MemoryDumpManager::DumpLevel level) noexcept
{
    // Names are exact to the second, so a later report of the same second replaces the earlier
    // one. The folder is not created here; without it no report is written.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    Line line;
    line.text("Crash report\nprocess: ").signedNumber(getpid()).text("\nthread: ").signedNumber(gettid());
    // Each part is written out before the next is gathered, which keeps it within the Line buffer
    // and leaves it in the file if a later step crashes.
    line.text("\n").writeTo(fd);
    if (const auto* info = static_cast<const siginfo_t*>(crashInfo)) {
        line.text("signal: ").signedNumber(info->si_signo).text(" (").text(signalName(info->si_signo)).text(")\n");
        line.text("code: ").signedNumber(info->si_code).text("\naddress: 0x");
        line.number(reinterpret_cast<std::uintptr_t>(info->si_addr), 16).text("\n").writeTo(fd);
    } else {
        line.text("signal: none (requested report)\n").writeTo(fd);
    }
    line.text("level: ").text(levelName(level)).text("\nbacktrace:\n").writeTo(fd);
    void* frames[maximumFrames];
    const int frameCount = backtrace(frames, maximumFrames);
    // Writes straight to the descriptor, unlike backtrace_symbols, which allocates its result.
    backtrace_symbols_fd(frames, frameCount, fd);
    if (level != DumpLevel::Minimal) {
        line.text("memory map:\n").writeTo(fd);
        copyMemoryMap(fd);
    }
    if (level == DumpLevel::Full)
        line.text("core: left to the system, with its core size limit raised\n").writeTo(fd);
    ::close(fd);
}

void installHandlers(const QByteArray& logFolder, MemoryDumpManager::DumpLevel level)
{
    // A second installation would record onFatalSignal as its own predecessor, and a crash would
    // then be forwarded to itself without end. The first folder and level stay in force until
    // removeHandlers.
    if (installed)
        return;
    // Folder, level and offset must be ready before the first sigaction below, since a signal can
    // arrive right after it. The zero fill and the limit of one byte less keep the folder
    // terminated.
    std::memset(automaticFolder, 0, sizeof automaticFolder);
    std::memcpy(automaticFolder, logFolder.constData(),
                std::min<std::size_t>(std::size_t(logFolder.size()), sizeof automaticFolder - 1));
    automaticLevel = level;
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // Taken now because localtime_r is not meant for signal handlers. The handler adds it to UTC
    // seconds, 7200 at UTC+2 for example, and the offset stays as it was at installation.
    utcOffsetSeconds = local.tm_gmtoff;
    // The first backtrace loads the unwinder; later ones in the handler allocate nothing.
    void* warmUp[1];
    backtrace(warmUp, 1);

    // Kept for the life of the process: a thread may still run on it after the library is gone.
    void* stack = mmap(nullptr, alternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Without the mapping the handlers are still installed and run on the ordinary stack.
    // sigaltstack applies to the calling thread only.
    if (stack != MAP_FAILED) {
        stack_t alternate{};
        alternate.ss_sp = stack;
        alternate.ss_size = alternateStackSize;
        sigaltstack(&alternate, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = &onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < signalCount; ++i)
        sigaction(fatalSignals[i], &action, &previousActions[i]);
    // Kept so that topLevelFilter can pass a crash on and removeHandlers can put the filter back.
    previousFilter = SetUnhandledCrashFilter(&topLevelFilter);
    installed = true;
}

void removeHandlers() noexcept
{
    if (!installed)
        return;
    // Puts back the actions saved at installation, replacing whatever was set for these signals
    // since.
    for (std::size_t i = 0; i < signalCount; ++i)
        sigaction(fatalSignals[i], &previousActions[i], nullptr);
    SetUnhandledCrashFilter(previousFilter);
    installed = false;
}

} // namespace CrashReport

} // namespace Private

} // namespace RTE
