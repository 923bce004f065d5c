/*
 * Feeds small XML documents to a ParameterReader and checks the computation method and viewing
 * resolution it returns, or the text of its refusal. Fixture functions build the documents, Reader
 * wraps them in a buffer, and RequestRefusal turns an exception into a string to compare. A
 * missing or unreadable value is refused by the query, while a device that cannot be opened is
 * refused by the constructor with another exception type.
 */
#include "Cohort/ParameterReader.h"

#include "HypersamplingParameterFixtures.h"

#include "Keel/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <functional>

namespace parameter_reader_test_file {

namespace {

using namespace HypersamplingParameterFixtures;
using SetApi::Private::ParameterReader;

// The buffer ends with this function, so the returned reader must have taken in all bytes in its
// constructor. The buffer is also passed unopened, which leaves the opening to the reader.
ParameterReader Reader(QByteArray bytes)
{
    QBuffer device(&bytes);
    return ParameterReader(device);
}

// Catches InvalidRequest alone; another exception type passes through and fails the calling test.
// The fallback text differs from the expected messages, so a query that succeeds cannot pass as a
// refusal.
QString RequestRefusal(const std::function<void()>& query)
{
    try {
        query();
    } catch (const RTE::InvalidRequest& e) {
        return e.message();
    }
    return QStringLiteral("(no refusal)");
}

TEST(ParameterReader, ReadsTheChosenMethodAndTheResolutionInEitherOrder)
{
    // Both values are asked for twice and alternately, so a query that moved a read position
    // needed by the next one would show.
    const ParameterReader reader = Reader(Typical());
    EXPECT_DOUBLE_EQ(reader.resolution(), 0.5);
    EXPECT_EQ(reader.method(), 3);
    EXPECT_DOUBLE_EQ(reader.resolution(), 0.5);
    EXPECT_EQ(reader.method(), 3);
    // The choice follows the reference, not the order of the entries; a repeated id takes the last value.
    EXPECT_EQ(Reader(Document(MethodBlock({{"A", "0"}, {"B", "3"}}, "A"))).method(), 0);
    EXPECT_EQ(Reader(Document(MethodBlock({{"A", "0"}, {"A", "7"}}, "A"))).method(), 7);
}

struct RefusalCase
{
    const char* name;
    QByteArray document;
    bool method; // else the resolution is asked for
    const char* message;
};

TEST(ParameterReader, RefusesDocumentsWithoutWhatTheQueryNeeds)
{
    const QByteArray resolution = ResolutionBlock("0.5");
    const RefusalCase cases[] = {
        {"unknown reference", Document(MethodBlock({{"A", "0"}, {"B", "3"}}, "C") + resolution), true,
         "Computation method is not a number"},
        {"no entries", Document(MethodBlock({}, "A") + resolution), true, "Computation method is not a number"},
        {"value not a number", Document(MethodBlock({{"A", "x"}}, "A")), true, "Computation method is not a number"},
        {"marker with a blank", Document(MethodBlock({{"A", "0"}}, "A", " ComputationMethod") + resolution), true,
         "Characters \"ComputationMethod\" not found"},
        {"no current entry",
         Document("<item><m_Name>ComputationMethod</m_Name><m_Entries><px object_id=\"A\"><m_nValue>1</m_nValue>"
                  "</px></m_Entries></item>"),
         true, "Tag m_CurrentEntry not found"},
        {"no entries element", Document("<item><m_Name>ComputationMethod</m_Name></item>"), true,
         "No method entries found"},
        {"no resolution marker", Document(MethodBlock({{"A", "0"}}, "A")), false,
         "Characters \"ViewingResolution\" not found"},
        {"no value element", Document("<i><n>ViewingResolution</n><m_Unit>deg</m_Unit></i>"), false,
         "Tag m_Value not found"},
        {"resolution not a number", Document(ResolutionBlock("fine")), false, "Viewing resolution is not a number"},
        {"empty value", Document(ResolutionBlock("")), false, "Viewing resolution is not a number"},
    };
    for (const RefusalCase& c : cases) {
        const ParameterReader reader = Reader(c.document);
        // Both arms are cast to void because the two queries are wanted only for what they throw,
        // not for their values.
        const QString message =
            RequestRefusal([&] { c.method ? void(reader.method()) : void(reader.resolution()); });
        EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.name;
    }
}

TEST(ParameterReader, MalformedXmlIsRefusedWithTheXmlReadersText)
{
    // The wrong closing tag stands before m_Value, so the syntax error must win over the search's
    // own "not found" message. The exact text belongs to the XML reader and is not pinned.
    const ParameterReader reader = Reader("<a><b>ViewingResolution</c><m_Value>1</m_Value></a>");
    const QString message = RequestRefusal([&] { reader.resolution(); });
    EXPECT_NE(message, QStringLiteral("(no refusal)"));
    EXPECT_NE(message, QStringLiteral("Tag m_Value not found"));
    EXPECT_FALSE(message.isEmpty());
    // The reader is built inside the lambda here, so a refusal by either the constructor or the
    // query is caught.
    const QString broken = RequestRefusal([&] { Reader("<a>ComputationMethod<m_Entries><px></a>").method(); });
    EXPECT_NE(broken, QStringLiteral("No method entries found"));
    EXPECT_NE(broken, QStringLiteral("(no refusal)"));
}

TEST(ParameterReader, ReadsAnOpenDeviceFromItsCurrentPosition)
{
    QByteArray bytes = Document(ResolutionBlock("2.5")) + Document(ResolutionBlock("7.25"));
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    // Skips the first document by its exact length; a reader that rewound the device would meet
    // 2.5 first.
    ASSERT_TRUE(device.seek(Document(ResolutionBlock("2.5")).size()));
    const ParameterReader reader(device);
    EXPECT_DOUBLE_EQ(reader.resolution(), 7.25);
    EXPECT_TRUE(device.isOpen());
}

TEST(ParameterReader, ADeviceThatCannotBeOpenedIsRefused)
{
    QFile missing(QStringLiteral("/nonexistent/folder/Parameters.xml"));
    try {
        ParameterReader reader(missing);
        ADD_FAILURE() << "missing file accepted";
    } catch (const RTE::InvalidArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open QIODevice"));
    }
}

// The literal is split before the e because a hex escape takes in all hex digits that follow, and
// \xDFe would be read as one escape.
TEST(ParameterReader, ReadsTheTextAsLatin1)
{
    // A label with a byte above 127 before the markers does not disturb the search.
    const ParameterReader reader = Reader(Document("<l>Gr\xF6\xDF" "e</l>" + ResolutionBlock("3")));
    EXPECT_DOUBLE_EQ(reader.resolution(), 3.0);
}

} // namespace

} // namespace parameter_reader_test_file
