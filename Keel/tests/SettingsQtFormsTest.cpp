/*
 * Checks how Qt values and Mv::LinearScale are written into settings documents, and what a read
 * gives when a node is foreign, incomplete or hostile. A value goes through Set into one document,
 * and a second document parsed from the first one's text is read, so only the text carries it
 * across. The variant tests swap the bytes inside a well-formed variant node; the hostile streams
 * are read in a child process, where peak memory can be measured.
 */
#include "Keel/SettingsQtForms.h"
#include "Keel/SettingsStringBasedDocument.h"
#include "Keel/tests/ChildPeakMemory.h"

#include <QBitArray>
#include <QDataStream>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

namespace settings_qt_forms_test_file {

namespace {

using Storage::SettingsStringBasedDocument;

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// Writes the value under "V" and reads it from a second document, which must load without reports.
// The read falls back to T(), so a value other than T() also proves that the node was found. If
// xml is given, it receives the node's text as first written.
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
    // The length is passed because the first byte is zero: built from the bare literal, the array
    // would end there and be empty.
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
    // The empty string must keep its place; dropping it would move "c" to index 1.
    EXPECT_EQ(roundTrip(QStringList({q("a"), q(""), q("c")})), QStringList({q("a"), q(""), q("c")}));
}

TEST(SettingsQtForms, WrittenForms)
{
    struct Case
    {
        std::function<QString()> write;
        const char* xml;
    };
    // The whole text is compared, so names, child order and attribute order count. QPointF has
    // children x and y, but the points of a line have X and Y; a list puts version before class, a
    // line after it. A size of -1 is stored unsigned as 4294967295, which is 2^32 - 1. The
    // rectangle stores its width and height, 30 and 40, not its far corner.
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

// The form keeps milliseconds since the epoch in an unsigned field, so an earlier instant wraps:
// -1 is written as 2^64 - 1, and reading must wrap it back to -1.
TEST(SettingsQtForms, DateTimeBeforeTheEpoch)
{
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC);
    QString xml;
    const QDateTime read = roundTrip(instant, &xml);
    EXPECT_TRUE(xml.contains(q(R"(<msSinceEpoch class="uint64" value="18446744073709551615" />)"))) << xml.toStdString();
    EXPECT_EQ(read, instant);
    EXPECT_EQ(read.toMSecsSinceEpoch(), -1);
}

// Set stores a QString as a single value of class "string". SerializeTo on a node gives another
// form, an object of class "qstring" with a child that holds the text, and DeserializeFrom reads
// that one back.
TEST(SettingsQtForms, QStringFormIsItsOwnObject)
{
    SettingsStringBasedDocument doc;
    Storage::SerializeTo(*doc.CreateNode(q("S")), q("text"));
    EXPECT_EQ(doc.GetNode(q("S"))->ToString(), q("<S class=\"qstring\">\n <string class=\"string\" value=\"text\" />\n</S>"));
    QString read;
    Storage::DeserializeFrom(*doc.GetNode(q("S")), read);
    EXPECT_EQ(read, q("text"));
}

// The second Set must replace the first at both levels: added to it, there would be two L nodes,
// or one with two Point1 children.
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
    // std::as_const picks the Get that returns a value. The parameter is a plain variable, which
    // would otherwise pick the Get that reads in place.
    const auto read = [](const char* xml, auto value, bool reported) {
        SettingsStringBasedDocument doc(q(xml));
        const auto result = doc.Get(q("V"), std::as_const(value));
        EXPECT_EQ(doc.HasReports(), reported) << xml;
        return result;
    };
    // A refused version discards the stored x of 3 as well, and the result is the type's own (0,
    // 0), not the caller's (5, 5).
    EXPECT_EQ(read(R"(<root><V class="point2DF" version="2"><x class="double" value="3"/></V></root>)", QPointF(5, 5), true),
              QPointF(0, 0));
    EXPECT_EQ(read(R"(<root><V class="other"><x class="double" value="3"/></V></root>)", QPointF(5, 5), false), QPointF(0, 0));
    EXPECT_EQ(read(R"(<root><V class="rect"/></root>)", QRect(1, 2, 3, 4), false), QRect(0, 0, 0, 0));
    EXPECT_TRUE(read(R"(<root><V class="x"/></root>)", QRect(1, 2, 3, 4), false).isNull());
    // The class fits, so the missing Height reads as 0, not as the -1 of a default QSize. The
    // foreign class in the next case does give that invalid default.
    EXPECT_EQ(read(R"(<root><V class="size"><Width class="uint32_t" value="3"/></V></root>)", QSize(), false), QSize(3, 0));
    EXPECT_FALSE(read(R"(<root><V class="sizex"/></root>)", QSize(3, 3), false).isValid());
    EXPECT_TRUE(read(R"(<root><V class="uuid" version="1"/></root>)", QUuid::createUuid(), false).isNull());
    EXPECT_TRUE(read(R"(<root><V class="uuid" version="0"/></root>)", QUuid::createUuid(), true).isNull());
    EXPECT_FALSE(read(R"(<root><V class="variant" version="1"/></root>)", QVariant(1), false).isValid());
    // Four Base64 characters carry at most three bytes, too few for the four-byte kind that begins
    // a variant stream.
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
    // Two items are present, so the list gets two places, looked up by index 0 and 1. Index 1 is
    // missing and gives an empty string; the item with index 2 lies past the end and is not read.
    EXPECT_EQ(read(R"(<root><V class="list"><item index="0" class="string" value="a"/>)"
                   R"(<item index="2" class="string" value="c"/></V></root>)",
                   QStringList(), false),
              QStringList({q("a"), q("")}));
}

// A read in place has no separate default: the variable keeps its value, and the missing key is
// reported.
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
    // The key exists but holds a number, so the list is empty; the default {"d"} serves only a
    // missing key.
    EXPECT_EQ(Storage::DeserializeStringList(doc, q("Other"), {q("d")}), QStringList());
}

} // namespace

namespace {

// The constructor takes the factor first, but the node holds Offset first: LinearScale(2, 1, ...)
// is written as Offset 1, then Factor 2.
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

// Reads into a scale that already has values and a callback. Whatever the node holds, no old value
// may remain, and the callback must run once, not once for each part.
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
    // Missing parts become factor 1, offset 0 and empty texts. A refused version or class gives
    // the same and ignores the stored factor of 5, but only the version is reported. The last case
    // has Factor before Offset, against the written order, so parts must be found by name.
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

namespace {

// The bytes that a data stream of the version the variant form uses holds after the writes.
QByteArray VariantStream(const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Must precede the writes, because the version decides how Qt lays values out, and the streams
    // put together by hand below rely on that layout.
    stream.setVersion(17);
    write(stream);
    return bytes;
}

QByteArray VariantStream(const QVariant& value)
{
    return VariantStream([&](QDataStream& stream) { stream << value; });
}

// A settings document whose node "V" holds the stream in its variant form.
QString VariantDocument(const QByteArray& stream)
{
    SettingsStringBasedDocument doc;
    // Storing a real variant first gives the node its class and version. Only the bytes in its
    // child are then replaced, so a refusal comes from the stream and not from the node around it.
    doc.Set(q("V"), QVariant(1));
    doc.GetNode(q("V"))->Set(q("variant"), stream);
    return doc.GetContent();
}

// The fallback is a valid string, so an invalid result means that the node was found and its
// stream refused, not that the node was missing.
QVariant ReadVariant(const QString& document)
{
    SettingsStringBasedDocument doc(document);
    return doc.Get(q("V"), QVariant(q("before")));
}

// The variant read from the document in a child process, with that child's peak memory.
ChildOutcome ReadVariantInChild(const QString& document)
{
    return RunInChild([&] {
        const QVariant value = ReadVariant(document);
        return value.isValid() ? value.toString().toStdString() : std::string("<invalid>");
    });
}

// One stream to be refused. The name also becomes part of the test's name, so it may hold only
// characters that GoogleTest allows there. The bytes come from a function, so they are built when
// the test runs.
struct HostileStream
{
    const char* name;
    std::function<QByteArray()> stream;
};

// GoogleTest finds this through the argument's type; without it, the parameter would be printed as
// raw bytes.
void PrintTo(const HostileStream& c, std::ostream* os)
{
    *os << c.name;
}

// A kind and the null flag, as the stream writes them before the value.
void Kind(QDataStream& stream, quint32 kind)
{
    stream << kind << qint8(0);
}

class VariantFormHostileStreams : public testing::TestWithParam<HostileStream>
{
};

// Lengths and counts that the stream cannot carry give an invalid variant without the memory
// they ask for; so do nestings too deep for the loader and kinds that settings never carry.
TEST_P(VariantFormHostileStreams, GiveAnInvalidVariantWithinBoundedMemory)
{
    // A harmless variant, read the same way, shows how much virtual memory a child needs anyway.
    // The baseline counts only if that read worked, hence the ASSERT.
    const ChildOutcome legitimate = ReadVariantInChild(VariantDocument(VariantStream(QVariant(q("fine")))));
    ASSERT_EQ(legitimate.answer, "fine");
    const QString document = VariantDocument(GetParam().stream());
    const ChildOutcome outcome = ReadVariantInChild(document);
    EXPECT_EQ(outcome.answer, "<invalid>") << document.size() << " characters";
    EXPECT_LT(outcome.peakMegabytes, ResidentLimitMegabytes);
    // Virtual memory includes what is reserved but never touched, which the resident peak leaves
    // out. A count of 0x2000000 is 33,554,432 entries; even at eight bytes each they would take
    // 256 MB, twice the growth allowed here.
    EXPECT_LT(outcome.peakVirtualMegabytes - legitimate.peakVirtualMegabytes, 128);
}

// The Huge cases announce a length or count and then carry far less. OddStringLength announces
// three bytes, which cannot be whole two-byte characters. TruncatedDateTime is a proper stream
// without its last byte, and the two Kind cases hold kinds that the loader does not take.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantFormHostileStreams,
    testing::Values(
        HostileStream{"HugeStringList",
                      [] { return VariantStream([](QDataStream& s) { Kind(s, QMetaType::QStringList); s << quint32(0x2000000); }); }},
        HostileStream{"LargestStringList",
                      [] { return VariantStream([](QDataStream& s) { Kind(s, QMetaType::QStringList); s << quint32(0xffffffff) << q("a"); }); }},
        HostileStream{"HugeString",
                      [] { return VariantStream([](QDataStream& s) { Kind(s, QMetaType::QString); s << quint32(0xfffffffe) << quint32(0); }); }},
        HostileStream{"OddStringLength",
                      [] { return VariantStream([](QDataStream& s) { Kind(s, QMetaType::QString); s << quint32(3) << quint32(0); }); }},
        HostileStream{"HugeByteArray",
                      [] { return VariantStream([](QDataStream& s) { Kind(s, QMetaType::QByteArray); s << quint32(0x7fffffff); }); }},
        HostileStream{"HugeBitArray",
                      [] { return VariantStream([](QDataStream& s) { Kind(s, QMetaType::QBitArray); s << quint32(0xffffffff); }); }},
        HostileStream{"HugeList",
                      [] { return VariantStream([](QDataStream& s) { Kind(s, QMetaType::QVariantList); s << quint32(0x10000000); }); }},
        HostileStream{"HugeMap",
                      [] { return VariantStream([](QDataStream& s) { Kind(s, QMetaType::QVariantMap); s << quint32(0x7fffffff); }); }},
        HostileStream{"HugeStringListInsideAList",
                      [] {
                          // The false count sits one level down: the list truly has two items, the
                          // first a proper number, the second a string list that claims 33,554,432
                          // entries. Checking the outer count alone would miss it.
                          return VariantStream([](QDataStream& s) {
                              Kind(s, QMetaType::QVariantList);
                              s << quint32(2) << QVariant(1);
                              Kind(s, QMetaType::QStringList);
                              s << quint32(0x2000000);
                          });
                      }},
        HostileStream{"HugeListInsideAHash",
                      [] {
                          return VariantStream([](QDataStream& s) {
                              Kind(s, QMetaType::QVariantHash);
                              s << quint32(1) << q("key");
                              Kind(s, QMetaType::QVariantList);
                              s << quint32(0x10000000) << QVariant(1);
                          });
                      }},
        HostileStream{"DeepNesting",
                      [] {
                          // Each level takes nine bytes: five for kind and flag, four for the
                          // count of one. The 200,000 levels make 1.8 million bytes with honest
                          // counts, so it is the depth that must be refused; unbounded recursion
                          // could exhaust the stack.
                          return VariantStream([](QDataStream& s) {
                              for (int i = 0; i < 200000; ++i) {
                                  Kind(s, QMetaType::QVariantList);
                                  s << quint32(1);
                              }
                              s << QVariant(1);
                          });
                      }},
        HostileStream{"TruncatedDateTime",
                      [] { return VariantStream(QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC))).chopped(1); }},
        HostileStream{"ForeignKind",
                      [] { return VariantStream(QVariant::fromValue(QVariantPair(1, 2))); }},
        HostileStream{"WindowingKind", [] { return VariantStream([](QDataStream& s) { Kind(s, 67); s << quint32(0); }); }}),
    [](const testing::TestParamInfo<HostileStream>& info) { return std::string(info.param.name); });

// Every kind that settings carry reads back, alone and inside a list before another item, and
// no stream cut short of its end reads.
TEST(SettingsQtForms, VariantKindsRoundTripAndCutStreamsDoNot)
{
    // Among the values are -2^40 and 2^63, which do not fit in 32 bits, a bit array of 13 bits,
    // which leaves its second byte partly filled, null strings beside empty ones, nested
    // containers, and date-times in local time, in UTC, at fixed offsets and in a named zone.
    const QVariant values[] = {
        QVariant(),
        QVariant(true),
        QVariant(-7),
        QVariant(7u),
        QVariant(qlonglong(-1) << 40),
        QVariant(qulonglong(1) << 63),
        QVariant(0.125),
        QVariant(1.5f),
        QVariant::fromValue(short(-3)),
        QVariant::fromValue(ushort(3)),
        QVariant::fromValue(char('c')),
        QVariant::fromValue(static_cast<signed char>(-2)),
        QVariant::fromValue(uchar(200)),
        QVariant::fromValue(-5L),
        QVariant::fromValue(5UL),
        QVariant::fromValue(nullptr),
        QVariant(QChar(0x20AC)),
        QVariant(q("text \xe2\x82\xac")),
        QVariant(QString()),
        QVariant(QByteArray("\x00\xff", 2)),
        QVariant(QByteArray()),
        QVariant(QStringList({q("a"), QString(), q("")})),
        QVariant::fromValue(QByteArrayList({"a", "bc"})),
        QVariant(QBitArray(13, true)),
        QVariant(QVariantList({1, q("x"), QVariantList({2.5, QVariantMap({{q("k"), 3}})})})),
        QVariant(QVariantMap({{q("a"), 1}, {q("b"), QStringList({q("c")})}})),
        QVariant(QVariantHash({{q("h"), QByteArray("v")}})),
        QVariant(QDate(2024, 2, 29)),
        QVariant(QTime(23, 59, 58, 7)),
        QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))),
        QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)),
        QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, 3600)),
        QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone("Europe/Berlin"))),
        QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone(-5400))),
        QVariant(QDateTime()),
        QVariant(QUrl(q("https://example.org/a?b=1"))),
        QVariant(QRect(1, -2, 3, 4)),
        QVariant(QRectF(0.5, 1, 2, 3)),
        QVariant(QSize(5, 6)),
        QVariant(QSizeF(5.5, 6)),
        QVariant(QLine(1, 2, 3, 4)),
        QVariant(QLineF(1, 2, 3, 4.5)),
        QVariant(QPoint(-1, 1)),
        QVariant(QPointF(-1.5, 1)),
        QVariant(QUuid::createUuid()),
    };
    for (const QVariant& value : values) {
        const QByteArray stream = VariantStream(value);
        EXPECT_EQ(ReadVariant(VariantDocument(stream)), value) << stream.toHex().constData();
        // A value read with the wrong number of bytes may still look right at the end of a stream.
        // With "end" behind it, the next item would start at the wrong byte and the lists would
        // differ.
        const QVariant list(QVariantList({value, q("end")}));
        EXPECT_EQ(ReadVariant(VariantDocument(VariantStream(list))), list) << stream.toHex().constData();
        // Cuts the stream at each length from one byte to one short of the whole. That of -7 has
        // nine bytes, for kind, flag and number, so one to eight are tried.
        for (qsizetype size = 1; size < stream.size(); ++size)
            EXPECT_FALSE(ReadVariant(VariantDocument(stream.first(size))).isValid()) << stream.toHex().constData() << " " << size;
    }
}

} // namespace

} // namespace settings_qt_forms_test_file
