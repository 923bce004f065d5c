#pragma once

#include "Keel/Point2T.h"
#include "Keel/RangeT.h"
#include "Keel/Settings.h"

#include <QPointF>

#include <initializer_list>

#include <vector>

namespace DataObjects::Private {

// Settings form of a shape's point list: class "list", version 1, one collection child "item"
// per point. A node of another class reads as no points; an unreachable item as (0, 0).
struct PointListForm
{
    std::vector<Math::Point2T<double>> points;

    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);
};

// Settings form of a shape's range: class "range" with "min" and "max"; a node of another
// class reads as (0, 0), and the minimum never exceeds the maximum read.
struct RangeForm
{
    RTE::RangeT<double> range;

    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);
};

// Positions stored as "Position1", "Position2", ... in the settings form of QPointF; a missing
// key reads as (0, 0).
void WritePositions(Storage::Settings& node, std::initializer_list<const QPointF*> positions);
void ReadPositions(const Storage::Settings& node, std::initializer_list<QPointF*> positions);

} // namespace DataObjects::Private
