#include "Keel/SettingsQtForms.h"
#include "Keel/SettingsStringBasedDocument.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Storage::SettingsStringBasedDocument;

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

template <class T>
T roundTrip(const T& value, QString* xml = nullptr)
{
    SettingsStringBasedDocument doc;
    doc.Set(q("V"), value);
    if (xml)
        *xml = doc.GetNode(q("V"))->ToString();
    SettingsStringBasedDocument reloaded(doc.GetContent());
    EXPECT_FALSE(reloaded.HasReports());
    return reloaded.Get(q("V"), T());
}

TEST(SettingsQtForms, ValuesRoundTrip)
{
    EXPECT_EQ(roundTrip(QByteArray("\x00\x01\xfe\xff", 4)), QByteArray("\x00\x01\xfe\xff", 4));
    EXPECT_EQ(roundTrip(QByteArray()), QByteArray());
    EXPECT_EQ(roundTrip(QChar(0x20AC)), QChar(0x20AC));
    EXPECT_EQ(roundTrip(QFileInfo(q("/tmp/a/b.txt"))).absoluteFilePath(), q("/tmp/a/b.txt"));
    EXPECT_EQ(roundTrip(QLine(1, -2, 3, 4)), QLine(1, -2, 3, 4));
    EXPECT_EQ(roundTrip(QLineF(0.5, -2.25, 3, 1e-3)), QLineF(0.5, -2.25, 3, 1e-3));
    EXPECT_EQ(roundTrip(QPoint(-3, 7)), QPoint(-3, 7));
    EXPECT_EQ(roundTrip(QPointF(1.5, -2)), QPointF(1.5, -2));
    EXPECT_EQ(roundTrip(QRect(10, 20, 30, 40)), QRect(10, 20, 30, 40));
    EXPECT_EQ(roundTrip(QRectF(-1.5, 2, 0.25, 8)), QRectF(-1.5, 2, 0.25, 8));
    EXPECT_EQ(roundTrip(QSize(-1, -1)), QSize(-1, -1));
    EXPECT_EQ(roundTrip(QSizeF(2.5, 0)), QSizeF(2.5, 0));
    const QUuid uuid = QUuid::createUuid();
    EXPECT_EQ(roundTrip(uuid), uuid);
    EXPECT_EQ(roundTrip(QVariant(42)), QVariant(42));
    EXPECT_EQ(roundTrip(QVariant(q("text"))), QVariant(q("text")));
    EXPECT_EQ(roundTrip(QStringList({q("a"), q(""), q("c")})), QStringList({q("a"), q(""), q("c")}));
}

TEST(SettingsQtForms, WrittenForms)
{
    struct Case
    {
        std::function<QString()> write;
        const char* xml;
    };
    const Case cases[] = {
        {[] { QString x; roundTrip(QPointF(1.5, -2), &x); return x; },
         "<V class=\"point2DF\" version=\"1\">\n <x class=\"double\" value=\"1.5\" />\n <y class=\"double\" value=\"-2\" />\n</V>"},
        {[] { QString x; roundTrip(QSize(-1, -1), &x); return x; },
         "<V class=\"size\">\n <Width class=\"uint32_t\" value=\"4294967295\" />\n"
         " <Height class=\"uint32_t\" value=\"4294967295\" />\n</V>"},
        {[] { QString x; roundTrip(QRect(10, 20, 30, 40), &x); return x; },
         "<V class=\"rect\">\n <X class=\"int32\" value=\"10\" />\n <Y class=\"int32\" value=\"20\" />\n"
         " <W class=\"int32\" value=\"30\" />\n <H class=\"int32\" value=\"40\" />\n</V>"},
        {[] { QString x; roundTrip(QByteArray("ab"), &x); return x; },
         "<V class=\"bytearray\">\n <ContentString class=\"string\" value=\"YWI=\" />\n</V>"},
        {[] { QString x; roundTrip(QChar(u'A'), &x); return x; },
         "<V class=\"char\">\n <Unicode class=\"uint16\" value=\"65\" />\n</V>"},
        {[] { QString x; roundTrip(q("t"), &x); return x; }, "<V class=\"string\" value=\"t\" />"},
        {[] { QString x; roundTrip(QStringList({q("a"), q("b")}), &x); return x; },
         "<V version=\"1\" class=\"list\">\n <item index=\"0\" class=\"string\" value=\"a\" />\n"
         " <item index=\"1\" class=\"string\" value=\"b\" />\n</V>"},
        {[] { QString x; roundTrip(QLine(1, 2, 3, 4), &x); return x; },
         "<V class=\"line\" version=\"1\">\n <Point1 class=\"point2D\">\n  <X class=\"int32\" value=\"1\" />\n"
         "  <Y class=\"int32\" value=\"2\" />\n </Point1>\n <Point2 class=\"point2D\">\n"
         "  <X class=\"int32\" value=\"3\" />\n  <Y class=\"int32\" value=\"4\" />\n </Point2>\n</V>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.write(), q(c.xml));
}

TEST(SettingsQtForms, DateTimeBeforeTheEpoch)
{
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC);
    QString xml;
    const QDateTime read = roundTrip(instant, &xml);
    EXPECT_TRUE(xml.contains(q(R"(<msSinceEpoch class="uint64" value="18446744073709551615" />)"))) << xml.toStdString();
    EXPECT_EQ(read, instant);
    EXPECT_EQ(read.toMSecsSinceEpoch(), -1);
}

TEST(SettingsQtForms, QStringFormIsItsOwnObject)
{
    SettingsStringBasedDocument doc;
    Storage::SerializeTo(*doc.CreateNode(q("S")), q("text"));
    EXPECT_EQ(doc.GetNode(q("S"))->ToString(), q("<S class=\"qstring\">\n <string class=\"string\" value=\"text\" />\n</S>"));
    QString read;
    Storage::DeserializeFrom(*doc.GetNode(q("S")), read);
    EXPECT_EQ(read, q("text"));
}

TEST(SettingsQtForms, WritingTwiceLeavesOneChild)
{
    SettingsStringBasedDocument doc;
    doc.Set(q("L"), QLine(1, 2, 3, 4));
    doc.Set(q("L"), QLine(5, 6, 7, 8));
    EXPECT_EQ(doc.Count(q("L")), 1u);
    EXPECT_EQ(doc.GetNode(q("L"))->Count(q("Point1")), 1u);
    EXPECT_EQ(doc.Get(q("L"), QLine()), QLine(5, 6, 7, 8));
}

// Nodes of another class or version give the type's default; only a version is reported.
TEST(SettingsQtForms, ForeignNodesGiveDefaults)
{
    const auto read = [](const char* xml, auto value, bool reported) {
        SettingsStringBasedDocument doc(q(xml));
        const auto result = doc.Get(q("V"), std::as_const(value));
        EXPECT_EQ(doc.HasReports(), reported) << xml;
        return result;
    };
    EXPECT_EQ(read(R"(<root><V class="point2DF" version="2"><x class="double" value="3"/></V></root>)", QPointF(5, 5), true),
              QPointF(0, 0));
    EXPECT_EQ(read(R"(<root><V class="other"><x class="double" value="3"/></V></root>)", QPointF(5, 5), false), QPointF(0, 0));
    EXPECT_EQ(read(R"(<root><V class="rect"/></root>)", QRect(1, 2, 3, 4), false), QRect(0, 0, 0, 0));
    EXPECT_TRUE(read(R"(<root><V class="x"/></root>)", QRect(1, 2, 3, 4), false).isNull());
    EXPECT_EQ(read(R"(<root><V class="size"><Width class="uint32_t" value="3"/></V></root>)", QSize(), false), QSize(3, 0));
    EXPECT_FALSE(read(R"(<root><V class="sizex"/></root>)", QSize(3, 3), false).isValid());
    EXPECT_TRUE(read(R"(<root><V class="uuid" version="1"/></root>)", QUuid::createUuid(), false).isNull());
    EXPECT_TRUE(read(R"(<root><V class="uuid" version="0"/></root>)", QUuid::createUuid(), true).isNull());
    EXPECT_FALSE(read(R"(<root><V class="variant" version="1"/></root>)", QVariant(1), false).isValid());
    EXPECT_FALSE(read(R"(<root><V class="variant" version="1"><variant class="bytearray">)"
                      R"(<ContentString class="string" value="AAAA"/></variant></V></root>)",
                      QVariant(1), false)
                     .isValid());
    EXPECT_FALSE(read(R"(<root><V class="datetime" version="3"/></root>)", QDateTime::currentDateTime(), true).isValid());
    EXPECT_EQ(read(R"(<root><V class="line" version="1"><Point2 class="point2D"><X class="int32" value="4"/></Point2></V></root>)",
                   QLine(1, 1, 1, 1), false),
              QLine(0, 0, 4, 0));
    EXPECT_TRUE(read(R"(<root><V class="list"/></root>)", QStringList({q("x")}), false).isEmpty());
    EXPECT_TRUE(read(R"(<root><V class="lst"><item index="0" class="string" value="a"/></V></root>)", QStringList({q("x")}), false)
                    .isEmpty());
    EXPECT_EQ(read(R"(<root><V class="list"><item index="0" class="string" value="a"/>)"
                   R"(<item index="2" class="string" value="c"/></V></root>)",
                   QStringList(), false),
              QStringList({q("a"), q("")}));
}

TEST(SettingsQtForms, InPlaceReadOfAMissingKeyReports)
{
    SettingsStringBasedDocument doc;
    QPoint point(3, 4);
    doc.Get(q("Min"), point);
    EXPECT_EQ(point, QPoint(3, 4));
    EXPECT_TRUE(doc.HasReports());
}

TEST(SettingsQtForms, StringListFunctions)
{
    SettingsStringBasedDocument doc;
    doc.Set(q("Names"), 5);
    Storage::SerializeStringList(doc, q("Names"), {q("a"), q("b")});
    EXPECT_EQ(doc.Count(q("Names")), 1u);
    EXPECT_EQ(Storage::DeserializeStringList(doc, q("Names"), {}), QStringList({q("a"), q("b")}));
    EXPECT_EQ(Storage::DeserializeStringList(doc, q("Missing"), {q("d")}), QStringList({q("d")}));
    doc.Set(q("Other"), 1);
    EXPECT_EQ(Storage::DeserializeStringList(doc, q("Other"), {q("d")}), QStringList());
}

} // namespace

namespace {

TEST(SettingsLinearScaleForm, WritesItsFourPartsInOrder)
{
    SettingsStringBasedDocument doc;
    doc.Set(q("S"), Mv::LinearScale(2, 1, q("mm"), q("X")));
    EXPECT_EQ(doc.GetNode(q("S"))->ToString(),
              q("<S class=\"LinearScale\" version=\"1\">\n <Offset class=\"double\" value=\"1\" />\n"
                " <Factor class=\"double\" value=\"2\" />\n <Unit class=\"string\" value=\"mm\" />\n"
                " <Description class=\"string\" value=\"X\" />\n</S>"));
    const Mv::LinearScale read = doc.Get(q("S"), Mv::LinearScale());
    EXPECT_EQ(read.getFactor(), 2);
    EXPECT_EQ(read.getOffset(), 1);
    EXPECT_EQ(read.getUnit(), q("mm"));
    EXPECT_EQ(read.getDescription(), q("X"));
}

TEST(SettingsLinearScaleForm, ReadsThroughSetAndRunsTheCallbackOnce)
{
    struct Case
    {
        const char* xml;
        double factor;
        double offset;
        const char* unit;
        bool reported;
    };
    const Case cases[] = {
        {R"(<S class="LinearScale" version="1"><Unit class="string" value="s"/></S>)", 1, 0, "s", false},
        {R"(<S class="LinearScale" version="3"><Factor class="double" value="5"/></S>)", 1, 0, "", true},
        {R"(<S class="Scale" version="1"><Factor class="double" value="5"/></S>)", 1, 0, "", false},
        {R"(<S class="LinearScale" version="1"><Factor class="double" value="-0.5"/><Offset class="double" value="3"/></S>)",
         -0.5, 3, "", false},
    };
    for (const Case& c : cases) {
        SettingsStringBasedDocument doc(q("<root>") + q(c.xml) + q("</root>"));
        Mv::LinearScale scale(7, 7, q("old"), q("old"));
        int calls = 0;
        scale.setChangedCallback([&calls](const Mv::LinearScale&) { ++calls; });
        doc.Get(q("S"), scale);
        EXPECT_EQ(calls, 1) << c.xml;
        EXPECT_EQ(scale.getFactor(), c.factor) << c.xml;
        EXPECT_EQ(scale.getOffset(), c.offset) << c.xml;
        EXPECT_EQ(scale.getUnit(), q(c.unit)) << c.xml;
        EXPECT_EQ(scale.getDescription(), QString()) << c.xml;
        EXPECT_EQ(doc.HasReports(), c.reported) << c.xml;
    }
}

} // namespace
