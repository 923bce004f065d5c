/*
 * Finds the calibration files that apply to a set by walking from its folder towards the root, and
 * gives their common path without extension, or an empty location when there are none.
 */
#include "Cohort/CalibrationDataLocation.h"

#include "Cohort/I_Set.h"

#include <QDir>
#include <QFileInfo>

namespace SetApi {

namespace {

const QString CalibrationName = QStringLiteral("/Calibration");
const QString PropertiesFolder = QStringLiteral("/Properties");

bool HoldsCalibrationData(const QString& folder)
{
    return QFileInfo(folder + CalibrationName + QStringLiteral(".xml")).isFile()
           || QFileInfo(folder + CalibrationName + QStringLiteral(".set")).isFile();
}

} // namespace

CalibrationDataLocation::CalibrationDataLocation() = default;

// Made absolute once, so a later change of the current folder does not move the location.
CalibrationDataLocation::CalibrationDataLocation(const QString& path) : m_path(QFileInfo(path).absoluteFilePath()) {}

QString CalibrationDataLocation::GetLocation() const
{
    return m_path;
}

bool CalibrationDataLocation::IsValid() const
{
    return !m_path.isEmpty();
}

bool CalibrationDataLocation::operator==(const CalibrationDataLocation& other) const
{
    return m_path == other.m_path;
}

CalibrationDataLocation GetCalibrationDataLocation(const I_Set& set)
{
    QString folder = set.GetPath();
    if (folder.isEmpty())
        return CalibrationDataLocation();
    // With a set "/D/P/S" and a file "/D/P.exp", the walk tests "/D/P/S", stops at "/D/P" and does
    // not reach "/D".
    while (!HoldsCalibrationData(folder) && !QDir(folder + QLatin1Char('/')).isRoot()
           && !QFileInfo(folder + QStringLiteral(".exp")).isFile()) {
        // cdUp fails when the parent folder does not exist; the search then ends without trying
        // "Properties".
        QDir up(folder + QLatin1Char('/'));
        if (!up.cdUp())
            return CalibrationDataLocation();
        folder = up.absolutePath();
    }
    // Tested again because a root or a marker also ends the loop; data found here win over those
    // in "Properties".
    if (HoldsCalibrationData(folder))
        return CalibrationDataLocation(folder + CalibrationName);
    if (HoldsCalibrationData(folder + PropertiesFolder))
        return CalibrationDataLocation(folder + PropertiesFolder + CalibrationName);
    return CalibrationDataLocation();
}

} // namespace SetApi
