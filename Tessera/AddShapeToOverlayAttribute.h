#pragma once

#include "Tessera/AreaShapeBase.h"
#include "Tessera/Attributes.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace DataObjects {

// Drawing records for a viewer, appended to the string attribute "Overlay": one record per
// figure, a run of "key=value" lines after a "Type=" line, ended by an empty line. An empty
// name gives the figure's default name; line feeds in names and texts become blanks.
void addEllipse(Attributes& attributes, const QPointF& center, float xRadius, float yRadius, float rotationAngle,
                int penColor, int lineWidth, int fillColor, QString name);
// The fill colour comes before the line width here; -1 means no fill.
void addFilledRect(Attributes& attributes, const QRectF& rectangle, int penColor, int fillColor, int lineWidth,
                   QString name);
void addRect(Attributes& attributes, const QRectF& rectangle, int penColor, int lineWidth, QString name);
// Arrow flags: bit 0 an arrow at the first point, bit 1 one at the second.
void addLine(Attributes& attributes, const QPointF& first, const QPointF& second, int penColor, int lineWidth,
             int arrowFlags, QString name);
void addPolygon(Attributes& attributes, const std::vector<QPointF>& points, int penColor, int lineWidth,
                int fillColor, QString name);
void addText(Attributes& attributes, const QPointF& position, QString text, int size, int penColor, QString name);

// The record of a polygon (closed by repeating its first point), an ellipse or a rectangle;
// other kinds are refused before "Overlay" is touched.
void AddShapeToOverlayAttribute(Attributes& attributes, const AreaShapeBase& shape, unsigned int penColor,
                                unsigned int lineWidth, int fillColor);

} // namespace DataObjects
