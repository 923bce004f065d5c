// Writes engine-cycle timestamp seed files assembled by the test fixture builder:
// timestamps_seeds <folder>.
#include "CycleTimestampsFileBuilder.h"

#include <QFile>
#include <QString>

#include <cstdio>

using namespace cycletest;

namespace {

constexpr std::int64_t us = 1000000;

void Write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder + "/" + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: timestamps_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    CurrentForm ppr;
    ppr.cdmsPerCycle = 4;
    ppr.steps = {{-360, 720, -180, 720}, {0, 720, 180, 720}};
    ppr.start = 0;
    ppr.nextStart = 1000 * us;
    ppr.absoluteCycle = 7;
    ppr.minimalDistance = 5;
    ppr.minimalDistanceDegrees = 720;
    ppr.cdms = {0, 250 * us, 500 * us, 750 * us};
    ppr.exposures = {5 * us, 100 * us, 400 * us, 600 * us};
    ppr.recordedCycle = 9;
    Write(folder, "current-ppr.bin", Assemble(ppr));

    CurrentForm open = ppr;
    open.version = 3;
    open.start.reset();
    open.steps.clear();
    open.cdmsPerCycle = 8;
    open.recordedCycle.reset();
    Write(folder, "current-v3-start-missing.bin", Assemble(open));

    LegacyForm legacy;
    legacy.startMicroseconds = 10;
    legacy.degrees = 360;
    legacy.exposures = {20 * us, 30 * us, 60 * us, 110 * us};
    legacy.cdms = {10 * us, 40 * us, 70 * us, 100 * us};
    Write(folder, "legacy.bin", Assemble(legacy));

    for (bool wide : {true, false}) {
        OldLegacyForm old;
        old.wideCounts = wide;
        old.startTicks = 5;
        old.exposures = {10, 20, 30};
        old.cdms = {5, 25};
        Write(folder, wide ? "oldest-wide.bin" : "oldest-narrow.bin", Assemble(old));
    }
    return 0;
}
