/*
 * Implements a curve of points that keeps NaN coordinates out. Whole point vectors are stored
 * first and then filtered by removeNanPoints, while single points are tested before they are
 * stored. Titles fall back to a text made from the y scale, and isXYPlotEquidistant judges the
 * spacing of the x values from outside the class.
 */
#include "Tessera/XYPlot.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace DataObjects {

namespace {

// Only the coordinates count; a NaN uncertainty does not cause a point to be dropped.
bool HasNaN(const XYPlotPoint& point)
{
    return std::isnan(point.x) || std::isnan(point.y);
}

} // namespace

XYPlot::XYPlot(const QString& id, std::vector<XYPlotPoint>&& points, const Mv::LinearScale& xScale,
               const Mv::LinearScale& yScale)
    : m_id(id), m_xScale(xScale), m_yScale(yScale), m_points(std::move(points))
{
    removeNanPoints();
}

XYPlot::XYPlot(const QString& id, const std::vector<XYPlotPoint>& points, const Mv::LinearScale& xScale,
               const Mv::LinearScale& yScale)
    : m_id(id), m_xScale(xScale), m_yScale(yScale), m_points(points)
{
    removeNanPoints();
}

XYPlot::XYPlot(const QString& id, const Mv::LinearScale& xScale, const Mv::LinearScale& yScale)
    : m_id(id), m_xScale(xScale), m_yScale(yScale)
{
}

// The delegated copy takes everything over, including title, units and attributes, and only then
// is the id replaced.
XYPlot::XYPlot(const QString& id, const XYPlot& other) : XYPlot(other)
{
    m_id = id;
}

XYPlot::XYPlot(const XYPlot& other) = default;
XYPlot::XYPlot(XYPlot&& other) noexcept = default;
XYPlot& XYPlot::operator=(const XYPlot& other) = default;
XYPlot& XYPlot::operator=(XYPlot&& other) noexcept = default;
XYPlot::~XYPlot() = default;

QString XYPlot::getTitle() const
{
    return m_title.isEmpty() ? GetDefaultTitle() : m_title;
}

void XYPlot::setTitle(QString title)
{
    m_title = std::move(title);
}

void XYPlot::setScaleX(Mv::LinearScale scale)
{
    m_xScale = std::move(scale);
}

void XYPlot::setScaleY(Mv::LinearScale scale)
{
    m_yScale = std::move(scale);
}

void XYPlot::setUnits(RTE::PreferredUnits units)
{
    m_units = units;
}

void XYPlot::setAttributes(AttributesContainer attributes)
{
    m_attributes = std::move(attributes);
}

void XYPlot::modifyAttributes(std::function<void(Attributes&)>&& modify)
{
    modify(m_attributes);
}

void XYPlot::addPoint(XYPlotPoint point)
{
    if (!HasNaN(point))
        m_points.push_back(point);
}

void XYPlot::setPoint(unsigned int index, XYPlotPoint point)
{
    // A refused point leaves the old one in place, so the size and the other indices stay as they
    // were.
    if (!HasNaN(point))
        m_points[index] = point;
}

void XYPlot::setPoints(std::vector<XYPlotPoint> points)
{
    m_points = std::move(points);
    removeNanPoints();
}

bool XYPlot::areAllPointsValid() const
{
    // True for a plot without points.
    return std::all_of(m_points.begin(), m_points.end(), [](const XYPlotPoint& p) { return p.valid; });
}

bool XYPlot::hasUncertainties() const
{
    return std::any_of(m_points.begin(), m_points.end(), [](const XYPlotPoint& p) { return !(p.uncertainty == 0.0); });
}

QString XYPlot::GetDefaultTitle() const
{
    const QString unit = m_yScale.getUnit();
    if (unit.isEmpty())
        return m_yScale.getDescription();
    return m_yScale.getDescription() + QStringLiteral(" [%1]").arg(unit);
}

void XYPlot::removeNanPoints()
{
    // The remaining points keep their order but close up: of three points with a NaN in the middle
    // one, the last moves from index 2 to index 1.
    m_points.erase(std::remove_if(m_points.begin(), m_points.end(), HasNaN), m_points.end());
}

bool isXYPlotEquidistant(const XYPlot& plot)
{
    std::vector<double> x;
    for (const XYPlotPoint& point : plot)
        if (point.valid || !HasNaN(point))
            x.push_back(point.x);
    // Below three values there is at most one step, so nothing to compare; this also covers the
    // access to x[1] below.
    if (x.size() < 3)
        return true;
    // For x values 0, 1 and 2.1 the range is 2.1 and the tolerance 0.0000021. The second step
    // differs from the first by 0.1, so the plot is not even.
    const double tolerance = std::abs(x.back() - x.front()) / 1000000.0;
    const double first = x[1] - x[0];
    // Starts at the second step, as the first is the reference. Comparing with that one step, not
    // with the previous one, keeps small deviations from adding up unnoticed.
    for (std::size_t i = 1; i + 1 < x.size(); ++i)
        if (std::abs((x[i + 1] - x[i]) - first) >= tolerance)
            return false;
    return true;
}

} // namespace DataObjects
