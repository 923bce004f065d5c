#pragma once

#include "Keel/Settings.h"
#include "Trellis/LinearScale.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QFileInfo>
#include <QLine>
#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

// Settings forms of Qt's value types, linear scales and string lists. A reader never throws:
// a node of another class or version gives the type's default.
namespace Storage {

Settings& SerializeTo(Settings& node, const QByteArray& value);
Settings& SerializeTo(Settings& node, const QChar& value);
Settings& SerializeTo(Settings& node, const QDateTime& value);
Settings& SerializeTo(Settings& node, const QFileInfo& value);
Settings& SerializeTo(Settings& node, const QLine& value);
Settings& SerializeTo(Settings& node, const QLineF& value);
Settings& SerializeTo(Settings& node, const QPoint& value);
Settings& SerializeTo(Settings& node, const QPointF& value);
Settings& SerializeTo(Settings& node, const QRect& value);
Settings& SerializeTo(Settings& node, const QRectF& value);
Settings& SerializeTo(Settings& node, const QSize& value);
Settings& SerializeTo(Settings& node, const QSizeF& value);
Settings& SerializeTo(Settings& node, const QString& value);
Settings& SerializeTo(Settings& node, const QUuid& value);
Settings& SerializeTo(Settings& node, const QVariant& value);
Settings& SerializeTo(Settings& node, const QStringList& value);
Settings& SerializeTo(Settings& node, const Mv::LinearScale& value);

void DeserializeFrom(const Settings& node, QByteArray& value);
void DeserializeFrom(const Settings& node, QChar& value);
void DeserializeFrom(const Settings& node, QDateTime& value);
void DeserializeFrom(const Settings& node, QFileInfo& value);
void DeserializeFrom(const Settings& node, QLine& value);
void DeserializeFrom(const Settings& node, QLineF& value);
void DeserializeFrom(const Settings& node, QPoint& value);
void DeserializeFrom(const Settings& node, QPointF& value);
void DeserializeFrom(const Settings& node, QRect& value);
void DeserializeFrom(const Settings& node, QRectF& value);
void DeserializeFrom(const Settings& node, QSize& value);
void DeserializeFrom(const Settings& node, QSizeF& value);
void DeserializeFrom(const Settings& node, QString& value);
void DeserializeFrom(const Settings& node, QUuid& value);
void DeserializeFrom(const Settings& node, QVariant& value);
void DeserializeFrom(const Settings& node, QStringList& value);
// Assigns through LinearScale::set, so the scale's change callback runs once.
void DeserializeFrom(const Settings& node, Mv::LinearScale& value);

// The list under the key in the string-list form; a plain child of the key is replaced.
void SerializeStringList(Settings& node, const QString& key, const QStringList& list);
// The list under the key; the default when the key is absent, empty when it holds another form.
QStringList DeserializeStringList(const Settings& node, const QString& key, const QStringList& defaultList);

} // namespace Storage
