#pragma once

// Tecplot track files in the two layouts the import takes, shared by the import's tests and the
// seed writer of its fuzz target.

#include <QByteArray>

#include <vector>

namespace TecplotFixtures {

inline const QByteArray LayoutA = "VARIABLES = \"x [mm]\", \"y [mm]\", \"z [mm]\", \"time step\", \"track-id\", "
                                  "\"u [m/s]\", \"v [m/s]\", \"w [m/s]\"";
inline const QByteArray LayoutB = "VARIABLES = \"x\" \"y\" \"z\" \"u\" \"v\" \"w\" \"|V|\" \"I\" \"Time\" \"Track\"";

// The lines, each followed by the line end.
inline QByteArray Text(const std::vector<QByteArray>& lines, const QByteArray& end = "\n")
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + end;
    return text;
}

// Two tracks over two time steps in layout B.
inline std::vector<QByteArray> TwoTracksB()
{
    return {"TITLE = \"tracks\"", LayoutB, "1 2 3 0 0 0 0 100 0 7", "1.5 2 3 0 0 0 0 90 1 7", "5 5 5 0 0 0 0 50 1 9"};
}

} // namespace TecplotFixtures
