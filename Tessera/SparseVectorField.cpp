/*
 * Stores vectors at scattered positions and finds the one nearest to a point through a nanoflann
 * k-d tree that is built on demand. Adding, replacing or resizing entries only marks the tree as
 * outdated; the next search rebuilds it from the entry list and translates the hit back to a list
 * position. Copying or moving a field transfers the entries but not the tree, which the receiving
 * field builds at its own first search. The mutex has to be recursive because the search holds it
 * while calling the rebuild, which locks it again.
 */
#include "Tessera/SparseVectorField.h"

#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/PixelValueRule.h"

#include "Keel/Exception.h"

#include <nanoflann.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DataObjects {

const QString SparseVectorFieldTypeId = QStringLiteral("SparseVectorField");

// The nanoflann index over the points of one tree, which its adaptor reads in place.
class SparseVectorKdTreeIndexHolder
{
public:
    class DataAdaptor
    {
    public:
        explicit DataAdaptor(const SparseVectorKdTree& tree) : m_tree(tree) {}

        std::size_t kdtree_get_point_count() const { return m_tree.m_points.size(); }
        double kdtree_get_pt(std::size_t i, std::size_t dimension) const
        {
            const SparseVectorKdTree::Point& point = m_tree.m_points[i];
            return dimension == 0 ? point.x : point.y;
        }
        // No precomputed bounding box: the index measures the points itself.
        template <class BoundingBox>
        bool kdtree_get_bbox(BoundingBox&) const
        {
            return false;
        }

    private:
        // Refers to the tree object, not to a copy of its points. The tree must therefore outlive
        // the index, and its points must not change while the index is in use.
        const SparseVectorKdTree& m_tree;
    };

    using Metric = nanoflann::L2_Simple_Adaptor<double, DataAdaptor, double, std::uint64_t>;
    using Index = nanoflann::KDTreeSingleIndexAdaptor<Metric, DataAdaptor, 2, std::uint64_t>;

    // Leaves of up to 10 points are searched one by one; the value affects speed, not which
    // distance is the smallest.
    static constexpr std::size_t LeafSize = 10;

    // Builds the index over the tree's points at once.
    explicit SparseVectorKdTreeIndexHolder(const SparseVectorKdTree& tree)
        : m_adaptor(std::make_shared<DataAdaptor>(tree)),
          m_index(std::make_shared<Index>(2, *m_adaptor, nanoflann::KDTreeSingleIndexAdaptorParams(LeafSize)))
    {
    }

    const Index& index() const { return *m_index; }

private:
    // Declared before the index, which keeps a reference to the adaptor: members are created in
    // this order and destroyed in reverse.
    std::shared_ptr<DataAdaptor> m_adaptor;
    std::shared_ptr<Index> m_index;
};

namespace {

Math::Vector3T<float> asFloat(const Math::Vector3T<double>& components)
{
    return Math::Vector3T<float>(float(components.x), float(components.y), float(components.z));
}

// A width or height cut toward zero through a signed 64-bit number; one that has no such
// number (not a number, infinite, beyond 2^63) gives 0.
unsigned int cutExtent(double extent)
{
    // 2^63, which a double holds exactly. The negated test below also catches a value that is not
    // a number, since both comparisons are then false.
    constexpr double Limit = 9223372036854775808.0;
    if (!(extent > -Limit && extent < Limit))
        return 0;
    // The first cast is defined for the range checked above, and the second keeps the low bits:
    // 12.9 gives 12, and a negative extent would wrap.
    return static_cast<unsigned int>(static_cast<std::int64_t>(extent));
}

} // namespace

VectorData::VectorData(const Math::Point3T<float>& position_, const Math::Vector3T<float>& components,
                       std::uint64_t identifier_)
    : position(position_), identifier(identifier_)
{
    setComponents(components);
}

// The only place that changes the components, so the stored length cannot fall out of step with
// them. Components 3, 4, 0 give length 5.
void VectorData::setComponents(const Math::Vector3T<float>& components)
{
    m_components = components;
    // Squares of floats are exact in double and stay inside its range, so neither end of the
    // float range overflows or underflows on the way.
    const double x = components.x, y = components.y, z = components.z;
    m_length = Private::NearestFloat(std::sqrt(x * x + y * y + z * z));
}

// Handles vectors pointing left or up by ordering start and tip first: position x 5 with component
// -2 has its tip at 3, giving left 3 and width 2.
QRectF VectorData::getVectorRect() const
{
    const float tipX = position.x + m_components.x;
    const float tipY = position.y + m_components.y;
    const float left = std::min(position.x, tipX);
    const float top = std::min(position.y, tipY);
    const float width = std::max(position.x, tipX) - left;
    const float height = std::max(position.y, tipY) - top;
    return QRectF(left, top, width, height);
}

SparseVectorKdTree::SparseVectorKdTree() = default;

// The index is not shared, because it reads the points of the other tree object. A source that was
// never built gives an unbuilt copy.
SparseVectorKdTree::SparseVectorKdTree(const SparseVectorKdTree& other) : m_points(other.m_points)
{
    if (other.m_indexHolder)
        rebuildFromOwnPoints();
}

SparseVectorKdTree::SparseVectorKdTree(SparseVectorKdTree&& other) : m_points(std::move(other.m_points))
{
    // Read before the reset below, which would otherwise hide that the source had an index.
    const bool built = other.m_indexHolder != nullptr;
    other.m_points.clear();
    other.m_indexHolder.reset();
    if (built)
        rebuildFromOwnPoints();
}

SparseVectorKdTree& SparseVectorKdTree::operator=(const SparseVectorKdTree& other)
{
    if (this != &other) {
        // The old index goes before the points it reads are replaced.
        m_indexHolder.reset();
        m_points = other.m_points;
        if (other.m_indexHolder)
            rebuildFromOwnPoints();
    }
    return *this;
}

SparseVectorKdTree& SparseVectorKdTree::operator=(SparseVectorKdTree&& other)
{
    if (this != &other) {
        const bool built = other.m_indexHolder != nullptr;
        m_indexHolder.reset();
        m_points = std::move(other.m_points);
        other.m_points.clear();
        other.m_indexHolder.reset();
        if (built)
            rebuildFromOwnPoints();
    }
    return *this;
}

SparseVectorKdTree::~SparseVectorKdTree() = default;

void SparseVectorKdTree::build(std::vector<Point> points)
{
    m_indexHolder.reset();
    m_points = std::move(points);
    rebuildFromOwnPoints();
}

void SparseVectorKdTree::rebuildFromOwnPoints()
{
    // Dropped first: should the new build fail, no index over other points remains.
    m_indexHolder.reset();
    // Indexes the points as they are now, so callers must have put the new points in place first.
    m_indexHolder = std::make_shared<SparseVectorKdTreeIndexHolder>(*this);
}

std::optional<std::uint64_t> SparseVectorKdTree::findNearest(const QPointF& point) const
{
    if (!m_indexHolder || m_points.empty())
        return std::nullopt;
    const double query[2] = {point.x(), point.y()};
    std::uint64_t nearest = 0;
    double squaredDistance = std::numeric_limits<double>::max();
    // Room for one result: the search keeps the closest point and writes its place in the point
    // list to nearest.
    nanoflann::KNNResultSet<double, std::uint64_t> result(1);
    result.init(&nearest, &squaredDistance);
    m_indexHolder->index().findNeighbors(result, query, nanoflann::SearchParams());
    // Without this check the initial 0 in nearest would be returned as a hit.
    if (result.size() == 0)
        return std::nullopt;
    // The place in the tree can differ from the place in the field. If entry 1 of three was left
    // out for its position, tree point 1 carries index 2.
    return m_points[nearest].index;
}

SparseVectorField::SparseVectorField() = default;

SparseVectorField::SparseVectorField(const SparseVectorField& other) : Variant(other)
{
    // Takes both mutexes without risk of deadlock when two threads copy in opposite directions.
    // The new field's outdated flag starts as true, so the tree need not be copied.
    std::scoped_lock lock(m_mutex, other.m_mutex);
    m_entries = other.m_entries;
}

SparseVectorField::SparseVectorField(SparseVectorField&& other) : Variant(other)
{
    std::scoped_lock lock(m_mutex, other.m_mutex);
    m_entries = std::move(other.m_entries);
    // Leaves the source defined as empty and ready for new entries.
    other.m_entries.clear();
    other.m_treeOutdated = true;
}

SparseVectorField& SparseVectorField::operator=(const SparseVectorField& other)
{
    // Even a self-assignment marks the tree as outdated, so changes made earlier through
    // references reach the next search.
    if (this == &other) {
        std::lock_guard lock(m_mutex);
        m_treeOutdated = true;
        return *this;
    }
    std::scoped_lock lock(m_mutex, other.m_mutex);
    m_entries = other.m_entries;
    m_treeOutdated = true;
    return *this;
}

SparseVectorField& SparseVectorField::operator=(SparseVectorField&& other)
{
    // Kept apart because the path below would clear the field's own entries.
    if (this == &other) {
        std::lock_guard lock(m_mutex);
        m_treeOutdated = true;
        return *this;
    }
    std::scoped_lock lock(m_mutex, other.m_mutex);
    m_entries = std::move(other.m_entries);
    other.m_entries.clear();
    m_treeOutdated = true;
    other.m_treeOutdated = true;
    return *this;
}

SparseVectorField::~SparseVectorField() = default;

QString SparseVectorField::getTypeIdentifier() const
{
    return SparseVectorFieldTypeId;
}

GlobalAndFrameAttributes SparseVectorField::getAllAttributes() const
{
    return GlobalAndFrameAttributes();
}

std::unique_ptr<Variant> SparseVectorField::createCopy() const
{
    return std::make_unique<SparseVectorField>(*this);
}

void SparseVectorField::addVector(const Math::Point3T<float>& position, const Math::Vector3T<float>& components,
                                  std::uint64_t identifier)
{
    addVector(VectorData(position, components, identifier));
}

void SparseVectorField::addVector(const Math::Point3T<float>& position, const Math::Vector3T<double>& components,
                                  std::uint64_t identifier)
{
    // Narrowed before the entry is made, so its length is computed from the float components that
    // are stored.
    addVector(VectorData(position, asFloat(components), identifier));
}

void SparseVectorField::addVector(const VectorData& vector)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back(vector);
    m_treeOutdated = true;
}

void SparseVectorField::setVector(std::uint64_t index, const Math::Point3T<float>& position,
                                  const Math::Vector3T<float>& components, std::uint64_t identifier)
{
    setVector(index, VectorData(position, components, identifier));
}

void SparseVectorField::setVector(std::uint64_t index, const Math::Point3T<float>& position,
                                  const Math::Vector3T<double>& components, std::uint64_t identifier)
{
    setVector(index, VectorData(position, asFloat(components), identifier));
}

void SparseVectorField::setVector(std::uint64_t index, const VectorData& vector)
{
    std::lock_guard lock(m_mutex);
    // Checked under the lock, so no other thread can shrink the list between the check and the
    // write.
    RTE_EXPECTS(index < m_entries.size());
    m_entries[index] = vector;
    m_treeOutdated = true;
}

// The lock ends on return. Adding entries may reallocate the list and so invalidate the reference,
// as does a resize that drops the entry.
VectorData& SparseVectorField::operator[](std::uint64_t index)
{
    std::lock_guard lock(m_mutex);
    RTE_EXPECTS(index < m_entries.size());
    return m_entries[index];
}

const VectorData& SparseVectorField::operator[](std::uint64_t index) const
{
    std::lock_guard lock(m_mutex);
    RTE_EXPECTS(index < m_entries.size());
    return m_entries[index];
}

// begin and end lock separately, so a loop over the field needs other threads to keep from adding
// or resizing until it is done.
SparseVectorField::Entries::iterator SparseVectorField::begin()
{
    std::lock_guard lock(m_mutex);
    return m_entries.begin();
}

SparseVectorField::Entries::iterator SparseVectorField::end()
{
    std::lock_guard lock(m_mutex);
    return m_entries.end();
}

SparseVectorField::Entries::const_iterator SparseVectorField::begin() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.begin();
}

SparseVectorField::Entries::const_iterator SparseVectorField::end() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.end();
}

std::uint64_t SparseVectorField::getVectorCount() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

void SparseVectorField::resize(std::uint64_t count)
{
    std::lock_guard lock(m_mutex);
    m_entries.resize(count);
    m_treeOutdated = true;
}

QRectF SparseVectorField::getDataRect() const
{
    std::lock_guard lock(m_mutex);
    if (m_entries.empty())
        return QRectF();
    // Starts from the first entry, not from a null rectangle, which would pull the origin into the
    // result. Entries spanning x 10 to 12 and 4 to 5 give left 4 and width 8.
    const QRectF first = m_entries.front().getVectorRect();
    double left = first.left();
    double right = first.right();
    double top = first.top();
    double bottom = first.bottom();
    for (const VectorData& entry : m_entries) {
        const QRectF rect = entry.getVectorRect();
        left = std::min(left, rect.left());
        right = std::max(right, rect.right());
        top = std::min(top, rect.top());
        bottom = std::max(bottom, rect.bottom());
    }
    return QRectF(left, top, right - left, bottom - top);
}

unsigned int SparseVectorField::getWidth() const
{
    // A span from 0.5 to 4.2 gives 3. Each call walks the whole list again, and entries may change
    // between asking for width and height.
    return cutExtent(getDataRect().width());
}

unsigned int SparseVectorField::getHeight() const
{
    return cutExtent(getDataRect().height());
}

std::optional<std::uint64_t> SparseVectorField::findVectorAroundPosition(const QPointF& point) const
{
    // Held over both rebuild and search, so no other thread can replace the tree while it is being
    // read.
    std::lock_guard lock(m_mutex);
    if (m_entries.empty())
        return std::nullopt;
    if (m_treeOutdated)
        buildKdTree();
    return m_tree.findNearest(point);
}

void SparseVectorField::buildKdTree() const
{
    std::lock_guard lock(m_mutex);
    std::vector<SparseVectorKdTree::Point> points;
    points.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const double x = m_entries[i].position.x;
        const double y = m_entries[i].position.y;
        // A position without finite coordinates is nearest to no point, and inside the
        // tree it would misplace the splits that the other entries are found by.
        if (std::isfinite(x) && std::isfinite(y))
            points.push_back({x, y, i});
    }
    m_tree.build(std::move(points));
    // Cleared only after the build has succeeded; if it throws, the next search tries again.
    m_treeOutdated = false;
}

} // namespace DataObjects
