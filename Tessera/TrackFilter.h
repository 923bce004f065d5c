#pragma once

#include "Keel/Settings.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace DataObjects {

class ParticleField;

// Labels and descriptions of particle quantities, translated once at load.
namespace ParticleQuantityNames {

extern const QString scalarField;
extern const QString trackId;
extern const QString trackIdDescription;
extern const QString trackLength;
extern const QString intensity;
extern const QString intensityDescription;
extern const QString positionX;
extern const QString positionXDescription;
extern const QString positionY;
extern const QString positionYDescription;
extern const QString positionZ;
extern const QString positionZDescription;
extern const QString velocityU;
extern const QString velocityUDescription;
extern const QString velocityV;
extern const QString velocityVDescription;
extern const QString velocityW;
extern const QString velocityWDescription;
extern const QString velocityNorm;
extern const QString velocityNormDescription;
extern const QString accelerationX;
extern const QString accelerationXDescription;
extern const QString accelerationY;
extern const QString accelerationYDescription;
extern const QString accelerationZ;
extern const QString accelerationZDescription;
extern const QString accelerationNorm;
extern const QString accelerationNormDescription;
extern const QString uncertaintyX;
extern const QString uncertaintyXDescription;
extern const QString uncertaintyY;
extern const QString uncertaintyYDescription;
extern const QString uncertaintyZ;
extern const QString uncertaintyZDescription;
extern const QString uncertaintyVx;
extern const QString uncertaintyVxDescription;
extern const QString uncertaintyVy;
extern const QString uncertaintyVyDescription;
extern const QString uncertaintyVz;
extern const QString uncertaintyVzDescription;
extern const QString uncertaintyV;
extern const QString uncertaintyVDescription;
extern const QString uncertaintyAx;
extern const QString uncertaintyAxDescription;
extern const QString uncertaintyAy;
extern const QString uncertaintyAyDescription;
extern const QString uncertaintyAz;
extern const QString uncertaintyAzDescription;
extern const QString uncertaintyA;
extern const QString uncertaintyADescription;

} // namespace ParticleQuantityNames

// Keys of the polynomial fits of particle quantities (not translated).
namespace ParticlePolynomialKeys {

extern const QString velocityX;
extern const QString velocityY;
extern const QString velocityZ;
extern const QString velocityNorm;
extern const QString accelerationX;
extern const QString accelerationY;
extern const QString accelerationZ;
extern const QString accelerationNorm;
extern const QString positionXUncertainty;
extern const QString positionYUncertainty;
extern const QString positionZUncertainty;
extern const QString velocityXUncertainty;
extern const QString velocityYUncertainty;
extern const QString velocityZUncertainty;
extern const QString velocityNormUncertainty;
extern const QString accelerationXUncertainty;
extern const QString accelerationYUncertainty;
extern const QString accelerationZUncertainty;
extern const QString accelerationNormUncertainty;

} // namespace ParticlePolynomialKeys

// Selection of tracks by one quantity kept inside (or outside) a closed range.
namespace TrackFilter {

// The filtered quantity; stored and compared as a plain integer, so any value can be held.
enum Type : int
{
    TrackLength = 0,
    PositionX = 1,
    PositionY = 2,
    PositionZ = 3,
    VelocityU = 4,
    VelocityV = 5,
    VelocityW = 6,
    VelocityNorm = 7,
    AccelerationX = 8,
    AccelerationY = 9,
    AccelerationZ = 10,
    AccelerationNorm = 11,
    Intensity = 12,
    ScalarField = 13
};

// Kept and stored with a setting for the host; nothing here interprets it.
enum Mode : int
{
    DefaultMode = 0
};

// The label of every type, copied from the quantity names at load.
extern const std::map<Type, QString> typeLabels;

// Empty for a value without a label.
std::optional<QString> label(Type type);

// The labels of the quantities that the field offers: positions and intensity, then the
// velocities unless it is an IPR field, then the accelerations and the track length for a
// four-pulse or time-resolved field.
std::vector<QString> filterLabels(const ParticleField& field);

class Parameter : public Storage::I_SerializableSettings
{
public:
    // Range 0 to 0 on the x-position.
    Parameter();
    // The scalar field name starts as the type's label.
    Parameter(Type type, Mode mode, double lower, double upper, bool invert);

    // Mode, type, bounds and the invert flag; a NaN bound never compares equal.
    bool operator==(const Parameter& other) const;
    bool operator!=(const Parameter& other) const { return !(*this == other); }

    Type type() const { return m_type; }
    Mode mode() const { return m_mode; }
    double rangeLower() const { return m_rangeLower; }
    double rangeUpper() const { return m_rangeUpper; }
    bool invertRange() const { return m_invertRange; }
    const QString& scalarFieldName() const { return m_scalarFieldName; }
    const QString& unit() const { return m_unit; }
    void setType(Type type) { m_type = type; }
    void setMode(Mode mode) { m_mode = mode; }
    void setRange(double lower, double upper)
    {
        m_rangeLower = lower;
        m_rangeUpper = upper;
    }
    void setInvertRange(bool invert) { m_invertRange = invert; }
    void setScalarFieldName(const QString& name) { m_scalarFieldName = name; }
    void setUnit(const QString& unit) { m_unit = unit; }

    bool is(Type type) const { return m_type == type; }
    bool isVelocityType() const { return m_type >= VelocityU && m_type <= VelocityNorm; }
    bool isAccelerationType() const { return m_type >= AccelerationX && m_type <= AccelerationNorm; }
    // The two magnitudes.
    bool isApsType() const { return m_type == VelocityNorm || m_type == AccelerationNorm; }
    // Both ends included; false for NaN.
    bool rangeContains(double value) const { return m_rangeLower <= value && value <= m_rangeUpper; }
    // Whether a track with this value passes: inside the range, or outside it when inverted.
    bool test(double value) const { return rangeContains(value) != m_invertRange; }
    // Whether the quantity can be evaluated on the field.
    bool filterTypMatchParticleField(const ParticleField& field) const;

    // The scales in which the range can be shown; std::bad_optional_access for a type
    // without a label.
    std::vector<Mv::LinearScale> getLinearScalesForType(const ParticleField& field) const;

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    // A node of another class is reported on the node and changes nothing.
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    double m_rangeLower = 0.0;
    double m_rangeUpper = 0.0;
    Type m_type = PositionX;
    Mode m_mode = DefaultMode;
    bool m_invertRange = false;
    QString m_scalarFieldName;
    QString m_unit;
};

} // namespace TrackFilter

} // namespace DataObjects
