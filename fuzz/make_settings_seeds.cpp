// Writes settings documents holding every settings form of Qt's value types, as the settings
// writer writes them, and documents nested up to the readers' bound and past it, as seed files:
// settings_seeds <folder>.
#include "Keel/MvPugi.h"
#include "Keel/SettingsQtForms.h"
#include "Keel/SettingsStringBasedDocument.h"

#include <QBitArray>
#include <QDataStream>
#include <QFile>
#include <QTimeZone>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

// Stores the text as UTF-8. A file that cannot be opened is passed over without a message.
void Write(const QString& path, const QString& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content.toUtf8());
}

// A text whose elements nest `levels` deep, the root counted, with a value in the deepest one.
QString Nested(int levels)
{
    // The root and the Count element take two of the levels and the repeated element takes the
    // rest: Nested(5) gives root, three times a, and Count. Since repeated yields an empty text
    // for counts below one, the result is never less than two levels deep.
    return QStringLiteral("<root>") + QStringLiteral("<a>").repeated(levels - 2)
           + QStringLiteral("<Count class=\"int32\" value=\"1\"/>") + QStringLiteral("</a>").repeated(levels - 2)
           + QStringLiteral("</root>");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    {
        // The C++ type of each argument decides which form is written, so a literal must keep its
        // type: 42 is an int, 0.25 a double and true a bool.
        Storage::SettingsStringBasedDocument doc;
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        doc.Set(QStringLiteral("Bytes"), QByteArray("\x00\x01\xfe", 3));
        doc.Set(QStringLiteral("Char"), QChar(0x20AC));
        // A fixed instant in UTC keeps the file independent of the time zone of the machine.
        doc.Set(QStringLiteral("When"), QDateTime::fromMSecsSinceEpoch(1600000000000, QTimeZone::utc()));
        doc.Set(QStringLiteral("File"), QFileInfo(QStringLiteral("/data/a.im7")));
        doc.Set(QStringLiteral("Line"), QLine(1, 2, 3, 4));
        doc.Set(QStringLiteral("LineF"), QLineF(0.5, 1, 2, 3));
        doc.Set(QStringLiteral("Point"), QPoint(-1, 2));
        doc.Set(QStringLiteral("PointF"), QPointF(1.5, -2));
        doc.Set(QStringLiteral("Rect"), QRect(1, 2, 3, 4));
        doc.Set(QStringLiteral("RectF"), QRectF(1, 2, 3.5, 4));
        doc.Set(QStringLiteral("Size"), QSize(640, 480));
        doc.Set(QStringLiteral("SizeF"), QSizeF(1.5, 2));
        doc.Set(QStringLiteral("Text"), QStringLiteral("caf\u00e9"));
        doc.Set(QStringLiteral("Id"), QUuid(QStringLiteral("{12345678-9abc-def0-1234-56789abcdef0}")));
        doc.Set(QStringLiteral("Names"), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        doc.Set(QStringLiteral("Scale"), Mv::LinearScale(0.5, 1, QStringLiteral("mm"), QStringLiteral("X")));
        doc.Set(QStringLiteral("Count"), 42);
        doc.Set(QStringLiteral("Ratio"), 0.25);
        doc.Set(QStringLiteral("On"), true);
        // Two items under one name, a text and a number, so the collection mixes types.
        doc.AppendCollectionItem(QStringLiteral("item"), QStringLiteral("first"));
        doc.AppendCollectionItem(QStringLiteral("item"), 2);
        Write(folder + QStringLiteral("forms.xml"), doc.GetContent());
    }
    // The containers are nested: a list holds a map, and a hash holds a list. The hash has a
    // single entry, so its unspecified iteration order cannot change the output. The eleven bits
    // of the bit array do not fill whole bytes.
    const QVariant variants[] = {
        QVariant(42),
        QVariant(QStringLiteral("text")),
        QVariant(2.5),
        QVariant(QByteArray("raw")),
        QVariant(QStringList({QStringLiteral("a"), QStringLiteral("b")})),
        QVariant(QVariantList({1, QStringLiteral("x"), QVariantMap({{QStringLiteral("k"), 1.5}})})),
        QVariant(QVariantHash({{QStringLiteral("h"), QVariantList{true}}})),
        QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone(3600))),
        QVariant(QBitArray(11, true)),
        QVariant(QUrl(QStringLiteral("file:///data/a.set"))),
        QVariant(QRectF(1, 2, 3, 4)),
        QVariant(QUuid(QStringLiteral("{12345678-9abc-def0-1234-56789abcdef0}"))),
    };
    // The position in the array becomes the file number, variant0 to variant11. A value inserted
    // in the middle renames the files after it, so new ones belong at the end.
    int index = 0;
    for (const QVariant& value : variants) {
        Storage::SettingsStringBasedDocument doc;
        doc.Set(QStringLiteral("V"), value);
        Write(folder + QStringLiteral("variant%1.xml").arg(index++), doc.GetContent());
    }
    // A variant that declares a string list far longer than the stream.
    QByteArray hostile;
    {
        // Follows the layout in which QDataStream stores a QVariant: type id, null flag, then the
        // value, which for a string list begins with its count. The count claims 33,554,432
        // strings, yet the stream ends after these nine bytes.
        QDataStream stream(&hostile, QIODevice::WriteOnly);
        stream << quint32(QMetaType::QStringList) << qint8(0) << quint32(0x2000000);
    }
    Storage::SettingsStringBasedDocument doc;
    // A plain integer variant goes in first so that node V exists in the form the writer gives it.
    // The crafted bytes are then set on that node.
    doc.Set(QStringLiteral("V"), QVariant(1));
    doc.GetNode(QStringLiteral("V"))->Set(QStringLiteral("variant"), hostile);
    Write(folder + QStringLiteral("variant-huge-list.xml"), doc.GetContent());

    // As deep as a document may be, written by the document; one level more, and far more.
    Storage::SettingsStringBasedDocument nested;
    // This node is level 2, as the root counts as level 1.
    std::shared_ptr<Storage::Settings> node = nested.CreateNode(QStringLiteral("a"));
    // Stops one level short of the bound, because the Count value set afterwards is an element of
    // its own. With a bound of 6 the loop adds levels 3, 4 and 5, and Count is level 6.
    for (int level = 3; level < MvPugi::maximumNesting; ++level)
        node = node->CreateNode(QStringLiteral("a"));
    node->Set(QStringLiteral("Count"), 1);
    Write(folder + QStringLiteral("nested-at-bound.xml"), nested.GetContent());
    // Nested only joins strings, so no document class takes part in building this text or the
    // next.
    Write(folder + QStringLiteral("nested-past-bound.xml"), Nested(MvPugi::maximumNesting + 1));
    Write(folder + QStringLiteral("nested-deep.xml"), Nested(20000));
    return 0;
}
