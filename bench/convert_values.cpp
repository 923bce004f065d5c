// Converts 4096 x 4096 floats to unsigned short by the pixel value rule, and copies them float
// to float through the same routine, beside a plain saturating loop and memcpy. Run by hand.
#include "BenchSupport.h"

#include "Tessera/ConvertValues.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t Count = std::size_t(4096) * 4096;

// Camera-like values with a share below 0 and above 65535, so that both bounds are met.
std::vector<float> Values()
{
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> value(-1000.0f, 70000.0f);
    std::vector<float> values(Count);
    for (float& v : values)
        v = value(random);
    return values;
}

template <class T>
std::uint64_t Checksum(const std::vector<T>& values)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < values.size(); i += 4097)
        sum += std::uint64_t(values[i]);
    return sum;
}

void Report(const char* what, double seconds, const char* peer, double peerSeconds)
{
    const double ratio = seconds / peerSeconds;
    std::printf("%-34s %8.2f ms   %-22s %8.2f ms   ratio %.2f %s\n", what, seconds * 1e3, peer, peerSeconds * 1e3,
                ratio, ratio <= 1.2 ? "(within 1.2x)" : "(SLOWER than 1.2x)");
}

} // namespace

int main()
{
    const std::vector<float> source = Values();
    std::vector<unsigned short> words(Count);
    std::vector<unsigned short> plainWords(Count);
    std::vector<float> floats(Count);
    std::vector<float> copied(Count);

    const auto convert = [&] {
        DataObjects::Private::convertValues(source.data(), words.data(), std::uint64_t(Count));
    };
    const auto plain = [&] {
        for (std::size_t i = 0; i < Count; ++i)
            plainWords[i] = static_cast<unsigned short>(std::clamp(source[i], 0.0f, 65535.0f));
    };
    const auto same = [&] {
        DataObjects::Private::convertValues(source.data(), floats.data(), std::uint64_t(Count));
    };
    const auto copy = [&] { std::memcpy(copied.data(), source.data(), Count * sizeof(float)); };

    // Rounds alternate between each routine and its peer, so that a busy machine slows both alike.
    double convertTime = 1e30, plainTime = 1e30, sameTime = 1e30, copyTime = 1e30;
    for (int round = 0; round < 6; ++round) {
        convertTime = std::min(convertTime, bench::ThreadSeconds(convert, 5));
        plainTime = std::min(plainTime, bench::ThreadSeconds(plain, 5));
        sameTime = std::min(sameTime, bench::ThreadSeconds(same, 5));
        copyTime = std::min(copyTime, bench::ThreadSeconds(copy, 5));
    }

    std::printf("4096 x 4096 values, best thread processor time of repeated runs\n");
    Report("convertValues float -> ushort", convertTime, "plain clamping loop", plainTime);
    Report("convertValues float -> float", sameTime, "memcpy", copyTime);
    if (words != plainWords || floats != copied)
        std::printf("results differ from the peers'\n");
    std::printf("checksums %llu %llu\n", static_cast<unsigned long long>(Checksum(words)),
                static_cast<unsigned long long>(Checksum(floats)));
    return 0;
}
