/*
 * Supplies the names, storage keys and logic of a range filter on particle quantities. A Parameter
 * holds a quantity type, a mode, two bounds and an inversion flag; the field it is used with
 * decides whether the type applies and in which units its values can be shown. Types are turned
 * into texts through the typeLabels table, and those texts also serve as scale descriptions. The
 * parameter is stored in a settings node with its enums as plain integers. No particle is tested
 * against the range here.
 */
#include "Tessera/TrackFilter.h"

#include "Tessera/ParticleField.h"
#include "Tessera/SettingsKeys.h"

#include "Keel/LengthUnits.h"
#include "Keel/ParticleScalarNames.h"
#include "Trellis/Unicode.h"

#include <QObject>

#include <cmath>

namespace DataObjects {

namespace ParticleQuantityNames {

// Display texts, translated through QObject::tr. Most quantities come as a pair, a short name and
// a longer text whose constant ends in Description; scalarField and trackLength have only the
// name. filterLabels offers the short names.
const QString scalarField = QObject::tr("Scalar field");
const QString trackId = QObject::tr("Track id");
const QString trackIdDescription = QObject::tr("Track identifier");
const QString trackLength = QObject::tr("Track length");
const QString intensity = QObject::tr("Intensity");
const QString intensityDescription = QObject::tr("Intensity of particle");
const QString positionX = QObject::tr("x-position");
const QString positionXDescription = QObject::tr("x-position of particle");
const QString positionY = QObject::tr("y-position");
const QString positionYDescription = QObject::tr("y-position of particle");
const QString positionZ = QObject::tr("z-position");
const QString positionZDescription = QObject::tr("z-position of particle");
const QString velocityU = QObject::tr("Velocity u");
const QString velocityUDescription = QObject::tr("u-component of particle");
const QString velocityV = QObject::tr("Velocity v");
const QString velocityVDescription = QObject::tr("v-component of particle");
const QString velocityW = QObject::tr("Velocity w");
const QString velocityWDescription = QObject::tr("w-component of particle");
const QString velocityNorm = QObject::tr("Velocity |V|");
const QString velocityNormDescription = QObject::tr("Velocity of particle");
const QString accelerationX = QObject::tr("Acceleration x");
const QString accelerationXDescription = QObject::tr("Acceleration of particle in x");
const QString accelerationY = QObject::tr("Acceleration y");
const QString accelerationYDescription = QObject::tr("Acceleration of particle in y");
const QString accelerationZ = QObject::tr("Acceleration z");
const QString accelerationZDescription = QObject::tr("Acceleration of particle in z");
const QString accelerationNorm = QObject::tr("Acceleration |A|");
const QString accelerationNormDescription = QObject::tr("Acceleration of particle");
const QString uncertaintyX = QObject::tr("Uncertainty x");
const QString uncertaintyXDescription = QObject::tr("Uncertainty of particle in x");
const QString uncertaintyY = QObject::tr("Uncertainty y");
const QString uncertaintyYDescription = QObject::tr("Uncertainty of particle in y");
const QString uncertaintyZ = QObject::tr("Uncertainty z");
const QString uncertaintyZDescription = QObject::tr("Uncertainty of particle in z");
const QString uncertaintyVx = QObject::tr("Uncertainty Vx");
const QString uncertaintyVxDescription = QObject::tr("Uncertainty of u-component of particle");
const QString uncertaintyVy = QObject::tr("Uncertainty Vy");
const QString uncertaintyVyDescription = QObject::tr("Uncertainty of v-component of particle");
const QString uncertaintyVz = QObject::tr("Uncertainty Vz");
const QString uncertaintyVzDescription = QObject::tr("Uncertainty of w-component of particle");
const QString uncertaintyV = QObject::tr("Uncertainty V");
const QString uncertaintyVDescription = QObject::tr("Uncertainty of velocity of particle");
const QString uncertaintyAx = QObject::tr("Uncertainty Ax");
const QString uncertaintyAxDescription = QObject::tr("Uncertainty of acceleration u-component");
const QString uncertaintyAy = QObject::tr("Uncertainty Ay");
const QString uncertaintyAyDescription = QObject::tr("Uncertainty of acceleration v-component");
const QString uncertaintyAz = QObject::tr("Uncertainty Az");
const QString uncertaintyAzDescription = QObject::tr("Uncertainty of acceleration w-component");
const QString uncertaintyA = QObject::tr("Uncertainty A");
const QString uncertaintyADescription = QObject::tr("Uncertainty of acceleration of particle");

} // namespace ParticleQuantityNames

namespace ParticlePolynomialKeys {

// Fixed, untranslated keys, unlike the display texts above. Several constants, such as
// velocityNorm and accelerationX, exist in both namespaces with different values, so a using
// directive for both in one scope would make those names ambiguous.
const QString velocityX = QStringLiteral("PARTICLE_VELOCITY_X_POLYNOMIAL");
const QString velocityY = QStringLiteral("PARTICLE_VELOCITY_Y_POLYNOMIAL");
const QString velocityZ = QStringLiteral("PARTICLE_VELOCITY_Z_POLYNOMIAL");
const QString velocityNorm = QStringLiteral("PARTICLE_VELOCITY_NORM_POLYNOMIAL");
const QString accelerationX = QStringLiteral("PARTICLE_ACCELERATION_X_POLYNOMIAL");
const QString accelerationY = QStringLiteral("PARTICLE_ACCELERATION_Y_POLYNOMIAL");
const QString accelerationZ = QStringLiteral("PARTICLE_ACCELERATION_Z_POLYNOMIAL");
const QString accelerationNorm = QStringLiteral("PARTICLE_ACCELERATION_NORM_POLYNOMIAL");
const QString positionXUncertainty = QStringLiteral("PARTICLE_POSITION_X_UNCERTAINTY_POLYNOMIAL");
const QString positionYUncertainty = QStringLiteral("PARTICLE_POSITION_Y_UNCERTAINTY_POLYNOMIAL");
const QString positionZUncertainty = QStringLiteral("PARTICLE_POSITION_Z_UNCERTAINTY_POLYNOMIAL");
const QString velocityXUncertainty = QStringLiteral("PARTICLE_VELOCITY_X_UNCERTAINTY_POLYNOMIAL");
const QString velocityYUncertainty = QStringLiteral("PARTICLE_VELOCITY_Y_UNCERTAINTY_POLYNOMIAL");
const QString velocityZUncertainty = QStringLiteral("PARTICLE_VELOCITY_Z_UNCERTAINTY_POLYNOMIAL");
const QString velocityNormUncertainty = QStringLiteral("PARTICLE_VELOCITY_NORM_UNCERTAINTY_POLYNOMIAL");
const QString accelerationXUncertainty = QStringLiteral("PARTICLE_ACCELERATION_X_UNCERTAINTY_POLYNOMIAL");
const QString accelerationYUncertainty = QStringLiteral("PARTICLE_ACCELERATION_Y_UNCERTAINTY_POLYNOMIAL");
const QString accelerationZUncertainty = QStringLiteral("PARTICLE_ACCELERATION_Z_UNCERTAINTY_POLYNOMIAL");
const QString accelerationNormUncertainty = QStringLiteral("PARTICLE_ACCELERATION_NORM_UNCERTAINTY_POLYNOMIAL");

} // namespace ParticlePolynomialKeys

namespace TrackFilter {

// The class name and keys under which a parameter is stored. SerializeTo and DeserializeFrom share
// them; changing one cuts off the values already saved under it, and changing the class name makes
// DeserializeFrom turn older nodes away.
const QString ParameterClassName = QStringLiteral("TrackfilterParameter");
const QString ModeKey = QStringLiteral("mode");
const QString TypeKey = QStringLiteral("type");
const QString RangeLowerKey = QStringLiteral("rangeLower");
const QString RangeUpperKey = QStringLiteral("rangeUpper");
const QString InvertRangeKey = QStringLiteral("invertRange");
const QString ScalarFieldNameKey = QStringLiteral("scalarFieldName");
const QString UnitKey = QStringLiteral("unit");

namespace {

// The axis whose scale a position, velocity or acceleration type is shown in.
const Mv::LinearScale& AxisScale(Type type, const ParticleField& field)
{
    switch (type) {
    case PositionY:
    case VelocityV:
    case AccelerationY:
        return field.GetScaleY();
    case PositionZ:
    case VelocityW:
    case AccelerationZ:
        return field.GetScaleZ();
    // Takes the x types and also the two norms, which have no axis of their own. Types without any
    // axis, such as Intensity, land here too, because getLinearScalesForType asks for the axis
    // before it looks at the type.
    default:
        return field.GetScaleX();
    }
}

} // namespace

std::optional<QString> label(Type type)
{
    // Uses find, so a type without an entry gives nullopt and the table stays unchanged. Callers
    // choose what that means: the constructor falls back to an empty name, getLinearScalesForType
    // throws.
    const auto found = typeLabels.find(type);
    if (found == typeLabels.end())
        return std::nullopt;
    return found->second;
}

std::vector<QString> filterLabels(const ParticleField& field)
{
    using namespace ParticleQuantityNames;
    // The list grows with what the field can supply: 4 labels for an IPR field, 8 once velocities
    // are there, and 13 for a four-pulse or time-resolved field. The order is fixed, with
    // positions first.
    std::vector<QString> labels{positionX, positionY, positionZ, intensity};
    if (field.isIPR())
        return labels;
    labels.insert(labels.end(), {velocityU, velocityV, velocityW, velocityNorm});
    if (field.is4Pulse() || field.isTimeResolved())
        labels.insert(labels.end(), {accelerationX, accelerationY, accelerationZ, accelerationNorm, trackLength});
    return labels;
}

Parameter::Parameter() = default;

// The scalar field name starts out as the type's label, or empty when the type has none. The
// bounds are taken as given, without checking that lower is below upper.
Parameter::Parameter(Type type, Mode mode, double lower, double upper, bool invert)
    : m_rangeLower(lower),
      m_rangeUpper(upper),
      m_type(type),
      m_mode(mode),
      m_invertRange(invert),
      m_scalarFieldName(label(type).value_or(QString()))
{
}

bool Parameter::operator==(const Parameter& other) const
{
    // The bounds are compared exactly, without a tolerance, so a limit that has gone through a
    // unit conversion may no longer match. A NaN bound makes a parameter unequal even to itself.
    return m_mode == other.m_mode && m_type == other.m_type && m_rangeLower == other.m_rangeLower
        && m_rangeUpper == other.m_rangeUpper && m_invertRange == other.m_invertRange;
}

bool Parameter::filterTypMatchParticleField(const ParticleField& field) const
{
    // Positions and intensity fit any field, velocities any but an IPR field, and track length and
    // accelerations need a field that is neither IPR nor two-pulse. There is no default label, so
    // a compiler that warns about unhandled enumerators can point out a type added later.
    switch (m_type) {
    case PositionX:
    case PositionY:
    case PositionZ:
    case Intensity:
        return true;
    case VelocityU:
    case VelocityV:
    case VelocityW:
    case VelocityNorm:
        return !field.isIPR();
    case ScalarField:
        // Depends on the name alone: the same type can fit one field and not another.
        // getLinearScalesForType does the same lookup and returns no scale where this is false.
        return field.getScalarIndex(m_scalarFieldName).has_value();
    case TrackLength:
    case AccelerationX:
    case AccelerationY:
    case AccelerationZ:
    case AccelerationNorm:
        return !field.isIPR() && !field.is2Pulse();
    }
    // Reached by a value that matches no case, which is possible because DeserializeFrom casts a
    // stored integer to Type without checking it.
    return false;
}

// Lists the scales in which the type's values can be shown in this field. For positions,
// velocities and accelerations the first entry has factor 1 and stands for the unit the values are
// already in; the later ones convert from it. The result is empty when a scalar field is not
// found, so callers must not take the first entry unchecked.
std::vector<Mv::LinearScale> Parameter::getLinearScalesForType(const ParticleField& field) const
{
    // The type needs a label: value() throws std::bad_optional_access without one, before the
    // switch is reached.
    const QString description = label(m_type).value();
    // Read once, at (0, 0), and used for the whole field, even if the time differs elsewhere.
    const double dt = field.GetDifferentialTime(0, 0);
    // Lengths of a 3-D field are counted in voxels.
    const QString& pixelUnit = field.is3D() ? RTE::LengthUnits::Voxel : RTE::LengthUnits::Pixel;
    const QString& micro = Mv::Unicode::micro;
    const QString& square = Mv::Unicode::square;
    // Builds the scales that have no offset and carry the type's label as description. It holds a
    // reference to description, so it must not outlive this call.
    const auto scale = [&description](double factor, const QString& unit) {
        return Mv::LinearScale(factor, 0.0, unit, description);
    };
    // An axis may run backwards with a negative factor. The absolute value keeps the pixel scales
    // positive, so converting a range does not swap its bounds or flip the sign of a velocity.
    const double axisFactor = std::abs(AxisScale(m_type, field).getFactor());

    switch (m_type) {
    case TrackLength:
        // A plain count, hence factor 1 and no unit.
        return {scale(1.0, QString())};
    case PositionX:
    case PositionY:
    case PositionZ: {
        const Mv::LinearScale& axis = AxisScale(m_type, field);
        // The first entry keeps the axis's own unit and description, while the other two use the
        // label. Their factors fit positions in millimetres: 12 mm becomes 0.012 m or 12000
        // micrometres.
        return {Mv::LinearScale(1.0, 0.0, axis.getUnit(), axis.getDescription()),
                scale(0.001, QStringLiteral("m")), scale(1000.0, micro + QStringLiteral("m"))};
    }
    case VelocityU:
    case VelocityV:
    case VelocityW:
    case VelocityNorm:
        // The values are in m/s: 0.25 reads as 250 mm/s or 250000 micrometres per second. Only the
        // last entry depends on the field, through the axis factor and the time difference.
        // VelocityNorm uses the x axis for it.
        return {scale(1.0, QStringLiteral("m/s")), scale(1000.0, QStringLiteral("mm/s")),
                scale(1000000.0, micro + QStringLiteral("m/s")), scale(axisFactor * dt * 1000.0, pixelUnit)};
    case AccelerationX:
    case AccelerationY:
    case AccelerationZ:
    case AccelerationNorm:
        // Built like the velocity scales, with 3 m/s² reading as 3000 mm/s², except that the last
        // entry contains the time difference twice.
        return {scale(1.0, QStringLiteral("m/s") + square), scale(1000.0, QStringLiteral("mm/s") + square),
                scale(1000000.0, micro + QStringLiteral("m/s") + square),
                scale(axisFactor * dt * dt * 1000.0, pixelUnit)};
    case Intensity: {
        // A local copy, so filling in a missing unit does not alter the field's own scale.
        Mv::LinearScale intensityScale = field.GetScaleI();
        if (intensityScale.getUnit().isEmpty())
            intensityScale.setUnit(RTE::ParticleScalarNames::counts);
        return {intensityScale};
    }
    case ScalarField: {
        const std::optional<unsigned int> index = field.getScalarIndex(m_scalarFieldName);
        if (!index)
            return {};
        // A scalar brings its own scale, with unit and description as the field holds them; the
        // label is not used.
        return {field.GetScalarScale(*index)};
    }
    }
    return {};
}

Storage::Settings& Parameter::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(ParameterClassName);
    // Written for readers of the node; DeserializeFrom checks the class name but not this number.
    node.SetVersion(1);
    // Mode and type are stored as numbers, so renumbering the enumerators would give filters saved
    // earlier another meaning.
    node.Set(ModeKey, static_cast<int>(m_mode));
    node.Set(TypeKey, static_cast<int>(m_type));
    node.Set(RangeLowerKey, m_rangeLower);
    node.Set(RangeUpperKey, m_rangeUpper);
    node.Set(InvertRangeKey, m_invertRange);
    node.Set(ScalarFieldNameKey, m_scalarFieldName);
    node.Set(UnitKey, m_unit);
    return node;
}

void Parameter::DeserializeFrom(const Storage::Settings& node)
{
    // A node of another class is reported and the parameter keeps all its present values; nothing
    // is read in part.
    if (!node.IsClass(ParameterClassName)) {
        Storage::ReportUnsupportedVersion(node);
        return;
    }
    // The casts accept any integer. A type number that no enumerator has is kept here and shows
    // later, when filterTypMatchParticleField returns false for it.
    m_mode = static_cast<Mode>(node.Get(ModeKey, 0));
    m_type = static_cast<Type>(node.Get(TypeKey, 0));
    m_rangeLower = node.Get(RangeLowerKey, 0.0);
    m_rangeUpper = node.Get(RangeUpperKey, 0.0);
    m_invertRange = node.Get(InvertRangeKey, false);
    m_scalarFieldName = node.Get(ScalarFieldNameKey, QString());
    m_unit = node.Get(UnitKey, QString());
}

} // namespace TrackFilter

} // namespace DataObjects
