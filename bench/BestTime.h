#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

// Best time of repeated runs, in seconds: at least three, more while the total is under a second.
inline double BestTime(const std::function<void()>& work)
{
    double best = 1e30;
    double total = 0;
    for (int run = 0; run < 3 || (total < 1.0 && run < 50); ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
        total += seconds;
    }
    return best;
}
