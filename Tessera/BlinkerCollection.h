#pragma once

#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace DataObjects {

// The positions of blinking sensor pixels, from which a blinker correction is built for one
// frame size. A correction relies on row-major order (ascending y, then x, no repeats),
// which the collection neither makes nor checks. Copies share one list: a point appended
// through one copy is seen by all.
class BlinkerCollection
{
public:
    using Points = std::vector<QPoint>;

    BlinkerCollection();
    // An empty pointer is refused.
    explicit BlinkerCollection(std::shared_ptr<Points> points);

    // A negative coordinate is refused and nothing is appended.
    void append(int x, int y);

    bool empty() const;
    std::uint64_t size() const;
    Points::const_iterator begin() const;
    Points::const_iterator cbegin() const;
    Points::const_iterator end() const;
    // Throws InvalidRequest for an empty collection.
    QPoint last() const;

    // Whether the point stands before, respectively after, position index; each search
    // stops at the first blinker of a row beyond the point's.
    bool findTopNeighbor(std::size_t index, const QPoint& point) const;
    bool findBottomNeighbor(std::size_t index, const QPoint& point) const;

private:
    std::shared_ptr<Points> m_points;
};

} // namespace DataObjects
