#pragma once

// What the benchmarks share: the test image and the timing rule.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bench {

// A 16-bit camera image, row by row: a smooth illumination gradient with a bright blob and
// sensor noise, 12 bits deep.
inline std::vector<std::uint16_t> CameraImage(int width, int height)
{
    std::mt19937 random(2026);
    std::normal_distribution<double> noise(0.0, 6.0);
    std::vector<std::uint16_t> values(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x - width * 0.6, dy = y - height * 0.4;
            const double value =
                400.0 + 0.8 * x + 0.5 * y + 2500.0 * std::exp(-(dx * dx + dy * dy) / 90000.0) + noise(random);
            values[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                static_cast<std::uint16_t>(std::clamp(value, 0.0, 4095.0));
        }
    return values;
}

// A file of random bytes.
inline void WriteRandomFile(const std::string& path, std::size_t size, std::mt19937& random)
{
    std::vector<char> bytes(size);
    std::generate(bytes.begin(), bytes.end(), [&] { return char(random()); });
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The peer of the file readers: the file's bytes read by fread into a new block.
inline void ReadWholeFile(const std::string& path, std::size_t size)
{
    FILE* stream = std::fopen(path.c_str(), "rb");
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
    if (!stream || std::fread(bytes.get(), 1, size, stream) != size)
        std::abort();
    std::fclose(stream);
}

// Marks a stretch of calls in a trace: bench/readme_figures.py runs a benchmark under strace and
// counts the system calls between the probes of ".../<name>-start" and ".../<name>-end", which
// name no file.
inline void MarkCalls(const std::string& name)
{
    std::ifstream("/nonexistent-brindle-calls/" + name);
}

// Runs both in every round, each going first in every other round, so that neither always
// meets the other's clean-up.
inline void Alternate(int rounds, const std::function<void()>& first, const std::function<void()>& second)
{
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            first();
            second();
        } else {
            second();
            first();
        }
    }
}

// Best time of repeated runs, in seconds.
inline double Seconds(const std::function<void()>& run, int repeats)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Best processor time of the calling thread over repeated runs, in seconds: for
// single-threaded routines on a machine that other work keeps busy, where waiting for a
// processor would swamp the wall-clock time.
inline double ThreadSeconds(const std::function<void()>& run, int repeats)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        timespec start{}, stop{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        run();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &stop);
        best = std::min(best, double(stop.tv_sec - start.tv_sec) + double(stop.tv_nsec - start.tv_nsec) * 1e-9);
    }
    return best;
}

// Best wall-clock and processor times of the process (all threads; steadier on a busy machine).
struct Times
{
    double wall = 1e30;
    double processor = 1e30;
};

inline double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Keeps the best wall-clock and processor times of the work.
inline void Measure(Times& best, const std::function<void()>& work)
{
    const double processor = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    best.processor = std::min(best.processor, ProcessSeconds() - processor);
}

// The best times of ours beside a peer's, and the ratios of ours to the peer's.
inline void PrintBeside(const char* label, int rounds, const char* peer, const Times& theirs, const char* name,
                        const Times& ours)
{
    std::printf("%s, best of %d           wall         processor\n", label, rounds);
    std::printf("  %-22s %8.3f s      %8.3f s\n", peer, theirs.wall, theirs.processor);
    std::printf("  %-22s %8.3f s      %8.3f s\n", name, ours.wall, ours.processor);
    std::printf("  %-22s %8.2f        %8.2f\n", "ratio", ours.wall / theirs.wall, ours.processor / theirs.processor);
}

// Times the peer's work and ours alternately over the rounds, each before its clean-up, and
// prints both; ours failing ends the program.
inline void CompareRounds(const char* label, int rounds, const char* peer, const std::function<void()>& theirs,
                          const char* name, const std::function<bool()>& ours, const std::function<void()>& cleanUp)
{
    Times theirTimes;
    Times ourTimes;
    const auto theirRound = [&] {
        Measure(theirTimes, theirs);
        cleanUp();
    };
    const auto ourRound = [&] {
        bool done = false;
        Measure(ourTimes, [&] { done = ours(); });
        cleanUp();
        if (!done) {
            std::fprintf(stderr, "%s failed\n", name);
            std::exit(1);
        }
    };
    Alternate(rounds, theirRound, ourRound);
    PrintBeside(label, rounds, peer, theirTimes, name, ourTimes);
}

// Resident or peak resident memory of the process in bytes, from the kernel's status
// (key "VmRSS:" or "VmHWM:").
inline std::size_t StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(std::strlen(key))) * 1024;
    return 0;
}

// Starts a new peak at the present resident memory.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Ends a line of a cost table at one, two and four times a base size: the time's ratio against the
// size below (near 2 for linear work, 4 for quadratic), then keeps the time for the next size.
inline void EndCostLine(double seconds, unsigned int factor, double& below)
{
    if (below > 0)
        std::printf("   x%.2f against %ux", seconds / below, factor / 2);
    std::printf("\n");
    std::fflush(stdout);
    below = seconds;
}

} // namespace bench
