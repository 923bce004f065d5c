#include "Tessera/SparseVectorField.h"

#include "Tessera/GlobalAndFrameAttributes.h"

#include "Keel/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Readable rectangles in failure messages; found by argument lookup in the global namespace.
inline void PrintTo(const QRectF& rect, std::ostream* os)
{
    *os << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}

namespace sparse_vector_field_test_file {

using DataObjects::SparseVectorField;
using DataObjects::SparseVectorKdTree;
using DataObjects::VectorData;
using Point = Math::Point3T<float>;
using Vector = Math::Vector3T<float>;

namespace {

SparseVectorField fieldAt(const std::vector<std::pair<float, float>>& positions)
{
    SparseVectorField field;
    std::uint64_t id = 100;
    for (const auto& [x, y] : positions)
        field.addVector(Point(x, y, 0), Vector(0, 0, 0), id++);
    return field;
}

double squaredDistance(const VectorData& entry, const QPointF& query)
{
    const double dx = double(entry.position.x) - query.x();
    const double dy = double(entry.position.y) - query.y();
    return dx * dx + dy * dy;
}

// The smallest squared distance from the query to any entry, as a plain scan finds it.
double nearestByScan(const SparseVectorField& field, const QPointF& query)
{
    double best = std::numeric_limits<double>::infinity();
    for (const VectorData& entry : field)
        best = std::min(best, squaredDistance(entry, query));
    return best;
}

struct Rect
{
    const char* name;
    Point position;
    Vector components;
    QRectF rect;
    float length;
};

void PrintTo(const Rect& c, std::ostream* os)
{
    *os << c.name;
}

class VectorRects : public ::testing::TestWithParam<Rect>
{
};

TEST_P(VectorRects, SpanPositionAndTipWithNonNegativeExtent)
{
    const VectorData vector(GetParam().position, GetParam().components, 7);
    EXPECT_EQ(vector.getVectorRect(), GetParam().rect);
    EXPECT_FLOAT_EQ(vector.getLength(), GetParam().length);
    EXPECT_EQ(vector.identifier, 7u);
    EXPECT_EQ(vector.position, GetParam().position);
    EXPECT_EQ(vector.getComponents(), GetParam().components);
}

INSTANTIATE_TEST_SUITE_P(
    SparseVectorField, VectorRects,
    ::testing::Values(Rect{"down_right", Point(1, 2, 0), Vector(3, -4, 0), QRectF(1, -2, 3, 4), 5},
                      Rect{"up_left", Point(1, 2, 9), Vector(-3, 4, 12), QRectF(-2, 2, 3, 4), 13},
                      Rect{"vertical", Point(5, 5, 0), Vector(0, 2, 0), QRectF(5, 5, 0, 2), 2},
                      Rect{"zero", Point(-1, -1, 0), Vector(0, 0, 0), QRectF(-1, -1, 0, 0), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SparseVectorField, VectorDataStartsAtZeroAndKeepsItsLengthWithTheComponents)
{
    VectorData vector;
    EXPECT_EQ(vector.position, Point(0, 0, 0));
    EXPECT_EQ(vector.identifier, 0u);
    EXPECT_EQ(vector.getComponents(), Vector(0, 0, 0));
    EXPECT_EQ(vector.getLength(), 0.0f);

    vector.setComponents(Vector(2, 3, 6));
    EXPECT_FLOAT_EQ(vector.getLength(), 7);
}

// The length is the float nearest to the exact Euclidean length, from the subnormals to the
// largest float and beyond.
TEST(SparseVectorField, VectorLengthsOverTheWholeFloatRange)
{
    const float largest = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Vector components;
        float length;
    };
    const Case cases[] = {
        {Vector(std::ldexp(3.0f, 64), std::ldexp(4.0f, 64), 0), std::ldexp(5.0f, 64)},
        {Vector(std::ldexp(-2.0f, 120), std::ldexp(3.0f, 120), std::ldexp(-6.0f, 120)), std::ldexp(7.0f, 120)},
        {Vector(largest, 0, 0), largest},
        {Vector(0, -largest, std::ldexp(1.0f, 100)), largest},
        {Vector(largest, largest, 0), inf},
        {Vector(std::ldexp(3.0f, -84), std::ldexp(4.0f, -84), 0), std::ldexp(5.0f, -84)},
        {Vector(std::ldexp(3.0f, -140), 0, std::ldexp(-4.0f, -140)), std::ldexp(5.0f, -140)},
        {Vector(0, std::ldexp(1.0f, -149), 0), std::ldexp(1.0f, -149)},
        {Vector(1e38f, 1e-38f, -1e-45f), 1e38f},
        {Vector(-inf, 1, 0), inf},
    };
    for (const Case& c : cases) {
        const VectorData vector(Point(0, 0, 0), c.components, 1);
        EXPECT_EQ(vector.getLength(), c.length) << c.components.x << " " << c.components.y << " " << c.components.z;
    }
    const VectorData unknown(Point(0, 0, 0), Vector(std::numeric_limits<float>::quiet_NaN(), 1, 1), 1);
    EXPECT_TRUE(std::isnan(unknown.getLength()));
}

TEST(SparseVectorField, ANewFieldIsEmptyEverywhere)
{
    const SparseVectorField field;
    EXPECT_EQ(field.getVectorCount(), 0u);
    EXPECT_TRUE(field.getDataRect().isNull());
    EXPECT_EQ(field.getWidth(), 0u);
    EXPECT_EQ(field.getHeight(), 0u);
    EXPECT_FALSE(field.findVectorAroundPosition(QPointF(0, 0)).has_value());
    EXPECT_EQ(field.begin(), field.end());
}

TEST(SparseVectorField, IsADataObjectWithoutAttributes)
{
    SparseVectorField field = fieldAt({{1, 1}, {2, 2}});
    EXPECT_EQ(field.getTypeIdentifier(), QStringLiteral("SparseVectorField"));
    EXPECT_EQ(DataObjects::SparseVectorFieldTypeId, QStringLiteral("SparseVectorField"));

    const DataObjects::GlobalAndFrameAttributes attributes = field.getAllAttributes();
    EXPECT_TRUE(attributes.global.isEmpty());
    EXPECT_TRUE(attributes.frames.empty());
    EXPECT_TRUE(attributes.scalesX.empty());

    const std::unique_ptr<DataObjects::Variant> copy = field.createCopy();
    field.resize(0);
    const auto* sparse = dynamic_cast<const SparseVectorField*>(copy.get());
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(sparse->getVectorCount(), 2u);
    EXPECT_EQ(sparse->findVectorAroundPosition(QPointF(2.1, 2.1)), 1u);
}

struct Search
{
    double x;
    double y;
    std::uint64_t index;
};

TEST(SparseVectorField, FindsTheNearestEntryInXAndY)
{
    SparseVectorField field = fieldAt({{0, 0}, {10, 0}});
    // Far away in z, nearest in x and y: z plays no part.
    field.addVector(Point(0, 10, -1000), Vector(1, 1, 1), 9);
    for (const Search& c : {Search{4, 0, 0}, Search{6, 0, 1}, Search{-50, -50, 0}, Search{1, 9, 2}, Search{10, 1, 1}})
        EXPECT_EQ(field.findVectorAroundPosition(QPointF(c.x, c.y)), c.index) << c.x << ", " << c.y;
}

TEST(SparseVectorField, AgreesWithAPlainScanOverManyEntries)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<float> coordinate(-500, 500);
    SparseVectorField field;
    // Clusters and duplicates as well as spread entries, so leaves split unevenly.
    for (std::uint64_t i = 0; i < 3000; ++i) {
        const float x = i % 7 == 0 ? 3.0f : coordinate(random);
        const float y = i % 11 == 0 ? float(i % 5) : coordinate(random);
        field.addVector(Point(x, y, coordinate(random)), Vector(1, 0, 0), i);
    }
    std::uniform_real_distribution<double> query(-600, 600);
    for (int q = 0; q < 500; ++q) {
        const QPointF point(query(random), query(random));
        const std::optional<std::uint64_t> found = field.findVectorAroundPosition(point);
        ASSERT_TRUE(found.has_value());
        ASSERT_LT(*found, field.getVectorCount());
        EXPECT_EQ(squaredDistance(field[*found], point), nearestByScan(field, point))
            << point.x() << ", " << point.y();
    }
}

TEST(SparseVectorField, EntriesWithoutFinitePositionsAreNeverFound)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0, 100);
    SparseVectorField field;
    SparseVectorField finite;
    for (std::uint64_t i = 0; i < 2000; ++i) {
        Point position(coordinate(random), coordinate(random), 0);
        if (i % 97 == 5)
            position.x = i % 2 ? nan : (i % 3 ? inf : -inf);
        field.addVector(position, Vector(0, 0, 0), i);
        if (std::isfinite(position.x))
            finite.addVector(position, Vector(0, 0, 0), i);
    }
    std::uniform_real_distribution<double> query(-10, 110);
    for (int q = 0; q < 300; ++q) {
        const QPointF point(query(random), query(random));
        const std::optional<std::uint64_t> found = field.findVectorAroundPosition(point);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(squaredDistance(field[*found], point), nearestByScan(finite, point));
    }
    EXPECT_FALSE(field.findVectorAroundPosition(QPointF(std::nan(""), 1)).has_value());

    SparseVectorField unplaced = fieldAt({{nan, 0}, {0, inf}});
    EXPECT_FALSE(unplaced.findVectorAroundPosition(QPointF(0, 0)).has_value());
    EXPECT_EQ(unplaced.getWidth(), 0u);
}

TEST(SparseVectorField, ChangesThroughTheFieldReachTheNextSearch)
{
    SparseVectorField field = fieldAt({{0, 0}, {10, 0}});
    EXPECT_EQ(field.findVectorAroundPosition(QPointF(5, 5)), 0u);

    field.addVector(Point(5, 5, 0), Vector(0, 0, 0), 3);
    EXPECT_EQ(field.findVectorAroundPosition(QPointF(5, 5)), 2u);

    field.setVector(2, Point(20, 0, 0), Math::Vector3T<double>(0.5, 0, 0), 4);
    EXPECT_EQ(field.findVectorAroundPosition(QPointF(19, 0)), 2u);
    EXPECT_EQ(field[2].getComponents(), Vector(0.5f, 0, 0));
    EXPECT_EQ(field[2].identifier, 4u);

    field.setVector(0, VectorData(Point(30, 0, 0), Vector(0, 0, 0), 5));
    EXPECT_EQ(field.findVectorAroundPosition(QPointF(29, 0)), 0u);

    field.resize(1);
    EXPECT_EQ(field.findVectorAroundPosition(QPointF(10, 0)), 0u);
}

TEST(SparseVectorField, ChangesThroughReferencesWaitForTheNextMarkingChange)
{
    SparseVectorField field = fieldAt({{0, 0}, {10, 0}});
    EXPECT_EQ(field.findVectorAroundPosition(QPointF(1, 0)), 0u);

    field[1].position = Point(1, 0, 0);
    field[0].position = Point(-10, 0, 0);
    EXPECT_EQ(field.findVectorAroundPosition(QPointF(1, 0)), 0u);

    field.addVector(Point(100, 100, 0), Vector(0, 0, 0), 0);
    EXPECT_EQ(field.findVectorAroundPosition(QPointF(1, 0)), 1u);
}

TEST(SparseVectorField, ResizeAppendsZeroEntries)
{
    SparseVectorField field;
    field.resize(3);
    ASSERT_EQ(field.getVectorCount(), 3u);
    for (const VectorData& entry : field) {
        EXPECT_EQ(entry.position, Point(0, 0, 0));
        EXPECT_EQ(entry.identifier, 0u);
        EXPECT_EQ(entry.getLength(), 0.0f);
    }
    const std::optional<std::uint64_t> found = field.findVectorAroundPosition(QPointF(1, 1));
    ASSERT_TRUE(found.has_value());
    EXPECT_LT(*found, 3u);
}

TEST(SparseVectorField, IndicesBeyondTheEntriesAreRefused)
{
    SparseVectorField field = fieldAt({{0, 0}});
    EXPECT_THROW(field.setVector(1, Point(0, 0, 0), Vector(0, 0, 0), 0), RTE::PreconditionFailed);
    EXPECT_THROW(field[1], RTE::PreconditionFailed);
    EXPECT_THROW(std::as_const(field)[5], RTE::PreconditionFailed);
    EXPECT_EQ(field.getVectorCount(), 1u);
}

TEST(SparseVectorField, DataRectCoversPositionsAndTips)
{
    SparseVectorField field;
    field.addVector(Point(1, 2, 0), Vector(3, -4, 0), 0);
    EXPECT_EQ(field.getDataRect(), QRectF(1, -2, 3, 4));

    field.addVector(Point(-1, 0, 0), Math::Vector3T<double>(0.5, 6.5, 0), 1);
    EXPECT_EQ(field.getDataRect(), QRectF(-1, -2, 5, 8.5));
    EXPECT_EQ(field.getWidth(), 5u);
    EXPECT_EQ(field.getHeight(), 8u);

    SparseVectorField narrow;
    narrow.addVector(Point(0, 0, 0), Math::Vector3T<double>(2.7, 0.5, 0), 0);
    EXPECT_EQ(narrow.getWidth(), 2u);
    EXPECT_EQ(narrow.getHeight(), 0u);
}

TEST(SparseVectorField, AssignmentReplacesTheSearchedEntries)
{
    SparseVectorField target = fieldAt({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(target.findVectorAroundPosition(QPointF(2, 0)), 2u);

    const SparseVectorField source = fieldAt({{50, 50}});
    target = source;
    EXPECT_EQ(target.getVectorCount(), 1u);
    EXPECT_EQ(target.findVectorAroundPosition(QPointF(2, 0)), 0u);

    SparseVectorField moved = fieldAt({{7, 7}, {8, 8}});
    target = std::move(moved);
    EXPECT_EQ(target.findVectorAroundPosition(QPointF(8, 8)), 1u);

    SparseVectorField& self = target;
    target = self;
    EXPECT_EQ(target.getVectorCount(), 2u);
    EXPECT_EQ(target.findVectorAroundPosition(QPointF(8, 8)), 1u);
}

TEST(SparseVectorField, CopiesAndMovesSearchTheirOwnEntries)
{
    auto source = std::make_unique<SparseVectorField>(fieldAt({{0, 0}, {10, 0}}));
    EXPECT_EQ(source->findVectorAroundPosition(QPointF(9, 0)), 1u);

    SparseVectorField copy(*source);
    SparseVectorField moved(std::move(*source));
    EXPECT_EQ(source->getVectorCount(), 0u);
    EXPECT_FALSE(source->findVectorAroundPosition(QPointF(9, 0)).has_value());
    source.reset();

    EXPECT_EQ(copy.findVectorAroundPosition(QPointF(9, 0)), 1u);
    EXPECT_EQ(moved.findVectorAroundPosition(QPointF(1, 0)), 0u);
}

TEST(SparseVectorField, CopiedAndMovedTreesKeepAnswering)
{
    auto tree = std::make_unique<SparseVectorKdTree>();
    EXPECT_FALSE(tree->findNearest(QPointF(0, 0)).has_value());
    tree->build({{0, 0, 40}, {10, 0, 41}});

    const SparseVectorKdTree copy(*tree);
    SparseVectorKdTree assigned;
    assigned = *tree;
    const SparseVectorKdTree moved(std::move(*tree));
    EXPECT_FALSE(tree->findNearest(QPointF(0, 0)).has_value());
    // The source's points change under a new build and then vanish.
    tree->build({{100, 100, 7}});
    tree.reset();

    for (const SparseVectorKdTree* t : {&copy, static_cast<const SparseVectorKdTree*>(&assigned), &moved}) {
        EXPECT_EQ(t->findNearest(QPointF(1, 0)), 40u);
        EXPECT_EQ(t->findNearest(QPointF(9, 0)), 41u);
    }

    SparseVectorKdTree target;
    target.build({{5, 5, 1}});
    target = SparseVectorKdTree(copy);
    EXPECT_EQ(target.findNearest(QPointF(9, 0)), 41u);

    SparseVectorKdTree empty;
    target = empty;
    EXPECT_FALSE(target.findNearest(QPointF(9, 0)).has_value());
}

// One thread fills the field while one searches it and one copies it; the copies must always
// be whole. Built with the thread sanitizer, this shows any access that the locks miss.
TEST(SparseVectorField, FillingSearchingAndCopyingRunSideBySide)
{
    constexpr std::uint64_t Count = 1500;
    SparseVectorField field;
    std::atomic<bool> filled{false};

    std::thread filler([&] {
        for (std::uint64_t i = 0; i < Count; ++i)
            field.addVector(Point(float(i), 0, 0), Vector(1, 0, 0), i);
        filled = true;
    });
    std::thread searcher([&] {
        for (int round = 0; round < 400 || !filled; ++round) {
            const std::uint64_t known = field.getVectorCount();
            if (known == 0)
                continue;
            const std::optional<std::uint64_t> found = field.findVectorAroundPosition(QPointF(double(known - 1), 0));
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, known - 1);
        }
    });
    std::vector<std::uint64_t> badCopies;
    std::thread copier([&] {
        SparseVectorField assigned;
        for (int round = 0; round < 400 || !filled; ++round) {
            const SparseVectorField copy(field);
            assigned = field;
            for (const SparseVectorField* f : {&copy, static_cast<const SparseVectorField*>(&assigned)}) {
                std::uint64_t i = 0;
                for (const VectorData& entry : *f) {
                    if (entry.identifier != i || entry.position.x != float(i))
                        badCopies.push_back(i);
                    ++i;
                }
            }
        }
    });
    filler.join();
    searcher.join();
    copier.join();

    EXPECT_TRUE(badCopies.empty());
    EXPECT_EQ(field.getVectorCount(), Count);
    EXPECT_EQ(field.findVectorAroundPosition(QPointF(700.2, 3)), 700u);
}

} // namespace

} // namespace sparse_vector_field_test_file
