#pragma once

#include <QString>

// Quantity labels of particle scalars and of unit texts that have no unit.
namespace RTE::ParticleScalarNames {

extern const QString unscaled;                     // "unscaled"
extern const QString count;                        // "count"
extern const QString counts;                       // "counts"
extern const QString none;                         // "None"
extern const QString off;                          // "Off", translated
extern const QString notSet;                       // "NotSet"
extern const QString diameter;                     // "Diameter"
extern const QString numberOfCamerasTriangulation; // "Number of cameras triangulation"
extern const QString absoluteIntensity;            // "Absolute intensity"
extern const QString cameraCoverage;               // "Camera coverage"
extern const QString majorAxis;                    // "Major axis"
extern const QString minorAxis;                    // "Minor axis"
extern const QString angle;                        // "Angle"
extern const QString centricity;                   // "Centricity"

} // namespace RTE::ParticleScalarNames
