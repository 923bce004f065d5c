// Writes 200,000 doubles of mixed sizes as fixed-point texts at every precision from 0 to 16
// with ConvertToStringFix, beside std::to_chars in fixed form into a new string. Run by hand.
#include "BenchSupport.h"

#include "Keel/NumberToString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int MaxPrecision = 16;

// Values from 1e-6 to 1e9 of either sign, with a share of small integers and halves.
std::vector<double> Values()
{
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> exponent(-6.0, 9.0);
    std::vector<double> values(200000);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double magnitude = std::pow(10.0, exponent(random));
        const double value = i % 8 == 0 ? std::round(magnitude) + 0.5 * double(i % 3) : magnitude;
        values[i] = i % 2 ? -value : value;
    }
    return values;
}

} // namespace

int main()
{
    const std::vector<double> values = Values();
    std::size_t ourBytes = 0, peerBytes = 0;

    const auto ours = [&] {
        for (int p = 0; p <= MaxPrecision; ++p)
            for (const double v : values)
                ourBytes += RTE::ConvertToStringFix(v, unsigned(p), '.').size();
    };
    const auto peer = [&] {
        for (int p = 0; p <= MaxPrecision; ++p)
            for (const double v : values) {
                char digits[400];
                const auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, p).ptr;
                peerBytes += std::string(digits, end).size();
            }
    };

    // Rounds alternate between the two, so that a busy machine slows both alike.
    double ourTime = 1e30, peerTime = 1e30;
    for (int round = 0; round < 6; ++round) {
        ourTime = std::min(ourTime, bench::ThreadSeconds(ours, 1));
        peerTime = std::min(peerTime, bench::ThreadSeconds(peer, 1));
    }

    const double texts = double(values.size()) * (MaxPrecision + 1);
    std::printf("%zu values at precisions 0 to %d, best thread processor time of 6 rounds\n", values.size(),
                MaxPrecision);
    std::printf("  %-26s %8.1f ns a text\n", "std::to_chars fixed", peerTime / texts * 1e9);
    std::printf("  %-26s %8.1f ns a text\n", "ConvertToStringFix", ourTime / texts * 1e9);
    std::printf("  %-26s %8.2f\n", "ratio", ourTime / peerTime);
    std::printf("  (%zu and %zu bytes over all rounds)\n", ourBytes, peerBytes);
}
