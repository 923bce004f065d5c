/*
 * Composes, inverts, compares and stores transforms made of a rotation and a translation. The
 * operators work on the two parts separately and leave the matrix arithmetic to the rotation
 * class. Saving and loading share one class name and one pair of keys, which have to stay in step.
 */
#include "Keel/Euclidean.h"

#include "Keel/Settings.h"

#include <ostream>

namespace Math {

Euclidean::Euclidean(const Vector3T<double>& angles, const Vector3T<double>& translation)
    : m_rotation(angles), m_translation(translation)
{
}

Euclidean::Euclidean(const RotationMatrix3& rotation, const Vector3T<double>& translation)
    : m_rotation(rotation), m_translation(translation)
{
}

Euclidean::Euclidean(double rx, double ry, double rz, double tx, double ty, double tz)
    : m_rotation(rx, ry, rz), m_translation(tx, ty, tz)
{
}

Euclidean Euclidean::operator*(const Euclidean& other) const
{
    // Example: if R turns x into y, T is (1, 0, 0) and other shifts by (2, 0, 0), the shift is
    // turned into (0, 2, 0) and the new translation is (1, 2, 0).
    return Euclidean(m_rotation * other.m_rotation, m_rotation * other.m_translation + m_translation);
}

Euclidean& Euclidean::operator*=(const Euclidean& other)
{
    // The product is complete before it is assigned, so multiplying a transform by itself reads
    // unchanged operands.
    return *this = *this * other;
}

Euclidean Euclidean::operator*(const RotationMatrix3& matrix) const
{
    return Euclidean(m_rotation * matrix, m_translation);
}

Euclidean& Euclidean::operator*=(const RotationMatrix3& matrix)
{
    // The matrix counts as a transform with zero translation, and R 0 + T is T, so updating the
    // rotation is enough.
    m_rotation *= matrix;
    return *this;
}

Point3T<double> Euclidean::operator*(const Point3T<double>& point) const
{
    const Point3T<double> rotated = m_rotation * point;
    return Point3T<double>(rotated.x + m_translation.x, rotated.y + m_translation.y, rotated.z + m_translation.z);
}

Vector3T<double> Euclidean::operator*(const Vector3T<double>& vector) const
{
    return m_rotation * vector + m_translation;
}

Euclidean Euclidean::GetInverted() const
{
    const RotationMatrix3 inverse = m_rotation.GetTransposed();
    // Solving q = R p + T for p gives R^t q - R^t T. If R turns x into y and T is (1, 0, 0), R^t T
    // is (0, -1, 0) and the inverse translation is (0, 1, 0).
    return Euclidean(inverse, -(inverse * m_translation));
}

void Euclidean::Translate(const Vector3T<double>& vector)
{
    // This equals multiplying by a pure shift on the right; adding the vector unrotated would move
    // along the outer axes instead.
    m_translation += m_rotation * vector;
}

void Euclidean::Translate(const Vector2T<double>& vector)
{
    Translate(Vector3T<double>(vector.x, vector.y, 0.0));
}

bool Euclidean::operator==(const Euclidean& other) const
{
    return m_rotation == other.m_rotation && m_translation == other.m_translation;
}

bool Euclidean::Equals(const Euclidean& other, double tolerance) const
{
    // The one tolerance is applied to the rotation and to the translation separately, and both
    // have to pass.
    return m_rotation.Equals(other.m_rotation, tolerance) && m_translation.Equals(other.m_translation, tolerance);
}

Storage::Settings& Euclidean::SerializeTo(Storage::Settings& node) const
{
    // The spelling belongs to the stored format: DeserializeFrom compares with the same text and
    // would skip nodes saved under another one.
    node.SetClass(QStringLiteral("C_Euclidian"));
    node.Set(QStringLiteral("m_zT"), m_translation);
    node.Set(QStringLiteral("m_zR"), m_rotation);
    return node;
}

void Euclidean::DeserializeFrom(const Storage::Settings& node)
{
    if (!node.IsClass(QStringLiteral("C_Euclidian")))
        return;
    m_translation = node.Get(QStringLiteral("m_zT"), Vector3T<double>());
    m_rotation = node.Get(QStringLiteral("m_zR"), RotationMatrix3());
}

std::ostream& operator<<(std::ostream& stream, const Euclidean& transform)
{
    const Vector3T<double> angles = transform.R().EulerAnglesInRad();
    const Vector3T<double>& translation = transform.T();
    stream << "rotation: " << angles.x << ", " << angles.y << ", " << angles.z << std::endl;
    return stream << "translation: " << translation.x << ",  " << translation.y << ", " << translation.z;
}

} // namespace Math
