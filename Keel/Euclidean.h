#pragma once

#include "Keel/RotationMatrix3.h"
#include "Keel/Vector2T.h"

#include <iosfwd>

namespace Math {

// A rigid transform: the rotation R followed by the translation T, p -> R p + T.
class Euclidean
{
public:
    // Identity rotation, zero translation.
    Euclidean() = default;
    Euclidean(const Vector3T<double>& angles, const Vector3T<double>& translation);
    Euclidean(const RotationMatrix3& rotation, const Vector3T<double>& translation);
    Euclidean(double rx, double ry, double rz, double tx, double ty, double tz);

    RotationMatrix3& R() { return m_rotation; }
    const RotationMatrix3& R() const { return m_rotation; }
    Vector3T<double>& T() { return m_translation; }
    const Vector3T<double>& T() const { return m_translation; }
    void setRotationMatrix(const RotationMatrix3& rotation) { m_rotation = rotation; }
    void setTranslation(const Vector3T<double>& translation) { m_translation = translation; }

    // this * other applies other first: (R R', R T' + T).
    Euclidean operator*(const Euclidean& other) const;
    Euclidean& operator*=(const Euclidean& other);
    // Rotation R m, translation unchanged.
    Euclidean operator*(const RotationMatrix3& matrix) const;
    Euclidean& operator*=(const RotationMatrix3& matrix);
    Point3T<double> operator*(const Point3T<double>& point) const;
    // R v + T: a vector is moved like a point.
    Vector3T<double> operator*(const Vector3T<double>& vector) const;

    // (R^t, -(R^t T)), which relies on R being a rotation.
    Euclidean GetInverted() const;
    // Moves along the transform's own rotated axes: T += R v.
    void Translate(const Vector3T<double>& vector);
    void Translate(const Vector2T<double>& vector);

    bool operator==(const Euclidean& other) const;
    bool operator!=(const Euclidean& other) const { return !(*this == other); }
    bool Equals(const Euclidean& other, double tolerance) const;

    // Class "C_Euclidian" with "m_zT" (the translation) and "m_zR" (the rotation); another class
    // leaves the transform unchanged, missing parts read as zero translation and identity.
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);

private:
    RotationMatrix3 m_rotation;
    Vector3T<double> m_translation;
};

// "rotation: rx, ry, rz", a line end, "translation: x,  y, z" in the stream's number format.
std::ostream& operator<<(std::ostream& stream, const Euclidean& transform);

} // namespace Math
