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
    return 0;
}
