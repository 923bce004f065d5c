#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

// Sanitizers reserve far more address space than a limit would allow.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRINDLE_CHILD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRINDLE_CHILD_SANITIZED 1
#endif
#endif

// How much more memory and time a step may take under a sanitizer: the quarantine of freed
// blocks (256 MiB), the shadow memory and the redzones of many small blocks come on top, and
// every access is checked.
#ifdef BRINDLE_CHILD_SANITIZED
constexpr long SanitizerFactor = 5;
#else
constexpr long SanitizerFactor = 1;
#endif

// The resident memory a step may hold at its peak.
constexpr long ResidentLimitMegabytes = 256 * SanitizerFactor;

// What a step run in a child process answered, the child's peak resident memory, its peak
// address space (which also counts memory reserved and never touched) and how far its resident
// memory grew during the step above what it shared with the parent at the fork.
struct ChildOutcome
{
    std::string answer;
    long peakMegabytes;
    long peakVirtualMegabytes;
    long growthMegabytes;
};

// A field of this process's "/proc/self/status" given in kB ("VmPeak", "VmRSS", "VmHWM"), in
// MiB; -1 when unknown.
inline long StatusMegabytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ':', 0) == 0)
            return std::stol(line.substr(field.size() + 1)) / 1024;
    return -1;
}

// The peak address space of this process ("VmPeak"), in MiB; -1 when unknown.
inline long PeakVirtualMegabytes()
{
    return StatusMegabytes("VmPeak");
}

// Runs the step in a forked child and hands back what it answered and how much memory the child
// held at its peak; "<child failed>" when the child did not finish. Outside sanitizer builds the
// child's address space is limited to 2 GiB, so a runaway step fails there instead of taking
// the machine's memory.
inline ChildOutcome RunInChild(const std::function<std::string()>& step)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {"<no pipe>", 0, 0, 0};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
#ifndef BRINDLE_CHILD_SANITIZED
        const rlimit limit{rlim_t(2) << 30, rlim_t(2) << 30};
        setrlimit(RLIMIT_AS, &limit);
#endif
        // A forked child's resident peak starts at what it shares with the parent.
        const long shared = StatusMegabytes("VmRSS");
        const std::string answer = step();
        const long peaks[2] = {PeakVirtualMegabytes(), StatusMegabytes("VmHWM") - shared};
        const bool written = write(channel[1], peaks, sizeof peaks) == ssize_t(sizeof peaks)
                          && write(channel[1], answer.data(), answer.size()) == ssize_t(answer.size());
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    std::string received;
    char chunk[256];
    for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) > 0;)
        received.append(chunk, std::size_t(n));
    close(channel[0]);
    int status = 0;
    rusage usage{};
    long peaks[2] = {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0
        || received.size() < sizeof peaks)
        return {"<child failed>", 0, 0, 0};
    std::memcpy(peaks, received.data(), sizeof peaks);
    return {received.substr(sizeof peaks), usage.ru_maxrss / 1024, peaks[0], peaks[1]};
}
