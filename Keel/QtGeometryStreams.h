#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <ostream>

// Text forms of the Qt geometry types: "QPoint(1, 2)", "QRect(QPoint(0, 0), QPoint(9, 9))".
std::ostream& operator<<(std::ostream& stream, const QPoint& point);
std::ostream& operator<<(std::ostream& stream, const QPointF& point);
std::ostream& operator<<(std::ostream& stream, const QSize& size);
std::ostream& operator<<(std::ostream& stream, const QRect& rect);
std::ostream& operator<<(std::ostream& stream, const QRectF& rect);
