/*
 * Checks 3x3 rotation matrices and the rigid transforms that pair such a matrix with a
 * translation. Both are taken through construction, products, inversion, their text output and a
 * round trip through settings XML. The matrix tests fix the angle order, the row-wise element
 * order and the way angles are recovered; the transform tests build on these conventions. Results
 * that pass through sines and cosines are compared within a tolerance, results of whole-number
 * arithmetic exactly.
 */
#include "GeometryTestSupport.h"

#include "Keel/Euclidean.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace rotations_test_file {

namespace {

using namespace GeometryTest;
using Math::Euclidean;
using Math::Point3T;
using Math::RotationMatrix3;
using Math::Vector2T;
using Math::Vector3T;
using V = Vector3T<double>;

constexpr double pi = std::numbers::pi;
constexpr double tolerance = 1e-12;

// The values are streamed on failure because EXPECT_TRUE alone would only report that Equals
// returned false.
void expectNear(const V& actual, const V& expected, double within = tolerance)
{
    EXPECT_TRUE(actual.Equals(expected, within)) << actual.ToString() << " vs " << expected.ToString();
}

TEST(RotationMatrix3, BuildsRzRyRxAndTurnsXTowardsY)
{
    EXPECT_EQ(RotationMatrix3(), RotationMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    // A positive quarter turn takes x to y about z, y to z about x, and z to x about y, which is
    // the right-handed sense. The cosine of pi / 2 is not exactly zero in double, hence the
    // tolerance.
    expectNear(RotationMatrix3(0, 0, pi / 2) * V(1, 0, 0), V(0, 1, 0));
    expectNear(RotationMatrix3(pi / 2, 0, 0) * V(0, 1, 0), V(0, 0, 1));
    expectNear(RotationMatrix3(0, pi / 2, 0) * V(0, 0, 1), V(1, 0, 0));

    // rx is applied first, then ry, then rz.
    const RotationMatrix3 combined(0.3, -0.2, 1.1);
    EXPECT_TRUE(combined.Equals(RotationMatrix3(0, 0, 1.1) * RotationMatrix3(0, -0.2, 0) * RotationMatrix3(0.3, 0, 0),
                                tolerance));
    EXPECT_EQ(RotationMatrix3(V(0.3, -0.2, 1.1)), combined);
    // Points and vectors must turn alike; a bare rotation has no translation that could tell them
    // apart.
    const Point3T<double> point = combined * Point3T<double>(1, 2, 3);
    expectNear(V(point.x, point.y, point.z), combined * V(1, 2, 3));
}

TEST(RotationMatrix3, ProductsAndTransposes)
{
    const RotationMatrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m * RotationMatrix3(), m);
    // The first element, 1*1 + 2*4 + 3*7 = 30, shows that the nine arguments are given row by row.
    EXPECT_EQ(m * m, RotationMatrix3(30, 36, 42, 66, 81, 96, 102, 126, 150));
    RotationMatrix3 inPlace = m;
    // The operand goes on the right, so it swaps the first two columns: 1, 2, 3 becomes 2, 1, 3.
    // Multiplying from the left would swap rows instead.
    inPlace *= RotationMatrix3(0, 1, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(inPlace, RotationMatrix3(2, 1, 3, 5, 4, 6, 8, 7, 9));
    EXPECT_EQ(m.GetTransposed(), RotationMatrix3(1, 4, 7, 2, 5, 8, 3, 6, 9));
    RotationMatrix3 transposed = m;
    transposed.Transpose();
    EXPECT_EQ(transposed, m.GetTransposed());
    transposed.M2() = 10;
    EXPECT_EQ(transposed.M2(), 10);

    RotationMatrix3 withNan = m;
    withNan.M5() = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(withNan, withNan);
    // NaN fails every comparison, so even a huge tolerance must not make the matrices equal.
    EXPECT_FALSE(withNan.Equals(withNan, 1e300));
    // The difference of 0.5 is exact in binary, so this shows that the tolerance itself still
    // counts as equal.
    EXPECT_TRUE(m.Equals(RotationMatrix3(1, 2, 3, 4, 5, 6, 7, 8, 9.5), 0.5));
    EXPECT_FALSE(m.Equals(RotationMatrix3(1, 2, 3, 4, 5, 6, 7, 8, 9.5), 0.4));
}

TEST(RotationMatrix3, EulerAnglesPickTheSmallerTriple)
{
    struct Case
    {
        RotationMatrix3 matrix;
        V angles;
    };
    // Angles (x, y, z) and (x ± pi, pi - y, z ± pi) give the same rotation, so 3, 2, 1 comes back
    // as about -0.14, 1.14, -2.14, while -0.5, -1.2, 2.5 is already the smaller choice. With y at
    // pi / 2 the cosine is about 6e-17 rather than zero, so x and z can still be told apart. The
    // last two matrices have true zeros there: z is then 0, and an M7 beyond -1 or NaN must still
    // give a y angle of plus or minus pi / 2.
    const Case cases[] = {
        {RotationMatrix3(0.1, 0.2, 0.3), V(0.1, 0.2, 0.3)},
        {RotationMatrix3(3.0, 2.0, 1.0), V(3.0 - pi, pi - 2.0, 1.0 - pi)},
        {RotationMatrix3(-0.5, -1.2, 2.5), V(-0.5, -1.2, 2.5)},
        {RotationMatrix3(0.1, pi / 2, 0.3), V(0.1, pi / 2, 0.3)},
        {RotationMatrix3(0, 0, 1, 0, 1, 0, -1.0000001, 0, 0), V(0, pi / 2, 0)},
        {RotationMatrix3(0, 1, 2, 0, 1, 0, std::numeric_limits<double>::quiet_NaN(), 0, 0), V(std::atan2(1, 2), -pi / 2, 0)},
    };
    for (const Case& c : cases)
        expectNear(c.matrix.EulerAnglesInRad(), c.angles, 1e-9);

    // Every triple rebuilds its matrix, also at the gimbal lock.
    for (const V& angles : {V(0.1, 0.2, 0.3), V(3.0, 2.0, 1.0), V(0.1, pi / 2, 0.3), V(1, -pi / 2, -1)}) {
        const RotationMatrix3 matrix(angles);
        // Matrices are compared, not angles, because 3, 2, 1 legitimately returns as another
        // triple.
        EXPECT_TRUE(RotationMatrix3(matrix.EulerAnglesInRad()).Equals(matrix, 1e-9)) << angles.ToString();
    }
    expectNear(RotationMatrix3(pi / 2, 0, 0).EulerAnglesInDegree(), V(90, 0, 0), 1e-9);
}

TEST(RotationMatrix3, TextForm)
{
    EXPECT_EQ(text(RotationMatrix3()), "1.000000, 0.000000, 0.000000;\n0.000000, 1.000000, 0.000000;\n"
                                       "0.000000, 0.000000, 1.000000\n");
    // Fixed notation throughout, however large the element.
    const std::string large = text(RotationMatrix3(-1.5, 2e6, 1e-7, 0, 0, 0, 0, 0, 1e300));
    EXPECT_EQ(large.substr(0, 37), "-1.500000, 2000000.000000, 0.000000;\n");
    EXPECT_EQ(large.substr(large.size() - 8), ".000000\n");
    // The rows take 37, 30 and 329 characters, the last because 1e300 alone has 301 digits before
    // the point.
    EXPECT_GT(large.size(), 37u + 30u + 300u);
}

TEST(RotationMatrix3, SettingsForm)
{
    const RotationMatrix3 matrix(0.1, 0.2, 0.3);
    EXPECT_TRUE(roundTrip(matrix).Equals(matrix, 1e-14));
    EXPECT_TRUE(written(RotationMatrix3()).startsWith(
        q("<V class=\"C_RMatrix3D\">\n <M1 class=\"double\" value=\"1\" />\n <M2 class=\"double\" value=\"0\" />\n")));
    // Once the class name matches, absent elements become 0; they are taken neither from the
    // second argument nor from the identity.
    EXPECT_EQ(readNode(R"(<root><V class="C_RMatrix3D"><M1 class="double" value="1"/></V></root>)", matrix),
              RotationMatrix3(1, 0, 0, 0, 0, 0, 0, 0, 0));
    // A foreign class name rejects the node as a whole, and the second argument comes back
    // unchanged.
    EXPECT_EQ(readNode(R"(<root><V class="Matrix"><M1 class="double" value="1"/></V></root>)", matrix), matrix);
}

TEST(Euclidean, ComposeInvertAndTranslate)
{
    const Euclidean shift(0, 0, 0, 1, 2, 3);
    expectNear(shift * V(0, 0, 0), V(1, 2, 3));
    EXPECT_EQ(shift * Point3T<double>(0, 0, 0), Point3T<double>(1, 2, 3));

    const Euclidean a(V(0.3, -0.4, 1.2), V(1, -2, 0.5));
    const Euclidean b(RotationMatrix3(-1.0, 0.25, 2.0), V(-3, 0, 4));
    const V p(0.7, -1.1, 2.3);
    // The right operand of a product acts first.
    expectNear((a * b) * p, a * (b * p));
    Euclidean composed = a;
    composed *= b;
    EXPECT_TRUE(composed.Equals(a * b, tolerance));

    EXPECT_TRUE((a * a.GetInverted()).Equals(Euclidean(), tolerance));
    expectNear(a.GetInverted() * (a * p), p);

    const Euclidean rotated(RotationMatrix3(0, 0, pi / 2), V(0, 0, 0));
    Euclidean moved = rotated;
    moved.Translate(V(1, 0, 0));
    // Translate moves along the transform's own turned axes: x points to y after the quarter turn,
    // so (1, 0, 0) adds (0, 1, 0). The two-dimensional (0, 2) below then adds (-2, 0, 0) and
    // leaves z alone.
    expectNear(moved.T(), V(0, 1, 0));
    moved.Translate(Vector2T<double>(0, 2));
    expectNear(moved.T(), V(-2, 1, 0));

    Euclidean turned = shift * RotationMatrix3(0, 0, pi / 2);
    // A rotation multiplied from the right changes only the rotation part, so the translation
    // stays exactly the same.
    EXPECT_EQ(turned.T(), V(1, 2, 3));
    turned *= RotationMatrix3(0, 0, -pi / 2);
    EXPECT_TRUE(turned.R().Equals(RotationMatrix3(), tolerance));
    turned.setTranslation(V(0, 0, 0));
    turned.setRotationMatrix(RotationMatrix3());
    EXPECT_EQ(turned, Euclidean());
    EXPECT_NE(turned, shift);
}

TEST(Euclidean, TextForm)
{
    // The identity's M7 is a positive zero, and negating its arcsine prints the y angle as -0.
    EXPECT_EQ(text(Euclidean()), "rotation: 0, -0, 0\ntranslation: 0,  0, 0");
    // Built from angles, M7 is -sin(0) = -0, and the y angle -asin(-0) a positive zero.
    EXPECT_EQ(text(Euclidean(0.5, 0, 0, 1.5, -2, 3)), "rotation: 0.5, 0, 0\ntranslation: 1.5,  -2, 3");
}

TEST(Euclidean, SettingsForm)
{
    const Euclidean transform(V(0.1, 0.2, 0.3), V(1, 2, 3));
    const Euclidean read = roundTrip(transform);
    EXPECT_TRUE(read.Equals(transform, 1e-14));
    const QString xml = written(transform);
    EXPECT_TRUE(xml.startsWith(q("<V class=\"C_Euclidian\">\n <m_zT class=\"Vector3d\">\n")));
    // The translation is written ahead of the rotation.
    EXPECT_LT(xml.indexOf(q("<m_zT")), xml.indexOf(q("<m_zR class=\"C_RMatrix3D\">")));

    EXPECT_EQ(readNode(R"(<root><V class="C_Euclidian"/></root>)", transform), Euclidean());
    // A rotation node of the wrong class falls back to the identity, not to the rotation of the
    // second argument.
    EXPECT_EQ(readNode(R"(<root><V class="C_Euclidian"><m_zR class="other"/></V></root>)", transform), Euclidean());
    EXPECT_EQ(readNode(R"(<root><V class="Other"/></root>)", transform), transform);
}

} // namespace

} // namespace rotations_test_file
