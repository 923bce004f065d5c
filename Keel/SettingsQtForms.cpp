#include "Keel/SettingsQtForms.h"

#include "Keel/StorageErrors.h"

#include <QDataStream>
#include <QIODevice>

namespace Storage {

namespace {

constexpr int variantStreamVersion = 17;

QPoint readPoint(const Settings& node, const QString& key)
{
    return node.Get(key, QPoint());
}

QPointF readPointF(const Settings& node, const QString& key)
{
    return node.Get(key, QPointF());
}

} // namespace

Settings& SerializeTo(Settings& node, const QByteArray& value)
{
    node.SetClass(QStringLiteral("bytearray"));
    node.Set(QStringLiteral("ContentString"), QString::fromLatin1(value.toBase64()));
    return node;
}

void DeserializeFrom(const Settings& node, QByteArray& value)
{
    value.clear();
    if (!node.IsClass(QStringLiteral("bytearray")))
        return;
    value = QByteArray::fromBase64(node.Get(QStringLiteral("ContentString"), QString()).toLatin1());
}

Settings& SerializeTo(Settings& node, const QChar& value)
{
    node.SetClass(QStringLiteral("char"));
    node.Set(QStringLiteral("Unicode"), static_cast<unsigned short>(value.unicode()));
    return node;
}

void DeserializeFrom(const Settings& node, QChar& value)
{
    value = QChar();
    if (!node.IsClass(QStringLiteral("char")))
        return;
    value = QChar(node.Get(QStringLiteral("Unicode"), static_cast<unsigned short>(0)));
}

Settings& SerializeTo(Settings& node, const QDateTime& value)
{
    node.SetClass(QStringLiteral("datetime"));
    node.SetVersion(1);
    node.Set(QStringLiteral("msSinceEpoch"), static_cast<unsigned long long>(value.toMSecsSinceEpoch()));
    return node;
}

void DeserializeFrom(const Settings& node, QDateTime& value)
{
    value = QDateTime();
    if (!node.IsClass(QStringLiteral("datetime")) || !IsSupportedVersion(node))
        return;
    const auto ms = static_cast<qint64>(node.Get(QStringLiteral("msSinceEpoch"), 0ull));
    value = QDateTime::fromMSecsSinceEpoch(ms);
}

Settings& SerializeTo(Settings& node, const QFileInfo& value)
{
    node.SetClass(QStringLiteral("fileinfo"));
    node.Set(QStringLiteral("AbsoluteFilePath"), value.absoluteFilePath());
    return node;
}

void DeserializeFrom(const Settings& node, QFileInfo& value)
{
    value = QFileInfo();
    if (!node.IsClass(QStringLiteral("fileinfo")))
        return;
    value.setFile(node.Get(QStringLiteral("AbsoluteFilePath"), QString()));
}

Settings& SerializeTo(Settings& node, const QLine& value)
{
    node.SetClass(QStringLiteral("line"));
    node.SetVersion(1);
    node.Set(QStringLiteral("Point1"), value.p1());
    node.Set(QStringLiteral("Point2"), value.p2());
    return node;
}

void DeserializeFrom(const Settings& node, QLine& value)
{
    value = QLine();
    if (!node.IsClass(QStringLiteral("line")) || !IsSupportedVersion(node))
        return;
    value = QLine(readPoint(node, QStringLiteral("Point1")), readPoint(node, QStringLiteral("Point2")));
}

Settings& SerializeTo(Settings& node, const QLineF& value)
{
    node.SetClass(QStringLiteral("linef"));
    node.SetVersion(1);
    node.Set(QStringLiteral("PointF1"), value.p1());
    node.Set(QStringLiteral("PointF2"), value.p2());
    return node;
}

void DeserializeFrom(const Settings& node, QLineF& value)
{
    value = QLineF();
    if (!node.IsClass(QStringLiteral("linef")) || !IsSupportedVersion(node))
        return;
    value = QLineF(readPointF(node, QStringLiteral("PointF1")), readPointF(node, QStringLiteral("PointF2")));
}

Settings& SerializeTo(Settings& node, const QPoint& value)
{
    node.SetClass(QStringLiteral("point2D"));
    node.Set(QStringLiteral("X"), value.x());
    node.Set(QStringLiteral("Y"), value.y());
    return node;
}

void DeserializeFrom(const Settings& node, QPoint& value)
{
    value = QPoint();
    if (!node.IsClass(QStringLiteral("point2D")))
        return;
    value = QPoint(node.Get(QStringLiteral("X"), 0), node.Get(QStringLiteral("Y"), 0));
}

Settings& SerializeTo(Settings& node, const QPointF& value)
{
    node.SetClass(QStringLiteral("point2DF"));
    node.SetVersion(1);
    node.Set(QStringLiteral("x"), value.x());
    node.Set(QStringLiteral("y"), value.y());
    return node;
}

void DeserializeFrom(const Settings& node, QPointF& value)
{
    value = QPointF();
    if (!node.IsClass(QStringLiteral("point2DF")) || !IsSupportedVersion(node))
        return;
    value = QPointF(node.Get(QStringLiteral("x"), 0.0), node.Get(QStringLiteral("y"), 0.0));
}

Settings& SerializeTo(Settings& node, const QRect& value)
{
    node.SetClass(QStringLiteral("rect"));
    node.Set(QStringLiteral("X"), value.left());
    node.Set(QStringLiteral("Y"), value.top());
    node.Set(QStringLiteral("W"), value.width());
    node.Set(QStringLiteral("H"), value.height());
    return node;
}

void DeserializeFrom(const Settings& node, QRect& value)
{
    if (!node.IsClass(QStringLiteral("rect"))) {
        value = QRect();
        return;
    }
    value.setLeft(node.Get(QStringLiteral("X"), 0));
    value.setTop(node.Get(QStringLiteral("Y"), 0));
    value.setWidth(node.Get(QStringLiteral("W"), 0));
    value.setHeight(node.Get(QStringLiteral("H"), 0));
}

Settings& SerializeTo(Settings& node, const QRectF& value)
{
    node.SetClass(QStringLiteral("rectf"));
    node.Set(QStringLiteral("X"), value.left());
    node.Set(QStringLiteral("Y"), value.top());
    node.Set(QStringLiteral("W"), value.width());
    node.Set(QStringLiteral("H"), value.height());
    return node;
}

void DeserializeFrom(const Settings& node, QRectF& value)
{
    if (!node.IsClass(QStringLiteral("rectf"))) {
        value = QRectF();
        return;
    }
    value.setLeft(node.Get(QStringLiteral("X"), 0.0));
    value.setTop(node.Get(QStringLiteral("Y"), 0.0));
    value.setWidth(node.Get(QStringLiteral("W"), 0.0));
    value.setHeight(node.Get(QStringLiteral("H"), 0.0));
}

Settings& SerializeTo(Settings& node, const QSize& value)
{
    node.SetClass(QStringLiteral("size"));
    node.Set(QStringLiteral("Width"), static_cast<unsigned int>(value.width()));
    node.Set(QStringLiteral("Height"), static_cast<unsigned int>(value.height()));
    return node;
}

void DeserializeFrom(const Settings& node, QSize& value)
{
    value = QSize();
    if (!node.IsClass(QStringLiteral("size")))
        return;
    value = QSize(static_cast<int>(node.Get(QStringLiteral("Width"), 0u)),
                  static_cast<int>(node.Get(QStringLiteral("Height"), 0u)));
}

Settings& SerializeTo(Settings& node, const QSizeF& value)
{
    node.SetClass(QStringLiteral("sizef"));
    node.Set(QStringLiteral("Width"), value.width());
    node.Set(QStringLiteral("Height"), value.height());
    return node;
}

void DeserializeFrom(const Settings& node, QSizeF& value)
{
    value = QSizeF();
    if (!node.IsClass(QStringLiteral("sizef")))
        return;
    value = QSizeF(node.Get(QStringLiteral("Width"), 0.0), node.Get(QStringLiteral("Height"), 0.0));
}

Settings& SerializeTo(Settings& node, const QString& value)
{
    node.SetClass(QStringLiteral("qstring"));
    node.Set(QStringLiteral("string"), value);
    return node;
}

void DeserializeFrom(const Settings& node, QString& value)
{
    value.clear();
    if (!node.IsClass(QStringLiteral("qstring")))
        return;
    value = node.Get(QStringLiteral("string"), QString());
}

Settings& SerializeTo(Settings& node, const QUuid& value)
{
    node.SetClass(QStringLiteral("uuid"));
    node.SetVersion(1);
    node.Set(QStringLiteral("value"), value.toString(QUuid::WithBraces));
    return node;
}

void DeserializeFrom(const Settings& node, QUuid& value)
{
    value = QUuid();
    if (!node.IsClass(QStringLiteral("uuid")) || !IsSupportedVersion(node))
        return;
    value = QUuid::fromString(node.Get(QStringLiteral("value"), QUuid().toString(QUuid::WithBraces)));
}

Settings& SerializeTo(Settings& node, const QVariant& value)
{
    node.SetClass(QStringLiteral("variant"));
    node.SetVersion(1);
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(variantStreamVersion);
        stream << value;
    }
    node.Set(QStringLiteral("variant"), bytes);
    return node;
}

void DeserializeFrom(const Settings& node, QVariant& value)
{
    value = QVariant();
    if (!node.IsClass(QStringLiteral("variant")) || !IsSupportedVersion(node))
        return;
    const QByteArray bytes = node.Get(QStringLiteral("variant"), QByteArray());
    if (bytes.isEmpty())
        return;
    QDataStream stream(bytes);
    stream.setVersion(variantStreamVersion);
    QVariant read;
    stream >> read;
    if (stream.status() == QDataStream::Ok)
        value = read;
}

Settings& SerializeTo(Settings& node, const QStringList& value)
{
    node.SetVersion(1);
    node.SetClass(QStringLiteral("list"));
    for (const QString& item : value)
        node.AppendCollectionItem(QStringLiteral("item"), item);
    return node;
}

void DeserializeFrom(const Settings& node, QStringList& value)
{
    value.clear();
    if (!node.IsClass(QStringLiteral("list")))
        return;
    const QString key = QStringLiteral("item");
    const unsigned long long count = node.Count(key);
    const bool collection = node.IsCollection(key);
    for (unsigned long long i = 0; i < count; ++i) {
        if (collection && count > i) {
            try {
                value.append(node.GetCollectionNode(key, i)->Get<QString>());
                continue;
            } catch (const NotExistingSetting&) {
            }
        }
        value.append(QString());
    }
}

Settings& SerializeTo(Settings& node, const Mv::LinearScale& value)
{
    node.SetClass(QStringLiteral("LinearScale"));
    node.SetVersion(1);
    node.Set(QStringLiteral("Offset"), value.getOffset());
    node.Set(QStringLiteral("Factor"), value.getFactor());
    node.Set(QStringLiteral("Unit"), value.getUnit());
    node.Set(QStringLiteral("Description"), value.getDescription());
    return node;
}

void DeserializeFrom(const Settings& node, Mv::LinearScale& value)
{
    if (!node.IsClass(QStringLiteral("LinearScale")) || !IsSupportedVersion(node)) {
        value.set(Mv::LinearScale(1.0, 0.0, QString(), QString()));
        return;
    }
    value.set(Mv::LinearScale(node.Get(QStringLiteral("Factor"), 1.0), node.Get(QStringLiteral("Offset"), 0.0),
                              node.Get(QStringLiteral("Unit"), QString()),
                              node.Get(QStringLiteral("Description"), QString())));
}

void SerializeStringList(Settings& node, const QString& key, const QStringList& list)
{
    node.Set(key, list);
}

QStringList DeserializeStringList(const Settings& node, const QString& key, const QStringList& defaultList)
{
    return node.Get(key, defaultList);
}

} // namespace Storage
