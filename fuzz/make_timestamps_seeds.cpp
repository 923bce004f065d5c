// Writes engine-cycle timestamp seed files assembled by the test fixture builder:
// timestamps_seeds <folder>.
#include "CycleTimestampsFileBuilder.h"
#include "seed_files.h"

#include <QString>

#include <cstdio>

using namespace cycletest;
using seeds::Write;

namespace {

constexpr std::int64_t us = 1000000;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: timestamps_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    CurrentForm ppr = PprExample();
    ppr.exposures = {5 * us, 100 * us, 400 * us, 600 * us};
    Write(folder, "current-ppr.bin", Assemble(ppr));

    CurrentForm open = ppr;
    open.version = 3;
    open.start.reset();
    open.steps.clear();
    open.cdmsPerCycle = 8;
    open.recordedCycle.reset();
    Write(folder, "current-v3-start-missing.bin", Assemble(open));

    Write(folder, "legacy.bin", Assemble(LegacyExample()));
    Write(folder, "oldest-wide.bin", Assemble(OldLegacyExample(true)));
    Write(folder, "oldest-narrow.bin", Assemble(OldLegacyExample(false)));

    // Many narrow PPR steps in the second half of the cycle; the exposures alternate between
    // the steps and the gaps there, after many in no step before them.
    CurrentForm many = ppr;
    many.cdms.clear();
    for (std::int64_t c = 0; c < 100; ++c)
        many.cdms.push_back(c * 10 * us);
    many.cdmsPerCycle = 100;
    many.steps.clear();
    many.exposures.clear();
    for (int s = 0; s < 400; ++s)
        many.steps.push_back({0.8 * s, 720, 0.8 * s + 0.4, 720});
    for (int e = 0; e < 800; ++e)
        many.exposures.push_back(e * 600000);
    for (int s = 0; s < 400; ++s)
        for (double offset : {0.2, 0.6})
            many.exposures.push_back(std::int64_t((0.8 * s + offset + 360) / 720 * 1000 * us));
    Write(folder, "many-steps.bin", Assemble(many));
    return 0;
}
