/*
 * Stores points of several values each, together with a linear scale and a title per dimension.
 * The first point sets the dimension: the scales are resized to it, and AddPoint measures later
 * points against it. Titles are kept in a separate list that may be shorter than the scales, in
 * which case GetTitle falls back to the scale's description. The indexed accessors rely on the
 * caller for valid indices.
 */
#include "Tessera/ScatterPlot.h"

#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/TypeIds.h"

#include "Keel/Exception.h"

#include <QCoreApplication>

#include <algorithm>

namespace DataObjects {

ScatterPlotPoint::ScatterPlotPoint(const std::vector<ScatterPlotValue>& pointValues) : values(pointValues) {}

unsigned int ScatterPlotPoint::GetDimension() const
{
    return static_cast<unsigned int>(values.size());
}

ScatterPlot::ScatterPlot(const Scales& scales) : m_scales(scales)
{
    m_titles.reserve(scales.size());
    for (const Mv::LinearScale& scale : scales)
        m_titles.push_back(scale.getDescription());
}

ScatterPlot::ScatterPlot(const Scales& scales, const Titles& titles) : m_titles(titles), m_scales(scales) {}

ScatterPlot::ScatterPlot(const Titles& titles) : m_titles(titles) {}

ScatterPlot::ScatterPlot(const Points& points, const Scales& scales, const Titles& titles)
    : m_titles(titles), m_scales(scales), m_points(points)
{
    matchScalesToPoints();
}

ScatterPlot::ScatterPlot(Points&& points, const Scales& scales, const Titles& titles)
    : m_titles(titles), m_scales(scales), m_points(std::move(points))
{
    // Works on m_points, because the parameter has already been moved from.
    matchScalesToPoints();
}

ScatterPlot::ScatterPlot(const Points& points, const Scales& scales) : m_scales(scales), m_points(points)
{
    matchScalesToPoints();
}

ScatterPlot::ScatterPlot(unsigned int dimensions) : m_titles(dimensions), m_scales(dimensions) {}

ScatterPlot::~ScatterPlot() = default;

QString ScatterPlot::getTypeIdentifier() const
{
    return TypeIds::ScatterPlot;
}

GlobalAndFrameAttributes ScatterPlot::getAllAttributes() const
{
    GlobalAndFrameAttributes result;
    result.global = m_attributes;
    return result;
}

std::unique_ptr<Variant> ScatterPlot::createCopy() const
{
    return std::make_unique<ScatterPlot>(*this);
}

// Cuts surplus scales or appends default ones: three scales and a first point of two values leave
// two scales. Without points the scales stay as given, so a plot can be set up before its data
// arrives. Titles are not touched.
void ScatterPlot::matchScalesToPoints()
{
    if (!m_points.empty())
        m_scales.resize(m_points.front().values.size());
}

// The first point is accepted with any dimension. Later ones of another dimension are dropped
// without notice: after a point of three values, one of two leaves the count unchanged.
void ScatterPlot::AddPoint(const ScatterPlotPoint& point)
{
    if (m_points.empty()) {
        m_points.push_back(point);
        matchScalesToPoints();
        return;
    }
    if (point.GetDimension() != GetDimensionOfPoints())
        return;
    m_points.push_back(point);
}

void ScatterPlot::SetPoint(unsigned int i, const ScatterPlotPoint& point)
{
    // The index must be below GetPointCount(), as operator[] does not check it.
    m_points[i].values = point.values;
}

const ScatterPlotPoint& ScatterPlot::GetPoint(unsigned int i) const
{
    return m_points[i];
}

unsigned int ScatterPlot::GetPointCount() const
{
    return static_cast<unsigned int>(m_points.size());
}

// Returns 0 without points, even when scales and titles exist.
unsigned int ScatterPlot::GetDimensionOfPoints() const
{
    return m_points.empty() ? 0 : m_points.front().GetDimension();
}

void ScatterPlot::clearPoints()
{
    // Scales and titles survive, but the next point added counts as the first again and may bring
    // another dimension.
    m_points.clear();
}

const Mv::LinearScale& ScatterPlot::GetScale(unsigned int d) const
{
    return m_scales[d];
}

void ScatterPlot::SetScale(unsigned int d, const Mv::LinearScale& scale)
{
    // The scale of d must already exist; only the titles grow here. With one title and d = 2 the
    // list grows to three, entry 1 stays empty and entry 2 takes the description. A title that is
    // not empty is kept.
    m_scales[d] = scale;
    if (d >= m_titles.size())
        m_titles.resize(std::size_t(d) + 1);
    if (m_titles[d].isEmpty())
        m_titles[d] = scale.getDescription();
}

QString ScatterPlot::GetTitle(unsigned int d) const
{
    // An empty title inside the list is returned as it is; the description is used only past the
    // list's end.
    if (d < m_titles.size())
        return m_titles[d];
    if (d < m_scales.size())
        return m_scales[d].getDescription();
    return {};
}

void ScatterPlot::setTitle(unsigned int d, const QString& title)
{
    // Does not extend the list, so d must be below the number of titles.
    m_titles[d] = title;
}

bool ScatterPlot::HasTitle(const QString& title) const
{
    return std::find(m_titles.begin(), m_titles.end(), title) != m_titles.end();
}

// Finds the first exact, case-sensitive match among the stored titles. Descriptions that GetTitle
// falls back to are not searched, so HasTitle is the test to make before calling this.
unsigned int ScatterPlot::GetDimensionOfTitle(const QString& title) const
{
    const auto found = std::find(m_titles.begin(), m_titles.end(), title);
    if (found == m_titles.end())
        RTE_THROW(RTE::InvalidRequest,
                  QCoreApplication::translate("DataObjects::ScatterPlot", "Dimension of title: %1 was not found.")
                      .arg(title));
    return static_cast<unsigned int>(found - m_titles.begin());
}

QList<QPointF> ScatterPlot::getPoints(unsigned int xDimension, unsigned int yDimension) const
{
    QList<QPointF> result;
    for (const ScatterPlotPoint& point : m_points) {
        // SetPoint and the constructors take points of any dimension: a point lacking either
        // value has no valid pair.
        if (xDimension >= point.values.size() || yDimension >= point.values.size())
            continue;
        const ScatterPlotValue& x = point.values[xDimension];
        const ScatterPlotValue& y = point.values[yDimension];
        // Skipped points leave no gap: if the second of three is invalid, the result has two
        // entries and its index 1 is the third point.
        if (x.valid && y.valid)
            result.append(QPointF(x.value, y.value));
    }
    return result;
}

} // namespace DataObjects
