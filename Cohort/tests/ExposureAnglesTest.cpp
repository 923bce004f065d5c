/*
 * Checks the nearest-exposure lookup of ExposureAngles against a plain linear scan kept here as
 * the reference. ExpectSameAsTheScan builds the table once and puts the same probes to both;
 * hand-picked lists and seeded random ones feed it, with probes derived from the angles
 * themselves. The scan defines the answer even for unsorted lists and NaN, so a faster lookup has
 * to reproduce its odd results there too. Two further tests do without the scan: one pins exact
 * indices, the other compares running times.
 */
#include "Cohort/ExposureAngles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace exposure_angles_test_file {

namespace {

using SetApi::Private::ExposureAngles;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The lookup as the sampler did it before: a scan from the first exposure.
unsigned int ScanNearest(const std::vector<double>& angles, unsigned int count, double x)
{
    if (count == 0)
        return 0;
    unsigned int i = 0;
    // The bounds come before the access to angles[i]. A comparison with NaN is false, so a NaN
    // angle stops the scan: in {10, NaN, 30, 5}, x = 20 stops at i = 1, both comparisons with NaN
    // fail and the answer is 0. A NaN x stops at once and gives 0.
    while (i < count && i < angles.size() && x > angles[i])
        ++i;
    if (i == 0)
        return 0;
    // Past the last angle the answer is the last exposure, not the last angle: {10, 20, 30} with 7
    // exposures gives 6 for x = 31.
    if (i == count || i == angles.size())
        return count - 1;
    const double after = angles[i] - x;
    const double before = x - angles[i - 1];
    // The strict comparison leaves a tie with the earlier exposure.
    return before > after ? i : i - 1;
}

// Every angle, a little below and above it, the middles between neighbours, beyond both ends,
// the infinities and NaN.
std::vector<double> Probes(const std::vector<double>& angles)
{
    std::vector<double> probes = {NaN, Infinity, -Infinity, 0.0, -1e9, 1e9};
    for (std::size_t i = 0; i < angles.size(); ++i) {
        // One representable step to either side tells < from <= at an angle, which the steps of
        // 0.25 could miss.
        probes.insert(probes.end(), {angles[i], angles[i] - 0.25, angles[i] + 0.25, std::nextafter(angles[i], Infinity),
                                     std::nextafter(angles[i], -Infinity)});
        if (i > 0)
            probes.push_back((angles[i] + angles[i - 1]) / 2.0);
    }
    return probes;
}

void ExpectSameAsTheScan(const std::vector<double>& angles, unsigned int count, const std::vector<double>& probes)
{
    const ExposureAngles exposures(angles, count);
    for (const double x : probes)
        EXPECT_EQ(exposures.nearest(x), ScanNearest(angles, count, x)) << "at " << x;
}

struct Case
{
    const char* name;
    std::vector<double> angles;
    unsigned int count;
};

TEST(ExposureAngles, AnswersAsTheScanOverEveryShapeOfList)
{
    // The count is at least the number of angles in all of these; where it is larger, the
    // exposures at the end have no angle.
    const Case cases[] = {
        {"no exposures", {}, 0},
        {"exposures without angles", {}, 3},
        {"one exposure", {10.0}, 1},
        {"one angle of three exposures", {10.0}, 3},
        {"ascending", {-170.0, -20.0, 10.0, 20.0, 175.0}, 5},
        {"equal neighbours", {10.0, 10.0, 20.0, 20.0, 20.0, 30.0}, 6},
        {"all equal", {5.0, 5.0, 5.0}, 3},
        {"fewer angles than exposures", {10.0, 20.0, 30.0}, 7},
        {"unsorted", {30.0, 10.0, 20.0, -5.0, 40.0, 35.0}, 6},
        {"unsorted with equal values", {20.0, 10.0, 20.0, 10.0}, 5},
        {"descending", {40.0, 30.0, 20.0, 10.0}, 4},
        {"NaN inside", {10.0, NaN, 30.0, 5.0}, 4},
        {"NaN first", {NaN, 10.0}, 2},
        {"infinities", {-Infinity, 0.0, Infinity}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsTheScan(c.angles, c.count, Probes(c.angles));
    }
}

TEST(ExposureAngles, TiesGoToTheEarlierAndTheEndsToTheEndExposures)
{
    const ExposureAngles exposures({10.0, 20.0, 20.0, 30.0}, 6);
    EXPECT_EQ(exposures.nearest(15.0), 0u);
    EXPECT_EQ(exposures.nearest(15.01), 1u);
    EXPECT_EQ(exposures.nearest(20.0), 1u);
    // 25 is 5 away from both 20 and 30. The scan has passed both angles of 20 by then, so the tie
    // goes to the second of them, index 2, while 20.0 itself stops at the first.
    EXPECT_EQ(exposures.nearest(25.0), 2u);
    EXPECT_EQ(exposures.nearest(-100.0), 0u);
    // Past the last angle: the last exposure, which has none.
    EXPECT_EQ(exposures.nearest(31.0), 5u);
}

TEST(ExposureAngles, AnswersAsTheScanOnRandomLists)
{
    std::mt19937 random(20260523);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> step(0, 3);
    std::uniform_int_distribution<int> value(-20, 20);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int round = 0; round < 3000; ++round) {
        const int n = length(random);
        const bool sorted = round % 3 != 0;
        std::vector<double> angles;
        double angle = value(random);
        for (int i = 0; i < n; ++i) {
            // Steps of 0 give equal neighbours; a few NaN in the unsorted lists.
            angle = sorted ? angle + step(random) : double(value(random));
            // Halves, and the quarters probed below, are exact in binary, so a middle between
            // neighbours is a true tie.
            angles.push_back(!sorted && kind(random) == 0 ? NaN : angle / 2.0);
        }
        const unsigned int count = unsigned(n) + unsigned(kind(random) < 3 ? step(random) : 0);
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<double> probes = Probes(angles);
        for (int q = 0; q < 10; ++q)
            probes.push_back(value(random) / 4.0);
        ExpectSameAsTheScan(angles, count, probes);
    }
}

// Best of three runs, in seconds.
double Seconds(const std::function<void()>& run)
{
    double best = Infinity;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The same number of lookups over 16 times the exposures: a scan would take 16 times as long.
TEST(ExposureAngles, ALookupCostsAboutTheSameOverManyMoreExposures)
{
    const auto lookups = [](unsigned int exposures) {
        std::vector<double> angles;
        for (unsigned int i = 0; i < exposures; ++i)
            angles.push_back(-180.0 + 360.0 * i / exposures);
        const ExposureAngles table(std::move(angles), exposures);
        // Writes to a volatile cannot be dropped, which keeps the lookups from being optimised
        // away.
        volatile unsigned int sink = 0;
        return Seconds([&] {
            for (int q = 0; q < 20000; ++q)
                sink = table.nearest(-180.0 + 0.018 * q);
        });
    };
    const double few = lookups(4096);
    const double many = lookups(16 * 4096);
    // A binary search would go from about 12 steps to 16, far below the factor of 4. The added
    // 0.002 s leaves room for timer noise when both times are tiny.
    EXPECT_LT(many, 4.0 * few + 0.002) << few << " s for 4096 exposures, " << many << " s for 16 times as many";
}

} // namespace

} // namespace exposure_angles_test_file
