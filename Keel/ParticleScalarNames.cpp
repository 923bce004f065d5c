/*
 * Defines the shared label strings as constants with static storage. Another source file's static
 * initialisers must not read them, since the order of initialisation between files is not fixed.
 */
#include "Keel/ParticleScalarNames.h"

#include <QObject>

namespace RTE::ParticleScalarNames {

const QString unscaled = QStringLiteral("unscaled");
const QString count = QStringLiteral("count");
const QString counts = QStringLiteral("counts");
const QString none = QStringLiteral("None");
// Goes through tr, unlike its neighbours, so its text can differ between languages and is no
// stable key.
const QString off = QObject::tr("Off");
const QString notSet = QStringLiteral("NotSet");
const QString diameter = QStringLiteral("Diameter");
const QString numberOfCamerasTriangulation = QStringLiteral("Number of cameras triangulation");
const QString absoluteIntensity = QStringLiteral("Absolute intensity");
const QString cameraCoverage = QStringLiteral("Camera coverage");
const QString majorAxis = QStringLiteral("Major axis");
const QString minorAxis = QStringLiteral("Minor axis");
const QString angle = QStringLiteral("Angle");
const QString centricity = QStringLiteral("Centricity");

} // namespace RTE::ParticleScalarNames
