/*
 * Holds a curve as three parallel lists, x, y and error, together with its title and axis labels.
 * The constructors and AppendPoint keep the lists equally long, which is why the accessors can
 * test an index against the x list alone and use it on the others. The point lists are assembled
 * anew from the lists on each call.
 */
#include "Tessera/XYData.h"

#include "Keel/Exception.h"

#include <utility>

namespace DataObjects {

namespace {

void VerifyIndex(std::size_t index, std::size_t size)
{
    // The index is unsigned, so this one comparison is enough, and an empty curve refuses index 0.
    RTE_VERIFY(index < size, QStringLiteral("Invalid index."));
}

} // namespace

XYData::XYData(bool hasErrors) : m_hasErrors(hasErrors) {}

// The errors start as one 0 per x value. The size check in the body then ties y to the same
// length.
XYData::XYData(bool hasErrors, const QList<double>& x, const QList<double>& y, const QString& title,
               const QString& xName, const QString& xUnit, const QString& yName, const QString& yUnit)
    : m_x(x), m_y(y), m_errors(x.size(), 0.0), m_title(title), m_xName(xName), m_xUnit(xUnit), m_yName(yName),
      m_yUnit(yUnit), m_hasErrors(hasErrors)
{
    RTE_VERIFY(x.size() == y.size(), QStringLiteral("Mismatching size of x and y data."));
}

XYData::XYData(bool hasErrors, const QList<double>& x, const QList<double>& y, const QList<double>& errors,
               const QString& title, const QString& xName, const QString& xUnit, const QString& yName,
               const QString& yUnit)
    : XYData(hasErrors, x, y, title, xName, xUnit, yName, yUnit)
{
    // An empty list means no errors were given: the zeros set by the delegated constructor stay,
    // and hasErrors is not changed by it.
    if (errors.isEmpty())
        return;
    RTE_VERIFY(errors.size() == x.size(), QStringLiteral("Mismatching size of values and errors."));
    for (double error : errors)
        RTE_VERIFY(!(error < 0.0), QStringLiteral("Errors must not be negative."));
    // Assigned only after the size and every entry have passed.
    m_errors = errors;
}

// The lists cannot differ in length here, since each point supplies one x and one y, so no size
// check is needed.
XYData::XYData(bool hasErrors, const QList<Math::Point2T<double>>& points, const QString& title,
               const QString& xName, const QString& xUnit, const QString& yName, const QString& yUnit)
    : m_errors(points.size(), 0.0), m_title(title), m_xName(xName), m_xUnit(xUnit), m_yName(yName), m_yUnit(yUnit),
      m_hasErrors(hasErrors)
{
    m_x.reserve(points.size());
    m_y.reserve(points.size());
    for (const auto& point : points) {
        m_x.append(point.x);
        m_y.append(point.y);
    }
}

// Copies the points into a QList first so that the constructor above does the splitting.
XYData::XYData(bool hasErrors, const std::vector<Math::Point2T<double>>& points, const QString& title,
               const QString& xName, const QString& xUnit, const QString& yName, const QString& yUnit)
    : XYData(hasErrors, QList<Math::Point2T<double>>(points.begin(), points.end()), title, xName, xUnit, yName,
             yUnit)
{
}

XYData::XYData(const XYData& other) = default;
XYData::XYData(XYData&& other) noexcept = default;
XYData& XYData::operator=(const XYData& other) = default;
XYData& XYData::operator=(XYData&& other) noexcept = default;
XYData::~XYData() = default;

void XYData::AppendPoint(const Math::Point2T<double>& point, double error)
{
    AppendPoint(point.x, point.y, error);
}

void XYData::AppendPoint(double x, double y, double error)
{
    // Tested before the first append; a refusal in between would leave the three lists with
    // different lengths.
    RTE_VERIFY(error >= 0.0, QStringLiteral("The error must not be negative."));
    m_x.append(x);
    m_y.append(y);
    m_errors.append(error);
}

Math::Point2T<double> XYData::GetPointAt(std::size_t index) const
{
    VerifyIndex(index, GetSize());
    // QList is indexed with the signed qsizetype, hence the casts once the index is known to be in
    // range.
    return Math::Point2T<double>(m_x[qsizetype(index)], m_y[qsizetype(index)]);
}

double XYData::GetErrorAt(std::size_t index) const
{
    VerifyIndex(index, GetSize());
    return m_errors[qsizetype(index)];
}

QList<Math::Point2T<double>> XYData::GetPointList() const
{
    QList<Math::Point2T<double>> points;
    points.reserve(m_x.size());
    for (qsizetype i = 0; i < m_x.size(); ++i)
        points.append(Math::Point2T<double>(m_x[i], m_y[i]));
    return points;
}

QList<QPointF> XYData::GetQPointList() const
{
    QList<QPointF> points;
    points.reserve(m_x.size());
    for (qsizetype i = 0; i < m_x.size(); ++i)
        points.append(QPointF(m_x[i], m_y[i]));
    return points;
}

QString XYData::GetTitle() const
{
    // The default is put together on each call and not stored, so it follows later changes of
    // names and units until a non-empty title is set. For example, y "v" in "m/s" over x "t" in
    // "s" gives "v [m/s] vs. t [s]".
    if (!m_title.isEmpty())
        return m_title;
    // One pass, so that a "%" in a name cannot pull in a later text.
    return QStringLiteral("%1 [%2] vs. %3 [%4]").arg(m_yName, m_yUnit, m_xName, m_xUnit);
}

void XYData::SetTitle(const QString& title)
{
    m_title = title;
}

void XYData::SetXDataName(const QString& name)
{
    m_xName = name;
}

void XYData::SetXDataUnit(const QString& unit)
{
    m_xUnit = unit;
}

void XYData::SetYDataName(const QString& name)
{
    m_yName = name;
}

void XYData::SetYDataUnit(const QString& unit)
{
    m_yUnit = unit;
}

} // namespace DataObjects
