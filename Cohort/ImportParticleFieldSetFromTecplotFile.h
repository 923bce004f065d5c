#pragma once

#include <QString>

namespace SetApi {

// Reads particle tracks from a Tecplot text file in one of two point layouts, named by the
// VARIABLES line (line 2) exactly:
//   A: VARIABLES = "x [mm]", "y [mm]", "z [mm]", "time step", "track-id", "u [m/s]", "v [m/s]", "w [m/s]"
//      intensity = |(u, v, w)|
//   B: VARIABLES = "x" "y" "z" "u" "v" "w" "|V|" "I" "Time" "Track"
//      intensity = I
// and writes them as a particle-field set of the older form at setPath: snapshot i at i seconds,
// one snapshot per time step up to the largest one taken, tracks numbered in the order their ids
// first appear. Lines whose time step lies above lastSnapshot end the input (0 takes up to
// 9999999); blank lines are skipped. A line that does not hold the numbers of its layout, or a
// particle that does not follow its track's last one by exactly one time step, fails the import
// with the line, and nothing is written. CR line ends are accepted. verbose prints progress.
void ImportParticleFieldSetFromTecplotFile(const QString& inputPath, const QString& setPath, unsigned int lastSnapshot,
                                           bool verbose);

} // namespace SetApi
