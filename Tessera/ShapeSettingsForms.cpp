/*
 * Converts the point lists, ranges and positions of shapes to and from settings nodes. The two
 * forms mark their node with a class and, on reading, reset their own value before they check it,
 * so a node of another class leaves the default rather than old data. Positions carry no class and
 * are matched by their number alone.
 */
#include "Tessera/ShapeSettingsForms.h"

#include "Keel/SettingsQtForms.h"
#include "Keel/StorageErrors.h"

namespace DataObjects::Private {

namespace {
const QString listClass = QStringLiteral("list");
const QString itemKey = QStringLiteral("item");
const QString rangeClass = QStringLiteral("range");
const QString minKey = QStringLiteral("min");
const QString maxKey = QStringLiteral("max");

QString positionKey(int number)
{
    return QStringLiteral("Position%1").arg(number);
}
} // namespace

Storage::Settings& PointListForm::SerializeTo(Storage::Settings& node) const
{
    node.SetVersion(1);
    node.SetClass(listClass);
    for (const auto& point : points) {
        if (const auto item = node.AppendCollectionNode(itemKey))
            point.SerializeTo(*item);
    }
    return node;
}

void PointListForm::DeserializeFrom(const Storage::Settings& node)
{
    points.clear();
    if (!node.IsClass(listClass))
        return;
    const unsigned long long count = node.Count(itemKey);
    for (unsigned long long i = 0; i < count; ++i) {
        Math::Point2T<double> point;
        try {
            point.DeserializeFrom(*node.GetCollectionNode(itemKey, i));
        } catch (const Storage::NotExistingSetting&) {
            // A plain "item" or a gap in the indices: the point stays (0, 0).
        }
        // Appended outside the try block, so an unreachable item still takes its place and later
        // points keep their index.
        points.push_back(point);
    }
}

Storage::Settings& RangeForm::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(rangeClass);
    node.Set(minKey, range.min);
    node.Set(maxKey, range.max);
    return node;
}

void RangeForm::DeserializeFrom(const Storage::Settings& node)
{
    range = RTE::RangeT<double>();
    if (!node.IsClass(rangeClass))
        return;
    range.min = node.Get(minKey, 0.0);
    range.max = node.Get(maxKey, 0.0);
    // The minimum gives way: 5 and 2 are read as (2, 2), and a minimum of 3 without a stored
    // maximum as (0, 0).
    if (range.min > range.max)
        range.min = range.max;
}

void WritePositions(Storage::Settings& node, std::initializer_list<const QPointF*> positions)
{
    int number = 0;
    // The pre-increment starts the numbering at 1; ReadPositions() must be given its pointers in
    // the same order.
    for (const QPointF* position : positions)
        node.Set(positionKey(++number), *position);
}

void ReadPositions(const Storage::Settings& node, std::initializer_list<QPointF*> positions)
{
    int number = 0;
    for (QPointF* position : positions)
        *position = node.Get(positionKey(++number), QPointF());
}

} // namespace DataObjects::Private
