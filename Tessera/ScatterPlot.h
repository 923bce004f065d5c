#pragma once

#include "Tessera/AttributesContainer.h"
#include "Tessera/Variant.h"

#include "Trellis/LinearScale.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <vector>

namespace DataObjects {

// One coordinate of a scatter-plot point; only valid values take part in a projection.
struct ScatterPlotValue
{
    double value = 0.0;
    bool valid = false;
};

// A point of a scatter plot: value d belongs to dimension d.
class ScatterPlotPoint
{
public:
    ScatterPlotPoint() = default;
    ScatterPlotPoint(const std::vector<ScatterPlotValue>& pointValues);

    unsigned int GetDimension() const;

    std::vector<ScatterPlotValue> values;
};

// Points in N dimensions with a linear scale and a title per dimension, as a stand-alone
// data object. Every point added through AddPoint has the dimension of the first one, and
// from the first point on there is one scale per dimension. Titles never follow the points.
class ScatterPlot : public Variant
{
public:
    using Points = std::vector<ScatterPlotPoint>;
    using Scales = std::vector<Mv::LinearScale>;
    using Titles = std::vector<QString>;

    ScatterPlot() = default;
    ScatterPlot(const ScatterPlot& other) = default;
    ScatterPlot(ScatterPlot&& other) = default;
    // One title per scale, taken from its description.
    explicit ScatterPlot(const Scales& scales);
    ScatterPlot(const Scales& scales, const Titles& titles);
    explicit ScatterPlot(const Titles& titles);
    ScatterPlot(const Points& points, const Scales& scales, const Titles& titles);
    ScatterPlot(Points&& points, const Scales& scales, const Titles& titles);
    ScatterPlot(const Points& points, const Scales& scales);
    // n empty titles and n default scales.
    explicit ScatterPlot(unsigned int dimensions);
    ScatterPlot& operator=(const ScatterPlot& other) = default;
    ScatterPlot& operator=(ScatterPlot&& other) = default;
    ~ScatterPlot() override;

    QString getTypeIdentifier() const override;
    // The plot's attributes as the global set; no frames, no scales.
    GlobalAndFrameAttributes getAllAttributes() const override;
    std::unique_ptr<Variant> createCopy() const override;

    // A point of another dimension than the first point is dropped.
    void AddPoint(const ScatterPlotPoint& point);
    // The index must be below the point count; the dimension is not checked.
    void SetPoint(unsigned int i, const ScatterPlotPoint& point);
    const ScatterPlotPoint& GetPoint(unsigned int i) const;
    unsigned int GetPointCount() const;
    // The dimension of the first point; 0 without points.
    unsigned int GetDimensionOfPoints() const;
    void clearPoints();

    Points::iterator begin() { return m_points.begin(); }
    Points::iterator end() { return m_points.end(); }
    Points::const_iterator begin() const { return m_points.begin(); }
    Points::const_iterator end() const { return m_points.end(); }

    const Mv::LinearScale& GetScale(unsigned int d) const;
    const Scales& GetScales() const { return m_scales; }
    // The index must be below the scale count. An empty title d becomes the scale's description.
    void SetScale(unsigned int d, const Mv::LinearScale& scale);

    // Title d, else the description of scale d, else empty.
    QString GetTitle(unsigned int d) const;
    const Titles& GetTitles() const { return m_titles; }
    // The index must be below the title count.
    void setTitle(unsigned int d, const QString& title);
    bool HasTitle(const QString& title) const;
    // The first dimension with exactly this title.
    unsigned int GetDimensionOfTitle(const QString& title) const;

    // The raw values (x, y) of every point whose values x and y are both valid.
    QList<QPointF> getPoints(unsigned int xDimension, unsigned int yDimension) const;

    DataObjects::Attributes& Attributes() { return m_attributes; }
    const DataObjects::Attributes& Attributes() const { return m_attributes; }

private:
    void matchScalesToPoints();

    Titles m_titles;
    Scales m_scales;
    Points m_points;
    AttributesContainer m_attributes;
};

} // namespace DataObjects
