/*
 * Keeps pixel positions in a shared vector and searches it outward from an index, towards the
 * front or the end. Both searches give up by row, so a point can be missed when the list is not in
 * ascending row order. The iterators belong to the shared vector, so an append through any copy
 * can invalidate them.
 */
#include "Tessera/BlinkerCollection.h"

#include "Tessera/CalibrationFiles.h"

#include <algorithm>

namespace DataObjects {

BlinkerCollection::BlinkerCollection() : m_points(std::make_shared<Points>()) {}

BlinkerCollection::BlinkerCollection(std::shared_ptr<Points> points)
    : m_points(Private::notNull(std::move(points), __FILE__, __LINE__))
{
}

void BlinkerCollection::append(int x, int y)
{
    if (x < 0 || y < 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Coordinates for blinker collection must not be negative"));
    m_points->emplace_back(x, y);
}

bool BlinkerCollection::empty() const
{
    return m_points->empty();
}

std::uint64_t BlinkerCollection::size() const
{
    return m_points->size();
}

BlinkerCollection::Points::const_iterator BlinkerCollection::begin() const
{
    return m_points->cbegin();
}

BlinkerCollection::Points::const_iterator BlinkerCollection::cbegin() const
{
    return m_points->cbegin();
}

BlinkerCollection::Points::const_iterator BlinkerCollection::end() const
{
    return m_points->cend();
}

QPoint BlinkerCollection::last() const
{
    if (m_points->empty())
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("Blinker collection is empty"));
    return m_points->back();
}

bool BlinkerCollection::findTopNeighbor(std::size_t index, const QPoint& point) const
{
    if (m_points->empty() || index == 0)
        return false;
    // The limit lets an index past the end start at the last point. Testing before the decrement
    // still visits position 0 without wrapping the unsigned counter: index 3 visits 2, 1, 0.
    for (std::size_t i = std::min(index, m_points->size()); i-- > 0;) {
        const QPoint& blinker = (*m_points)[i];
        if (blinker == point)
            return true;
        if (blinker.y() < point.y())
            return false;
    }
    return false;
}

bool BlinkerCollection::findBottomNeighbor(std::size_t index, const QPoint& point) const
{
    // This also covers an empty list, and it keeps index + 1 from wrapping to 0 for the largest
    // index.
    if (index >= m_points->size())
        return false;
    for (std::size_t i = index + 1; i < m_points->size(); ++i) {
        const QPoint& blinker = (*m_points)[i];
        if (blinker == point)
            return true;
        if (blinker.y() > point.y())
            return false;
    }
    return false;
}

} // namespace DataObjects
