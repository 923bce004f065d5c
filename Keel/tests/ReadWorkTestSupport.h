#pragma once

#include "Keel/ReadWork.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

// The steps that the readers counted while the read ran.
inline std::uint64_t ReadWorkOf(const std::function<void()>& read)
{
    const std::uint64_t before = RTE::ReadWork();
    read();
    return RTE::ReadWork() - before;
}

// Twice the items take at most about twice the work, and each item at least one step.
inline void ExpectLinear(const std::function<std::uint64_t(int items)>& workOf, int items)
{
    const std::uint64_t once = workOf(items);
    const std::uint64_t twice = workOf(2 * items);
    EXPECT_GE(once, std::uint64_t(items));
    EXPECT_LE(double(twice), 2.2 * double(once)) << once << " steps for " << items << " items, " << twice
                                                 << " for twice as many";
}

// The same for the steps that the readers count themselves.
inline void ExpectLinearWork(const std::function<void(int items)>& read, int items)
{
    ExpectLinear([&](int n) { return ReadWorkOf([&] { read(n); }); }, items);
}
