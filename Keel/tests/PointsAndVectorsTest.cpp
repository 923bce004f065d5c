/*
 * Pins down the point and vector templates: memory layout, equality, arithmetic, text and the XML
 * form kept in settings, and then the centroid functions that work on points. The number types are
 * chosen where promotion, wrap-around or truncation would show, such as unsigned char, short and
 * the ends of the int range. The settings tests go through helpers that write a value, read it
 * back or read a given XML node over a start value. Points and vectors differ on purpose in these
 * checks: their text forms, XML keys and treatment of the class attribute are not the same.
 */
#include "GeometryTestSupport.h"

#include "Keel/Exception.h"
#include "Keel/Point4T.h"
#include "Keel/PointMath.h"
#include "Keel/SettingsQtForms.h"
#include "Keel/StorageErrors.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <type_traits>

namespace points_and_vectors_test_file {

namespace {

using namespace GeometryTest;
using Math::Point2T;
using Math::Point3T;
using Math::Point4T;
using Math::Vector2T;
using Math::Vector3T;

// Particle files map positions straight onto these layouts.
static_assert(sizeof(Point3T<float>) == 12);
// Both traits are needed to copy raw bytes into the coordinates; the size check rules out padding
// between or after them.
static_assert(std::is_standard_layout_v<Point3T<float>> && std::is_trivially_copyable_v<Point3T<float>>);
static_assert(sizeof(Vector3T<float>) == 12);
static_assert(std::is_standard_layout_v<Vector3T<float>> && std::is_trivially_copyable_v<Vector3T<float>>);
// Two bytes and four times eight bytes: neither the smallest nor the largest number type here may
// bring in padding.
static_assert(sizeof(Point2T<unsigned char>) == 2 && sizeof(Point4T<double>) == 32);

// Compares unequal to everything, itself included.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Points, NullAndEqualityFollowTheNumberType)
{
    EXPECT_TRUE(Point2T<int>().IsNull());
    EXPECT_TRUE(Point4T<unsigned char>().IsNull());
    EXPECT_TRUE(Vector3T<float>().IsNull());
    // Negative zero equals zero, so null is decided by value and not by the bit pattern.
    EXPECT_TRUE(Point3T<double>(0.0, -0.0, 0.0).IsNull());
    EXPECT_EQ(Point3T<double>(0.0, -0.0, 0.0), Point3T<double>());

    const Point3T<double> withNan(1.0, nan, 0.0);
    EXPECT_FALSE(withNan.IsNull());
    // Compares an object with itself, so a shortcut that tests the address first would break this.
    EXPECT_FALSE(withNan == withNan);
    EXPECT_TRUE(withNan != withNan);
    EXPECT_FALSE(Vector2T<double>(nan, 0.0) == Vector2T<double>(nan, 0.0));
}

TEST(Points, ConversionsKeepTheCoordinates)
{
    // This form of initialisation compiles only while the conversion from vector to point is
    // implicit.
    Point3T<unsigned short> fromVector = Vector3T<unsigned short>(1, 2, 3);
    EXPECT_EQ(fromVector, Point3T<unsigned short>(1, 2, 3));
    Point2T<unsigned char> assigned;
    assigned = Vector2T<unsigned char>(7, 8);
    EXPECT_EQ(assigned, Point2T<unsigned char>(7, 8));
    // Going down a dimension drops the last coordinate and does no division by it.
    EXPECT_EQ(Point3T<int>(4, 5, 6).ToPoint2(), Point2T<int>(4, 5));
    EXPECT_EQ(Point4T<float>(1, 2, 3, 4).ToPoint3(), Point3T<float>(1, 2, 3));
    Point4T<int> p;
    p.Set(9, 8, 7, 6);
    EXPECT_EQ(p, Point4T<int>(9, 8, 7, 6));
}

TEST(Points, DistancesAreTakenInDouble)
{
    // One direction computes 0 - 3, which would be 253 if it were kept in unsigned char. Both
    // directions must give the square root of 9 + 16.
    const Point3T<unsigned char> origin(0, 0, 0);
    const Point3T<unsigned char> corner(3, 4, 0);
    EXPECT_EQ(origin.DistanceTo(corner), 5.0);
    EXPECT_EQ(corner.DistanceTo(origin), 5.0);
    EXPECT_EQ(corner.DistanceToSqr(origin), 25.0);
    // The difference of the two ends is 4294967295, which int cannot hold, so the coordinates have
    // to become double before the subtraction.
    const Point3T<int> far(std::numeric_limits<int>::min(), 0, 0);
    EXPECT_EQ(far.DistanceToSqr(Point3T<int>(std::numeric_limits<int>::max(), 0, 0)),
              4294967295.0 * 4294967295.0);
}

TEST(Points, TextFormsUseTheCallersStream)
{
    EXPECT_EQ(text(Point3T<int>(1, 2, 3)), "(1,2,3)");
    EXPECT_EQ(text(Point2T<double>(1.5, 2)), "(1.5,2)");
    EXPECT_EQ(text(Point4T<unsigned int>(1, 2, 3, 4)), "(1,2,3,4)");
    // The stream prints an unsigned char as a character, so 65 comes out as A. The settings form
    // writes numbers instead.
    EXPECT_EQ(text(Point2T<unsigned char>(65, 66)), "(A,B)");
    std::ostringstream fixed;
    // The caller's precision reaches each coordinate, unlike the fixed six digits of the vectors.
    fixed << std::fixed << std::setprecision(2) << Point2T<float>(1.5f, 2.0f);
    EXPECT_EQ(fixed.str(), "(1.50,2.00)");
}

TEST(Vectors, TextFormsHaveSixSignificantDigits)
{
    // The two-dimensional form has a space after the opening parenthesis and the three-dimensional
    // one has none.
    EXPECT_EQ(Vector2T<double>(1.5, -2).ToString(), "( 1.5, -2)");
    EXPECT_EQ(Vector3T<int>(1, 2, 3).ToString(), "(1, 2, 3)");
    // 1e7 has eight digits, more than the six allowed, so it turns to the exponent form. Negative
    // zero keeps its sign in the text.
    EXPECT_EQ(Vector3T<double>(1.0 / 3.0, 1e7, -0.0).ToString(), "(0.333333, 1e+07, -0)");
    std::ostringstream fixed;
    fixed << std::fixed << std::setprecision(2) << Vector2T<short>(-3, 4);
    EXPECT_EQ(fixed.str(), "( -3, 4)");
    EXPECT_EQ(text(Vector3T<float>(0.5f, 1, 2)), "(0.5, 1, 2)");
}

TEST(Vectors, ArithmeticAndScalarAssignment)
{
    EXPECT_EQ(Vector2T<int>(1, 2) + Vector2T<int>(10, 20), Vector2T<int>(11, 22));
    EXPECT_EQ(Vector3T<double>(1, 2, 3) - Vector3T<double>(0.5, 0.5, 0.5), Vector3T<double>(0.5, 1.5, 2.5));
    // The last coordinate passes with either sign of zero, as the two compare equal.
    EXPECT_EQ(-Vector3T<double>(1, -2, 0), Vector3T<double>(-1, 2, -0.0));
    EXPECT_EQ(Vector2T<double>(1, 2).Dot(Vector2T<double>(3, 4)), 11.0);
    EXPECT_EQ(Vector3T<int>(1, 2, 3).Dot(Vector3T<int>(4, 5, 6)), 32);
    Vector3T<float> filled;
    // Assigning a single number sets all the coordinates to it.
    filled = 2.5f;
    EXPECT_EQ(filled, Vector3T<float>(2.5f, 2.5f, 2.5f));
}

// Results outside the number type wrap around in its width, never undefined behaviour.
TEST(Vectors, IntegerArithmeticWrapsAround)
{
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr int intMin = std::numeric_limits<int>::min();
    EXPECT_EQ(Vector2T<int>(intMax, 0) + Vector2T<int>(1, 0), Vector2T<int>(intMin, 0));
    EXPECT_EQ(Vector3T<int>(intMin, 0, 0) - Vector3T<int>(1, 0, 0), Vector3T<int>(intMax, 0, 0));
    // The negation of the lowest int is 2147483648, one too many for int, and wraps back to the
    // lowest int.
    EXPECT_EQ(-Vector3T<int>(intMin, 1, 0), Vector3T<int>(intMin, -1, 0));
    EXPECT_EQ(-Vector2T<unsigned int>(1, 0), Vector2T<unsigned int>(4294967295u, 0));
    EXPECT_EQ(-Vector2T<unsigned short>(1, 0), Vector2T<unsigned short>(65535, 0));
    // 65535 * 65535 is 4294836225. Unsigned short promotes to int, where this overflows, so the
    // product must be formed in an unsigned type; its low 16 bits are 1.
    EXPECT_EQ(Vector2T<unsigned short>(65535, 0).Dot(Vector2T<unsigned short>(65535, 0)), 1);
    // Each product is 2^30 and fits int, but their sum 2^31 does not. Its low 16 bits are 0.
    EXPECT_EQ(Vector2T<short>(-32768, -32768).Dot(Vector2T<short>(-32768, -32768)), 0);
    // 40000 is beyond short and wraps to -25536.
    EXPECT_EQ(Vector2T<short>(200, 0).Dot(Vector2T<short>(200, 0)), static_cast<short>(40000 - 65536));
    EXPECT_EQ(Vector3T<int>(65536, 0, 0).Dot(Vector3T<int>(65536, 0, 0)), 0);
    // 65536 squared is 2^32, which is 0 in 32 bits, so only 1 * 7 remains.
    EXPECT_EQ(Vector3T<unsigned int>(65536, 0, 1).Dot(Vector3T<unsigned int>(65536, 0, 7)), 7u);
}

TEST(Vectors, Normalize)
{
    // A vector of length zero has no direction and stays as it is, without a division by zero.
    Vector2T<double> zero;
    EXPECT_EQ(zero.Normalize(), Vector2T<double>());
    EXPECT_EQ(Vector3T<int>().Normalized(), Vector3T<int>());

    const Vector2T<double> unit = Vector2T<double>(3, 4).Normalized();
    EXPECT_DOUBLE_EQ(unit.x, 0.6);
    EXPECT_DOUBLE_EQ(unit.y, 0.8);
    // 3/5 and 4/5 are truncated to 0 in an integer type. Only vectors along an axis, as in the
    // next cases, keep a length of 1.
    EXPECT_EQ(Vector2T<int>(3, 4).Normalized(), Vector2T<int>(0, 0));
    EXPECT_EQ(Vector2T<int>(0, 7).Normalized(), Vector2T<int>(0, 1));
    EXPECT_EQ(Vector3T<int>(0, 0, -9).Normalized(), Vector3T<int>(0, 0, -1));
    // The square of 4000000000 is far beyond 32 bits, so the length cannot be computed in the
    // number type.
    EXPECT_EQ(Vector3T<unsigned int>(0, 4000000000u, 0).Normalized(), Vector3T<unsigned int>(0, 1, 0));
    EXPECT_EQ(Vector2T<short>(-32768, 0).Normalized(), Vector2T<short>(-1, 0));
    // The length 2147483648 is no int either; dividing by it in floating point gives exactly -1.
    EXPECT_EQ(Vector3T<int>(std::numeric_limits<int>::min(), 0, 0).Normalized(), Vector3T<int>(-1, 0, 0));

    Vector3T<float> v(0, 3, 4);
    // Normalized works on a copy and leaves v alone, while Normalize changes v and returns a
    // reference to it. Both must give the same numbers.
    const Vector3T<float> copy = v.Normalized();
    EXPECT_EQ(v, Vector3T<float>(0, 3, 4));
    EXPECT_FLOAT_EQ(copy.y, 0.6f);
    EXPECT_FLOAT_EQ(copy.z, 0.8f);
    EXPECT_EQ(&v.Normalize(), &v);
    EXPECT_EQ(v, copy);
}

TEST(Vectors, EqualsWithinATolerance)
{
    const Vector3T<unsigned int> three(3, 0, 0);
    const Vector3T<unsigned int> five(5, 0, 0);
    // The tolerance itself still counts as equal. In unsigned arithmetic 3 - 5 would be
    // 4294967294, so the order of the two must not matter.
    EXPECT_TRUE(three.Equals(five, 2));
    EXPECT_TRUE(five.Equals(three, 2));
    EXPECT_FALSE(three.Equals(five, 1));
    EXPECT_TRUE(three.Equals(three, 0));

    const Vector3T<int> low(std::numeric_limits<int>::min(), 0, 0);
    const Vector3T<int> high(std::numeric_limits<int>::max(), 0, 0);
    // The two ends of int lie 4294967295 apart, so the tolerance is a double and one less is
    // refused.
    EXPECT_TRUE(low.Equals(high, 4294967295.0));
    EXPECT_FALSE(low.Equals(high, 4294967294.0));

    EXPECT_TRUE(Vector3T<double>(1, 2, 3).Equals(Vector3T<double>(1.05, 2, 2.95), 0.1));
    // No tolerance is large enough for a NaN, not even against another NaN in the same place.
    EXPECT_FALSE(Vector3T<double>(nan, 2, 3).Equals(Vector3T<double>(nan, 2, 3), 1e9));
}

TEST(PointsAndVectors, SettingsFormsRoundTrip)
{
    // The values here and below include the ends of their number types, where a detour through a
    // narrower or signed type would show.
    EXPECT_EQ(roundTrip(Point2T<unsigned char>(255, 1)), Point2T<unsigned char>(255, 1));
    EXPECT_EQ(roundTrip(Point2T<int>(-3, 7)), Point2T<int>(-3, 7));
    EXPECT_EQ(roundTrip(Point3T<unsigned short>(65535, 0, 9)), Point3T<unsigned short>(65535, 0, 9));
    // The float must come back exactly from its text, so enough digits have to be written.
    EXPECT_EQ(roundTrip(Point3T<float>(1.25f, -2, 3e-5f)), Point3T<float>(1.25f, -2, 3e-5f));
    EXPECT_EQ(roundTrip(Point4T<unsigned int>(4294967295u, 1, 2, 3)), Point4T<unsigned int>(4294967295u, 1, 2, 3));
    EXPECT_EQ(roundTrip(Point4T<double>(0.5, -1, 2, 1e-3)), Point4T<double>(0.5, -1, 2, 1e-3));
    EXPECT_EQ(roundTrip(Vector2T<short>(-32768, 32767)), Vector2T<short>(-32768, 32767));
    EXPECT_EQ(roundTrip(Vector2T<double>(1.5, -2)), Vector2T<double>(1.5, -2));
    EXPECT_EQ(roundTrip(Vector3T<unsigned int>(1, 2, 3)), Vector3T<unsigned int>(1, 2, 3));
    EXPECT_EQ(roundTrip(Vector3T<float>(0.25f, 0, -8)), Vector3T<float>(0.25f, 0, -8));
}

TEST(PointsAndVectors, WrittenForms)
{
    EXPECT_EQ(written(Point2T<int>(1, -2)),
              q("<V class=\"point2D\">\n <X class=\"int32\" value=\"1\" />\n <Y class=\"int32\" value=\"-2\" />\n</V>"));
    EXPECT_EQ(written(Point3T<unsigned char>(1, 2, 3)),
              q("<V class=\"point3D\">\n <X class=\"uint8\" value=\"1\" />\n <Y class=\"uint8\" value=\"2\" />\n"
                " <Z class=\"uint8\" value=\"3\" />\n</V>"));
    EXPECT_EQ(written(Point4T<unsigned short>(1, 2, 3, 4)),
              q("<V class=\"point4D\">\n <X class=\"uint16\" value=\"1\" />\n <Y class=\"uint16\" value=\"2\" />\n"
                " <Z class=\"uint16\" value=\"3\" />\n <T class=\"uint16\" value=\"4\" />\n</V>"));
    EXPECT_EQ(written(Vector2T<float>(0.5f, 1)),
              q("<V class=\"Vector2D\">\n <V1 class=\"float\" value=\"0.5\" />\n <V2 class=\"float\" value=\"1\" />\n</V>"));
    // The class ends in a small d here and in a capital D for two dimensions, and the number type
    // reads uint32_t. The spelling is part of the stored form.
    EXPECT_EQ(written(Vector3T<unsigned int>(1, 2, 3)),
              q("<V class=\"Vector3d\">\n <V1 class=\"uint32_t\" value=\"1\" />\n"
                " <V2 class=\"uint32_t\" value=\"2\" />\n <V3 class=\"uint32_t\" value=\"3\" />\n</V>"));
}

// The int point and a Qt integer point share one form, so either reads what the other wrote.
TEST(PointsAndVectors, IntPointAndQtPointShareTheirForm)
{
    Storage::SettingsStringBasedDocument doc;
    doc.Set(q("Ours"), Point2T<int>(-4, 9));
    doc.Set(q("Qt"), QPoint(5, -6));
    EXPECT_EQ(doc.Get(q("Ours"), QPoint()), QPoint(-4, 9));
    EXPECT_EQ(doc.Get(q("Qt"), Point2T<int>()), Point2T<int>(5, -6));
}

TEST(PointsAndVectors, ReadingForeignNodes)
{
    // Not zero, so that a coordinate reset to 0 can be told from one left untouched.
    const Point2T<int> start(8, 8);
    // The class Point2 with small x and y is accepted as well as the form that is written.
    EXPECT_EQ(readNode(R"(<root><V class="Point2"><x class="int32" value="3"/><y class="int32" value="4"/></V></root>)",
                       start),
              Point2T<int>(3, 4));
    // A missing coordinate becomes 0; it does not keep the 8 of the start value.
    EXPECT_EQ(readNode(R"(<root><V class="point2D"><Y class="int32" value="4"/></V></root>)", start),
              Point2T<int>(0, 4));
    // A class of another dimension makes the whole node unusable: even the X that is there is not
    // taken.
    EXPECT_EQ(readNode(R"(<root><V class="point3D"><X class="int32" value="3"/></V></root>)", start),
              Point2T<int>(0, 0));
    EXPECT_EQ(readNode(R"(<root><V class="point2D"><X class="int32" value="3"/></V></root>)", Point3T<int>(8, 8, 8)),
              Point3T<int>(0, 0, 0));
    EXPECT_EQ(readNode(R"(<root><V class="x"/></root>)", Point4T<float>(1, 1, 1, 1)), Point4T<float>());

    // Vectors ignore the class: any node with the keys will do, also another template's form.
    EXPECT_EQ(readNode(R"(<root><V class="Vector3d"><V1 class="double" value="1.5"/>)"
                       R"(<V3 class="double" value="9"/></V></root>)",
                       Vector2T<double>(7, 7)),
              Vector2T<double>(1.5, 0));
    // Works without any class attribute, and the keys that are missing give 0.
    EXPECT_EQ(readNode(R"(<root><V><V2 class="int32" value="-2"/></V></root>)", Vector3T<int>(5, 5, 5)),
              Vector3T<int>(0, -2, 0));

    // A child of another value class is reported by the typed reading, an indexed entry in the
    // place of a plain key is refused with the storage error.
    bool reported = false;
    readNode(R"(<root><V class="point2D"><X class="double" value="3"/></V></root>)", start, &reported);
    EXPECT_TRUE(reported);
    EXPECT_THROW(readNode(R"(<root><V class="point2D"><X index="3" class="int32" value="1"/></V></root>)", start),
                 Storage::NotExistingSetting);
}

TEST(Centroids, WeightedAndUnweighted)
{
    using P2 = Point2T<double>;
    // An empty list of weights stands for the plain mean.
    struct Case
    {
        std::vector<P2> points;
        std::vector<double> weights;
        P2 centroid;
    };
    // With weights 1 and 3 the result is (0*1 + 2*3) / 4 = 1.5. Weights 1 and -1 add up to 0, and
    // the expected -2 is the weighted sum left undivided. No points at all give the origin.
    const Case cases[] = {
        {{P2(0, 0), P2(2, 2)}, {}, P2(1, 1)},
        {{P2(0, 0), P2(2, 2)}, {1, 3}, P2(1.5, 1.5)},
        {{P2(0, 0), P2(2, 2)}, {1, -1}, P2(-2, -2)},
        {{}, {}, P2(0, 0)},
        {{P2(3, -6)}, {0.5}, P2(3, -6)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RTE::ComputeCentroid2d(c.points, c.weights), c.centroid) << text(c.centroid);

    using P3 = Point3T<double>;
    EXPECT_EQ(RTE::ComputeCentroid3d({P3(0, 0, 0), P3(2, 4, 6), P3(4, 2, 0)}, {}), P3(2, 2, 2));
    // (0*3 + 4*1) / 4 = 1 in each coordinate.
    EXPECT_EQ(RTE::ComputeCentroid3d({P3(0, 0, 0), P3(4, 4, 4)}, {3, 1}), P3(1, 1, 1));
}

TEST(Centroids, WeightsMustMatchThePoints)
{
    // Fails when nothing is thrown; an exception of another type is not caught here and fails the
    // test through the framework.
    const auto expectRefused = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const RTE::VerificationFailed& e) {
            EXPECT_EQ(e.message(), q("Size of points and weights not identical"));
        }
    };
    using P2 = Point2T<double>;
    expectRefused([] { RTE::ComputeCentroid2d({P2(), P2(), P2()}, {1, 2}); });
    // A weight without any point is refused too, though points without weights are fine.
    expectRefused([] { RTE::ComputeCentroid3d({}, {1}); });
}

} // namespace

} // namespace points_and_vectors_test_file
