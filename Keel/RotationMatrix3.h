#pragma once

#include "Keel/Point3T.h"
#include "Keel/Vector3T.h"

#include <array>
#include <iosfwd>

namespace Storage {
class Settings;
}

namespace Math {

// A 3 x 3 matrix of doubles in row-major order (M1 M2 M3 the first row), used as a rotation
// of column vectors. Nothing checks that it is orthonormal.
class RotationMatrix3
{
public:
    // The identity.
    RotationMatrix3() = default;
    RotationMatrix3(double m1, double m2, double m3, double m4, double m5, double m6, double m7, double m8,
                    double m9);
    // Rz(rz) * Ry(ry) * Rx(rx), angles in radians: rx is applied first.
    RotationMatrix3(double rx, double ry, double rz);
    explicit RotationMatrix3(const Vector3T<double>& angles);

    double& M1() { return m_m[0]; }
    double& M2() { return m_m[1]; }
    double& M3() { return m_m[2]; }
    double& M4() { return m_m[3]; }
    double& M5() { return m_m[4]; }
    double& M6() { return m_m[5]; }
    double& M7() { return m_m[6]; }
    double& M8() { return m_m[7]; }
    double& M9() { return m_m[8]; }
    double M1() const { return m_m[0]; }
    double M2() const { return m_m[1]; }
    double M3() const { return m_m[2]; }
    double M4() const { return m_m[3]; }
    double M5() const { return m_m[4]; }
    double M6() const { return m_m[5]; }
    double M7() const { return m_m[6]; }
    double M8() const { return m_m[7]; }
    double M9() const { return m_m[8]; }

    RotationMatrix3 operator*(const RotationMatrix3& other) const;
    RotationMatrix3& operator*=(const RotationMatrix3& other);
    Point3T<double> operator*(const Point3T<double>& point) const;
    Vector3T<double> operator*(const Vector3T<double>& vector) const;

    RotationMatrix3 GetTransposed() const;
    void Transpose();

    bool operator==(const RotationMatrix3& other) const;
    bool operator!=(const RotationMatrix3& other) const { return !(*this == other); }
    bool Equals(const RotationMatrix3& other, double tolerance) const;

    // The angles (rx, ry, rz) that rebuild the matrix; of the two triples of a rotation the one
    // with the smaller sum of magnitudes.
    Vector3T<double> EulerAnglesInRad() const;
    Vector3T<double> EulerAnglesInDegree() const;

    // Class "C_RMatrix3D" with the doubles "M1" to "M9"; another class leaves the matrix
    // unchanged, a missing element reads as 0.
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);

private:
    std::array<double, 9> m_m{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
};

// Three rows of "%f" elements separated by ", ", the first two ending in ";".
std::ostream& operator<<(std::ostream& stream, const RotationMatrix3& matrix);

} // namespace Math
