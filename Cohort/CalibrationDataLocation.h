#pragma once

#include <QString>

namespace SetApi {

class I_Set;

// Where the calibration data of a set lie: an absolute path without extension, to which
// ".xml" or ".set" is appended; empty when there are none.
class CalibrationDataLocation
{
public:
    CalibrationDataLocation();
    // Relative paths are taken from the current folder.
    explicit CalibrationDataLocation(const QString& path);

    QString GetLocation() const;
    bool IsValid() const;
    // Exact, case-sensitive comparison of the paths.
    bool operator==(const CalibrationDataLocation& other) const;

private:
    QString m_path;
};

// Looks for "Calibration.xml" or "Calibration.set" in the set's folder and in each folder above,
// stopping at the root or at a folder with a project marker (".exp") beside it; where the walk
// stopped without finding them, its "Properties" folder is tried.
CalibrationDataLocation GetCalibrationDataLocation(const I_Set& set);

} // namespace SetApi
