/*
 * Implements a rotation as nine doubles stored row by row, indices 0 to 8 being M1 to M9. Points
 * and vectors are turned through one shared helper, and saving and loading walk the array with one
 * key table. Reading angles back depends on the layout that the angle constructor writes, so the
 * two must change together.
 */
#include "Keel/RotationMatrix3.h"

#include "Keel/Settings.h"

#include <fmt/format.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <utility>

namespace Math {

namespace {

// Entry i is the key of m_m[i] for both writing and reading, so the order here fixes the stored
// layout.
const std::array<const char*, 9> elementKeys{"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"};

// Each result coordinate is the dot product of one matrix row with v. No offset is added, so
// points and vectors turn alike about the origin.
template <class V>
V Rotate(const std::array<double, 9>& m, const V& v)
{
    return V(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
             m[6] * v.x + m[7] * v.y + m[8] * v.z);
}

} // namespace

RotationMatrix3::RotationMatrix3(double m1, double m2, double m3, double m4, double m5, double m6, double m7,
                                 double m8, double m9)
    : m_m{m1, m2, m3, m4, m5, m6, m7, m8, m9}
{
}

RotationMatrix3::RotationMatrix3(double rx, double ry, double rz)
{
    const double sa = std::sin(rx), ca = std::cos(rx);
    const double sb = std::sin(ry), cb = std::cos(ry);
    const double sc = std::sin(rz), cc = std::cos(rz);
    // Rz * Ry * Rx multiplied out. With rz = pi/2 and the other angles 0, M2 is -1 and M4 is 1,
    // which turns the x axis onto the y axis. EulerAnglesInRad uses that M7 is -sin(ry) and that
    // M1, M4, M8 and M9 share the factor cos(ry).
    m_m = {cc * cb, cc * sa * sb - sc * ca, cc * ca * sb + sc * sa,
           sc * cb, sc * sa * sb + cc * ca, sc * ca * sb - cc * sa,
           -sb,     cb * sa,                cb * ca};
}

RotationMatrix3::RotationMatrix3(const Vector3T<double>& angles) : RotationMatrix3(angles.x, angles.y, angles.z)
{
}

RotationMatrix3 RotationMatrix3::operator*(const RotationMatrix3& other) const
{
    // A separate result keeps both operands unchanged while they are read, so m *= m works as
    // well. In a * b, b acts first on a column vector.
    RotationMatrix3 product;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            product.m_m[row * 3 + column] = m_m[row * 3] * other.m_m[column] +
                                            m_m[row * 3 + 1] * other.m_m[3 + column] +
                                            m_m[row * 3 + 2] * other.m_m[6 + column];
    return product;
}

RotationMatrix3& RotationMatrix3::operator*=(const RotationMatrix3& other)
{
    return *this = *this * other;
}

Point3T<double> RotationMatrix3::operator*(const Point3T<double>& point) const
{
    return Rotate(m_m, point);
}

Vector3T<double> RotationMatrix3::operator*(const Vector3T<double>& vector) const
{
    return Rotate(m_m, vector);
}

RotationMatrix3 RotationMatrix3::GetTransposed() const
{
    RotationMatrix3 transposed(*this);
    transposed.Transpose();
    return transposed;
}

void RotationMatrix3::Transpose()
{
    // Swaps the three pairs mirrored across the diagonal. For an orthonormal matrix the result is
    // the inverse rotation.
    std::swap(m_m[1], m_m[3]);
    std::swap(m_m[2], m_m[6]);
    std::swap(m_m[5], m_m[7]);
}

bool RotationMatrix3::operator==(const RotationMatrix3& other) const
{
    for (std::size_t i = 0; i < m_m.size(); ++i)
        if (!(m_m[i] == other.m_m[i]))
            return false;
    return true;
}

bool RotationMatrix3::Equals(const RotationMatrix3& other, double tolerance) const
{
    // The limit is inclusive and applies to each element on its own; the negated comparison makes
    // a NaN difference count as unequal.
    for (std::size_t i = 0; i < m_m.size(); ++i)
        if (!(std::abs(m_m[i] - other.m_m[i]) <= tolerance))
            return false;
    return true;
}

Vector3T<double> RotationMatrix3::EulerAnglesInRad() const
{
    const double s = M7();
    if (!(s >= -1.0 && s <= 1.0))
        return Vector3T<double>(std::atan2(M2(), M3()), s <= -1.0 ? std::numbers::pi / 2 : -std::numbers::pi / 2, 0.0);

    const double theta1 = -std::asin(s);
    const double theta2 = std::numbers::pi - theta1;
    const double c1 = std::cos(theta1);
    const double c2 = std::cos(theta2);
    if (c1 > 0.0 && c2 > 0.0) {
        // Only at +-pi/2, where both cosines are tiny: the gimbal lock.
        const double theta = std::abs(theta2) > std::abs(theta1) ? theta1 : theta2;
        return Vector3T<double>(std::atan2(M8(), M9()), theta, std::atan2(M4(), M1()));
    }

    // Both arguments of each atan2 below carry the factor cos(ry). Multiplying by its sign cancels
    // a negative factor, which would otherwise shift the angle by pi.
    const double sign1 = c1 > 0.0 ? 1.0 : -1.0;
    const double sign2 = -sign1;
    const Vector3T<double> a(std::atan2(sign1 * M8(), sign1 * M9()), theta1, std::atan2(sign1 * M4(), sign1 * M1()));
    const Vector3T<double> b(std::atan2(sign2 * M8(), sign2 * M9()), theta2, std::atan2(sign2 * M4(), sign2 * M1()));
    // For rx = 3, ry = 0.1, rz = 3 the first triple sums to 6.1 and the second, about (-0.14,
    // 3.04, -0.14), to 3.32, so the second is returned. A tie keeps the first.
    const double sumA = std::abs(a.x) + std::abs(a.y) + std::abs(a.z);
    const double sumB = std::abs(b.x) + std::abs(b.y) + std::abs(b.z);
    return sumB < sumA ? b : a;
}

Vector3T<double> RotationMatrix3::EulerAnglesInDegree() const
{
    const Vector3T<double> radians = EulerAnglesInRad();
    const auto degrees = [](double angle) { return angle * 180.0 / std::numbers::pi; };
    return Vector3T<double>(degrees(radians.x), degrees(radians.y), degrees(radians.z));
}

Storage::Settings& RotationMatrix3::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(QStringLiteral("C_RMatrix3D"));
    for (std::size_t i = 0; i < m_m.size(); ++i)
        node.Set(QString::fromLatin1(elementKeys[i]), m_m[i]);
    return node;
}

void RotationMatrix3::DeserializeFrom(const Storage::Settings& node)
{
    if (!node.IsClass(QStringLiteral("C_RMatrix3D")))
        return;
    for (std::size_t i = 0; i < m_m.size(); ++i)
        m_m[i] = node.Get(QString::fromLatin1(elementKeys[i]), 0.0);
}

std::ostream& operator<<(std::ostream& stream, const RotationMatrix3& matrix)
{
    const double elements[9] = {matrix.M1(), matrix.M2(), matrix.M3(), matrix.M4(), matrix.M5(),
                                matrix.M6(), matrix.M7(), matrix.M8(), matrix.M9()};
    for (int row = 0; row < 3; ++row)
        stream << fmt::format("{:f}, {:f}, {:f}{}\n", elements[row * 3], elements[row * 3 + 1],
                              elements[row * 3 + 2], row < 2 ? ";" : "");
    return stream;
}

} // namespace Math
