#pragma once

#include "Tessera/TypeIds.h"
#include "Tessera/Variant.h"

#include "Keel/Point3T.h"
#include "Keel/Vector3T.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace DataObjects {

// One vector at an arbitrary position, with the caller's identifier. The length
// follows the components.
class VectorData
{
public:
    VectorData() = default;
    VectorData(const Math::Point3T<float>& position, const Math::Vector3T<float>& components, std::uint64_t identifier);

    Math::Vector3T<float> getComponents() const { return m_components; }
    void setComponents(const Math::Vector3T<float>& components);
    float getLength() const { return m_length; }

    // Spanned by the position and the tip in x and y, with non-negative width and height.
    QRectF getVectorRect() const;

    Math::Point3T<float> position;
    std::uint64_t identifier = 0;

private:
    Math::Vector3T<float> m_components;
    float m_length = 0.0f;
};

class SparseVectorKdTreeIndexHolder;

// A 2-D k-d tree over the x and y of a field's entries. The index is bound to the tree
// object that built it, so a copied or moved tree builds its own over its own points.
class SparseVectorKdTree
{
public:
    struct Point
    {
        double x = 0.0;
        double y = 0.0;
        std::uint64_t index = 0;
    };

    SparseVectorKdTree();
    SparseVectorKdTree(const SparseVectorKdTree& other);
    SparseVectorKdTree(SparseVectorKdTree&& other);
    SparseVectorKdTree& operator=(const SparseVectorKdTree& other);
    SparseVectorKdTree& operator=(SparseVectorKdTree&& other);
    ~SparseVectorKdTree();

    // Takes the points and builds the index over them at once.
    void build(std::vector<Point> points);
    // The index field of the point nearest in x and y; empty before a build, without points,
    // or when the query has no distance to any point (not a number).
    std::optional<std::uint64_t> findNearest(const QPointF& point) const;

private:
    friend class SparseVectorKdTreeIndexHolder;

    void rebuildFromOwnPoints();

    std::vector<Point> m_points;
    std::shared_ptr<SparseVectorKdTreeIndexHolder> m_indexHolder;
};

// Vectors at scattered positions with a nearest-neighbour search. Every operation on the
// entries or the tree holds the field's recursive mutex, so one thread may fill the field
// while others search or copy it. References and iterators handed out are used unlocked.
class SparseVectorField : public Variant
{
public:
    using Entries = std::vector<VectorData>;

    SparseVectorField();
    SparseVectorField(const SparseVectorField& other);
    SparseVectorField(SparseVectorField&& other);
    SparseVectorField& operator=(const SparseVectorField& other);
    SparseVectorField& operator=(SparseVectorField&& other);
    ~SparseVectorField() override;

    QString getTypeIdentifier() const override;
    // No attributes and no scales: an empty bundle.
    GlobalAndFrameAttributes getAllAttributes() const override;
    std::unique_ptr<Variant> createCopy() const override;

    void addVector(const Math::Point3T<float>& position, const Math::Vector3T<float>& components,
                   std::uint64_t identifier);
    void addVector(const Math::Point3T<float>& position, const Math::Vector3T<double>& components,
                   std::uint64_t identifier);
    void addVector(const VectorData& vector);

    // The index must be below the entry count.
    void setVector(std::uint64_t index, const Math::Point3T<float>& position, const Math::Vector3T<float>& components,
                   std::uint64_t identifier);
    void setVector(std::uint64_t index, const Math::Point3T<float>& position,
                   const Math::Vector3T<double>& components, std::uint64_t identifier);
    void setVector(std::uint64_t index, const VectorData& vector);

    // Changes made through the reference do not reach the search until the next change
    // through the field.
    VectorData& operator[](std::uint64_t index);
    const VectorData& operator[](std::uint64_t index) const;

    Entries::iterator begin();
    Entries::iterator end();
    Entries::const_iterator begin() const;
    Entries::const_iterator end() const;

    std::uint64_t getVectorCount() const;
    // Drops the entries from count on, or appends all-zero entries up to count.
    void resize(std::uint64_t count);

    // Covers every position and every vector tip; a null rectangle without entries.
    QRectF getDataRect() const;
    // Width and height of the data rectangle, cut toward zero.
    unsigned int getWidth() const;
    unsigned int getHeight() const;

    // The list position of the entry nearest to the point in x and y; the search tree is
    // built by the first search after a change. Entries without finite x and y are never found.
    std::optional<std::uint64_t> findVectorAroundPosition(const QPointF& point) const;

private:
    void buildKdTree() const;

    Entries m_entries;
    mutable SparseVectorKdTree m_tree;
    mutable bool m_treeOutdated = true;
    mutable std::recursive_mutex m_mutex;
};

} // namespace DataObjects
