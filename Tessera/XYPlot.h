#pragma once

#include "Tessera/AttributesContainer.h"

#include "Keel/PreferredUnits.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace DataObjects {

// One point of an XY plot. The XY-plot sets write points in bulk as raw memory, so this
// layout is a file layout: x at 0, y at 8, valid at 16, uncertainty at 24, 32 bytes.
struct XYPlotPoint
{
    double x = 0.0;
    double y = 0.0;
    bool valid = true;
    // Of the y value; 0 means none.
    double uncertainty = 0.0;
};

static_assert(sizeof(XYPlotPoint) == 32);
static_assert(offsetof(XYPlotPoint, x) == 0);
static_assert(offsetof(XYPlotPoint, y) == 8);
static_assert(offsetof(XYPlotPoint, valid) == 16);
static_assert(offsetof(XYPlotPoint, uncertainty) == 24);

// An identified curve of points with x and y scales, a title, preferred units and
// attributes. No point has a NaN x or y: points that do are dropped as they come in
// (points changed in place through the iterators are not tested).
class XYPlot
{
public:
    XYPlot(const QString& id, std::vector<XYPlotPoint>&& points, const Mv::LinearScale& xScale,
           const Mv::LinearScale& yScale);
    XYPlot(const QString& id, const std::vector<XYPlotPoint>& points, const Mv::LinearScale& xScale,
           const Mv::LinearScale& yScale);
    XYPlot(const QString& id, const Mv::LinearScale& xScale, const Mv::LinearScale& yScale);
    // A copy of other under another id.
    XYPlot(const QString& id, const XYPlot& other);
    XYPlot(const XYPlot& other);
    XYPlot(XYPlot&& other) noexcept;
    XYPlot& operator=(const XYPlot& other);
    XYPlot& operator=(XYPlot&& other) noexcept;
    virtual ~XYPlot();

    QString getId() const { return m_id; }

    // The title, else the y scale's description with " [unit]" when it has a unit.
    QString getTitle() const;
    void setTitle(QString title);

    const Mv::LinearScale& getScaleX() const { return m_xScale; }
    const Mv::LinearScale& getScaleY() const { return m_yScale; }
    void setScaleX(Mv::LinearScale scale);
    void setScaleY(Mv::LinearScale scale);

    RTE::PreferredUnits getUnits() const { return m_units; }
    void setUnits(RTE::PreferredUnits units);

    const AttributesContainer& getAttributes() const { return m_attributes; }
    void setAttributes(AttributesContainer attributes);
    // Calls the function once with the attributes; an empty function throws std::bad_function_call.
    void modifyAttributes(std::function<void(Attributes&)>&& modify);

    unsigned int getSize() const { return static_cast<unsigned int>(m_points.size()); }
    const std::vector<XYPlotPoint>& getPoints() const { return m_points; }
    // The index of the point accessors must be below getSize(); it is not tested.
    const XYPlotPoint& getPoint(unsigned int index) const { return m_points[index]; }
    std::vector<XYPlotPoint>::iterator begin() { return m_points.begin(); }
    std::vector<XYPlotPoint>::iterator end() { return m_points.end(); }
    std::vector<XYPlotPoint>::const_iterator begin() const { return m_points.begin(); }
    std::vector<XYPlotPoint>::const_iterator end() const { return m_points.end(); }

    // A point with a NaN x or y changes nothing.
    void addPoint(XYPlotPoint point);
    void setPoint(unsigned int index, XYPlotPoint point);
    void setPoints(std::vector<XYPlotPoint> points);

    bool isPointValid(unsigned int index) const { return m_points[index].valid; }
    void setPointValid(unsigned int index, bool valid) { m_points[index].valid = valid; }
    bool areAllPointsValid() const;
    // Whether some uncertainty is not 0; a NaN uncertainty counts.
    bool hasUncertainties() const;

private:
    QString GetDefaultTitle() const;
    void removeNanPoints();

    QString m_id;
    Mv::LinearScale m_xScale;
    Mv::LinearScale m_yScale;
    std::vector<XYPlotPoint> m_points;
    QString m_title;
    AttributesContainer m_attributes;
    RTE::PreferredUnits m_units;
};

// Whether the x values step evenly: every step within a millionth of the whole x range
// of the first step. Fewer than three points are even; a range of 0 is not.
bool isXYPlotEquidistant(const XYPlot& plot);

} // namespace DataObjects
