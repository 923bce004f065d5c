#pragma once

#include "Keel/Point2T.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <vector>

namespace DataObjects {

// Which points of a data line become XY data.
enum class XYDataExtractionMode
{
    AllPoints = 0,
    ValidPoints = 1
};

// A curve as parallel lists of x values, y values and errors of the y values, with a
// title and the names and units of both axes. There are always as many y values and
// errors as x values; the errors are 0 unless given.
class XYData
{
public:
    explicit XYData(bool hasErrors);
    // Refuses lists of different sizes.
    XYData(bool hasErrors, const QList<double>& x, const QList<double>& y, const QString& title, const QString& xName,
           const QString& xUnit, const QString& yName, const QString& yUnit);
    // A non-empty errors list must have x's size and no negative entry.
    XYData(bool hasErrors, const QList<double>& x, const QList<double>& y, const QList<double>& errors,
           const QString& title, const QString& xName, const QString& xUnit, const QString& yName,
           const QString& yUnit);
    XYData(bool hasErrors, const QList<Math::Point2T<double>>& points, const QString& title, const QString& xName,
           const QString& xUnit, const QString& yName, const QString& yUnit);
    XYData(bool hasErrors, const std::vector<Math::Point2T<double>>& points, const QString& title,
           const QString& xName, const QString& xUnit, const QString& yName, const QString& yUnit);
    XYData(const XYData& other);
    XYData(XYData&& other) noexcept;
    XYData& operator=(const XYData& other);
    XYData& operator=(XYData&& other) noexcept;
    ~XYData();

    // Refuses an error that is not at least 0, NaN included, and then appends nothing.
    void AppendPoint(const Math::Point2T<double>& point, double error);
    void AppendPoint(double x, double y, double error);

    std::size_t GetSize() const { return static_cast<std::size_t>(m_x.size()); }
    const QList<double>& GetXData() const { return m_x; }
    const QList<double>& GetYData() const { return m_y; }
    const QList<double>& GetErrors() const { return m_errors; }
    // Refuse an index not below GetSize().
    Math::Point2T<double> GetPointAt(std::size_t index) const;
    double GetErrorAt(std::size_t index) const;
    QList<Math::Point2T<double>> GetPointList() const;
    QList<QPointF> GetQPointList() const;

    // The title, else "y name [y unit] vs. x name [x unit]".
    QString GetTitle() const;
    void SetTitle(const QString& title);
    QString GetXDataName() const { return m_xName; }
    void SetXDataName(const QString& name);
    QString GetXDataUnit() const { return m_xUnit; }
    void SetXDataUnit(const QString& unit);
    QString GetYDataName() const { return m_yName; }
    void SetYDataName(const QString& name);
    QString GetYDataUnit() const { return m_yUnit; }
    void SetYDataUnit(const QString& unit);
    bool HasErrors() const { return m_hasErrors; }

private:
    QList<double> m_x;
    QList<double> m_y;
    QList<double> m_errors;
    QString m_title;
    QString m_xName;
    QString m_xUnit;
    QString m_yName;
    QString m_yUnit;
    bool m_hasErrors;
};

} // namespace DataObjects
