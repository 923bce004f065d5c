/*
 * Writes figures as text records and appends them to one string attribute. Each add function works
 * out a default name, starts a Record, chains the key lines in a fixed order and ends with
 * appendTo, the step that changes the attributes. AddShapeToOverlayAttribute sits on top: it picks
 * the add function by the shape's type id, turns the geometry into points, radii or a rectangle,
 * and leaves the name empty so that the default is used.
 */
#include "Tessera/AddShapeToOverlayAttribute.h"

#include "Tessera/EllipseShape.h"
#include "Tessera/PolygonShape.h"
#include "Tessera/RectangleShape.h"

#include "Keel/Exception.h"

namespace DataObjects {

namespace {

const std::string overlayName = "Overlay";

QString number(double value)
{
    // Six significant digits: 1234.5678 is written as 1234.57 and 1234567 as 1.23457e+06.
    return QString::number(value, 'g', 6);
}

QString pair(const QPointF& point, const QString& separator)
{
    return number(point.x()) + separator + number(point.y());
}

// A line feed would end the line and let the rest read as keys or further records.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Collects one record line by line.
class Record
{
public:
    Record(const char* type, const QString& name, const QString& defaultName)
    {
        add("Type", QString::fromLatin1(type));
        add("Name", oneLine(name.isEmpty() ? defaultName : name));
    }

    // Returns the record itself so that calls can be chained. The value is written as given, so
    // free text has to pass through oneLine before it gets here.
    Record& add(const char* key, const QString& value)
    {
        m_text += QString::fromLatin1(key) + QLatin1Char('=') + value + QLatin1Char('\n');
        return *this;
    }
    Record& add(const char* key, int value) { return add(key, QString::number(value)); }

    void appendTo(Attributes& attributes) const
    {
        QString overlay = attributes.contains(overlayName) ? attributes.attributeValue(overlayName).toString()
                                                           : QString();
        // The old text is kept in front, so records stay in the order they were added. m_text
        // already ends its last line, which makes the extra line feed the empty line that closes
        // the record.
        attributes.setAttributeValue(overlayName, overlay + m_text + QLatin1Char('\n'));
    }

private:
    QString m_text;
};

} // namespace

void addEllipse(Attributes& attributes, const QPointF& center, float xRadius, float yRadius, float rotationAngle,
                int penColor, int lineWidth, int fillColor, QString name)
{
    const QString defaultName = QStringLiteral("Ellipse ") + pair(center, QStringLiteral("/")) +
                                QStringLiteral(" rx=") + number(xRadius) + QStringLiteral(" ry=") + number(yRadius);
    Record("Ellipse", name, defaultName)
        .add("PenColor", penColor)
        .add("FillColor", fillColor)
        .add("LineWidth", lineWidth)
        .add("Center", pair(center, QStringLiteral(" ")))
        .add("XRadius", number(xRadius))
        .add("YRadius", number(yRadius))
        .add("RotAngle", number(rotationAngle))
        .appendTo(attributes);
}

void addFilledRect(Attributes& attributes, const QRectF& rectangle, int penColor, int fillColor, int lineWidth,
                   QString name)
{
    const QPointF topLeft(rectangle.x(), rectangle.y());
    // A rectangle at (10, 20), 30 wide and 40 high, yields the points "10 20" and "40 60" and the
    // default name "Rect 10/20 40/60".
    const QPointF bottomRight(rectangle.x() + rectangle.width(), rectangle.y() + rectangle.height());
    const QString defaultName = QStringLiteral("Rect ") + pair(topLeft, QStringLiteral("/")) + QLatin1Char(' ') +
                                pair(bottomRight, QStringLiteral("/"));
    Record("Rect", name, defaultName)
        .add("PenColor", penColor)
        .add("FillColor", fillColor)
        .add("LineWidth", lineWidth)
        .add("Point", pair(topLeft, QStringLiteral(" ")))
        .add("Point", pair(bottomRight, QStringLiteral(" ")))
        .appendTo(attributes);
}

void addRect(Attributes& attributes, const QRectF& rectangle, int penColor, int lineWidth, QString name)
{
    // Fill and width are both int, so swapping them would compile: the -1 must stay in front of
    // lineWidth.
    addFilledRect(attributes, rectangle, penColor, -1, lineWidth, std::move(name));
}

void addLine(Attributes& attributes, const QPointF& first, const QPointF& second, int penColor, int lineWidth,
             int arrowFlags, QString name)
{
    const QString defaultName = QStringLiteral("Line ") + pair(first, QStringLiteral("/")) + QLatin1Char(' ') +
                                pair(second, QStringLiteral("/"));
    // Flags of 2 write SArrow=0 and EArrow=1, and 3 writes 1 for both; higher bits have no effect.
    Record("Line", name, defaultName)
        .add("PenColor", penColor)
        .add("FillColor", -1)
        .add("LineWidth", lineWidth)
        .add("Point", pair(first, QStringLiteral(" ")))
        .add("Point", pair(second, QStringLiteral(" ")))
        .add("SArrow", (arrowFlags & 1) != 0 ? 1 : 0)
        .add("EArrow", (arrowFlags & 2) != 0 ? 1 : 0)
        .appendTo(attributes);
}

void addPolygon(Attributes& attributes, const std::vector<QPointF>& points, int penColor, int lineWidth,
                int fillColor, QString name)
{
    QString coordinates;
    // Each pair brings its own leading blank, so (1, 2) and (3, 4) become " 1 2 3 4". The outline
    // is not closed here; a caller that wants it closed repeats the first point.
    for (const QPointF& point : points)
        coordinates += QLatin1Char(' ') + pair(point, QStringLiteral(" "));
    const QString defaultName = QStringLiteral("Polygon %1 points").arg(points.size());
    Record("Polygon", name, defaultName)
        .add("PenColor", penColor)
        .add("FillColor", fillColor)
        .add("LineWidth", lineWidth)
        .add("Points", coordinates)
        .appendTo(attributes);
}

void addText(Attributes& attributes, const QPointF& position, QString text, int size, int penColor, QString name)
{
    const QString defaultName = QStringLiteral("Text_") + pair(position, QString());
    Record("Text", name, defaultName)
        .add("PenColor", penColor)
        .add("FillColor", -1)
        .add("Font", QStringLiteral("T"))
        .add("Style", QStringLiteral("N"))
        .add("Size", size)
        .add("Point", pair(position, QStringLiteral(" ")))
        .add("Text", oneLine(std::move(text)))
        .add("FixedSize", 0)
        .appendTo(attributes);
}

void AddShapeToOverlayAttribute(Attributes& attributes, const AreaShapeBase& shape, unsigned int penColor,
                                unsigned int lineWidth, int fillColor)
{
    // The bit patterns pass unchanged: the largest unsigned value is written as -1.
    const int pen = static_cast<int>(penColor);
    const int width = static_cast<int>(lineWidth);
    const QString typeId = shape.GetTypeId();
    // The id chooses the branch and the cast then confirms it, because a class could report an id
    // that belongs to another type. A derived shape with an id of its own matches no branch.
    if (typeId == PolygonShape::GetStaticTypeId()) {
        const auto* polygon = dynamic_cast<const PolygonShape*>(&shape);
        RTE_VERIFY(polygon != nullptr, QStringLiteral("Type Id does not match to polygon type."));
        std::vector<QPointF> points;
        for (const auto& point : polygon->GetPoints())
            points.emplace_back(point.x, point.y);
        // With fewer than two points there is nothing to close, and front() on an empty vector
        // would be undefined. A triangle leaves here with four points, so its default name is
        // "Polygon 4 points".
        if (points.size() >= 2)
            points.push_back(points.front());
        addPolygon(attributes, points, pen, width, fillColor, QString());
    } else if (typeId == EllipseShape::GetStaticTypeId()) {
        const auto* ellipse = dynamic_cast<const EllipseShape*>(&shape);
        RTE_VERIFY(ellipse != nullptr, QStringLiteral("Type Id does not match to ellipse type."));
        const auto center = ellipse->GetCenterPoint();
        addEllipse(attributes, QPointF(center.x, center.y), float(ellipse->GetXRadius()),
                   float(ellipse->GetYRadius()), float(ellipse->GetAngleInDegree()), pen, width, fillColor,
                   QString());
    } else if (typeId == RectangleShape::GetStaticTypeId()) {
        const auto* rectangle = dynamic_cast<const RectangleShape*>(&shape);
        RTE_VERIFY(rectangle != nullptr, QStringLiteral("Type Id does not match to rectangle type."));
        const auto& topLeft = rectangle->GetTopLeftPoint();
        const auto& bottomRight = rectangle->GetBottomRightPoint();
        // QRectF keeps a corner and a size, so corners (40, 60) and (10, 20) give a width of -30
        // and a height of -40; addFilledRect adds these back and both points come out in the order
        // given.
        addFilledRect(attributes, QRectF(QPointF(topLeft.x, topLeft.y), QPointF(bottomRight.x, bottomRight.y)),
                      pen, fillColor, width, QString());
    } else {
        RTE_THROW(RTE::Exception, QStringLiteral("Shape type not supported"));
    }
}

} // namespace DataObjects
