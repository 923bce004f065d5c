/*
 * Checks the exception classes of Keel: the texts they build, the data they keep beside the text,
 * and the source location they record. Most tests construct an exception directly and compare its
 * message with the exact wording, so a changed text has to be changed here too. The last test goes
 * through the check macros instead and looks at what they throw. message() keeps the full Unicode
 * text, while what() gives a Latin-1 form of it.
 */
#include "Keel/Exception.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace exception_test_file {

namespace {

struct LocationCase
{
    const char* path;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LocationCase.
void PrintTo(const LocationCase& c, std::ostream* os)
{
    *os << '"' << c.path << '"';
}

class ExceptionLocation : public ::testing::TestWithParam<LocationCase>
{
};

TEST_P(ExceptionLocation, KeepsWhatFollowsTheLastSources)
{
    RTE::Exception e(QStringLiteral("m"));
    e.setLocation(QString::fromUtf8(GetParam().path), 7);
    EXPECT_EQ(e.sourceFile(), QString::fromUtf8(GetParam().expected));
    EXPECT_EQ(e.sourceLine(), 7u);
}

// What precedes the last "Sources" with a separator after it is dropped, and "<sources>" takes the
// place of both. "C:\MySources\Keel\f.cpp" shows that the word may end a longer folder name and
// that backslashes stay; lower-case "sources" does not count.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExceptionLocation,
    ::testing::Values(LocationCase{"X/Sources/A/Sources/Keel/f.cpp", "<sources>/Keel/f.cpp"},
                      LocationCase{"/home/b/Keel/f.cpp", "/home/b/Keel/f.cpp"},
                      LocationCase{"C:\\MySources\\Keel\\f.cpp", "<sources>\\Keel\\f.cpp"},
                      LocationCase{"/x/sources/Keel/f.cpp", "/x/sources/Keel/f.cpp"},
                      LocationCase{"", ""}));

TEST(Exception, NewExceptionHasNoLocation)
{
    const RTE::Exception e;
    EXPECT_TRUE(e.sourceFile().isEmpty());
    EXPECT_EQ(e.sourceLine(), 0u);
    EXPECT_STREQ(e.what(), "");
}

TEST(Exception, ATextFromWhatStaysValidWhileTheMessageStays)
{
    // A caller may ask twice and read the first answer after the second, as the Python modules do.
    RTE::Exception e(QString(5000, QLatin1Char('p')));
    // Both calls must return the same pointer, so the second may not rebuild the text. The pointer
    // is not read again after setMessage, which may end its life.
    const char* first = e.what();
    const char* second = e.what();
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(first), std::string(5000, 'p'));
    e.setMessage(QStringLiteral("new"));
    EXPECT_STREQ(e.what(), "new");
}

TEST(Exception, ParseErrorKeepsPartsApart)
{
    const RTE::ParseError e(QStringLiteral("t"), 3, 14);
    EXPECT_EQ(e.message(), QStringLiteral("t in line 3, column 14"));
    EXPECT_EQ(e.line(), 3);
    EXPECT_EQ(e.column(), 14);
    EXPECT_EQ(e.errorString(), QStringLiteral("t"));
    // A text that holds "%2" must come through unchanged. If the text were inserted first and the
    // numbers by later arg() calls, its "%2" could be taken for a place marker.
    EXPECT_EQ(RTE::ParseError(QStringLiteral("%2 x"), -1, -1).message(), QStringLiteral("%2 x in line -1, column -1"));
    const RTE::ParseError empty;
    EXPECT_EQ(empty.line(), -1);
    EXPECT_EQ(empty.column(), -1);
}

TEST(Exception, VersionConflictHasEmptyMessage)
{
    const RTE::VersionConflict e(2, 7);
    // The conflict carries its data in version() alone; what() still returns an empty string and
    // not null.
    EXPECT_STREQ(e.what(), "");
    EXPECT_EQ(e.version(), QVersionNumber(2, 7));
    EXPECT_EQ(RTE::VersionConflict().version(), QVersionNumber(0, 0));
}

TEST(Exception, CompressionSizeMessage)
{
    // 5000000000 does not fit in 32 bits, so a size narrowed on its way into the message would
    // show.
    const RTE::DataSizeTooLargeForCompression e(3, "Zlib", 5000000000ULL);
    EXPECT_EQ(e.message(), QStringLiteral("Compression type 3 (Zlib) can't handle a data block of 5000000000 byte."));
}

TEST(Exception, FileErrorMessages)
{
    EXPECT_EQ(RTE::FileOpenError().message(), QStringLiteral("Error opening file ''"));
    EXPECT_EQ(RTE::FileReadError(QStringLiteral("a.im7")).message(), QStringLiteral("Error reading from file 'a.im7'"));
    EXPECT_EQ(RTE::FileWriteError(QStringLiteral("a")).message(), QStringLiteral("Error writing to file 'a'"));
    const RTE::FileDeleteError del(QStringLiteral("d"), QStringLiteral("busy"));
    EXPECT_EQ(del.message(), QStringLiteral("Error deleting file or folder 'd'"));
    EXPECT_EQ(del.detailedDescription(), QStringLiteral("busy"));
    EXPECT_EQ(del.fileName(), QStringLiteral("d"));

    QBuffer device;
    device.open(QIODevice::ReadOnly);
    device.close();
    // The write to the closed buffer fails. The expected text takes the device's own
    // errorString(), so the check does not depend on Qt's wording or language.
    device.write("x");
    const RTE::FileWriteError fromDevice(device, QStringLiteral("f"));
    EXPECT_EQ(fromDevice.message(), QStringLiteral("Error writing to file 'f': ") + device.errorString());
}

TEST(Exception, FileNameAccessorsLeaveMessage)
{
    RTE::FileOpenError e(QStringLiteral("a"));
    // The message is composed at construction, so a later file name changes the accessor and not
    // the text.
    e.setFileName(QStringLiteral("b"));
    EXPECT_EQ(e.fileName(), QStringLiteral("b"));
    EXPECT_EQ(e.message(), QStringLiteral("Error opening file 'a'"));
}

TEST(Exception, WhatReplacesNonLatin1)
{
    const RTE::Exception e(QString::fromUtf8("a\u20acb\u00e9"));
    EXPECT_STREQ(e.what(), "a?b\xe9");
    EXPECT_EQ(e.message(), QString::fromUtf8("a\u20acb\u00e9"));
}

TEST(Exception, CopiesKeepSubclassAndLocation)
{
    RTE::ParseError e(QStringLiteral("t"), 1, 2);
    e.setLocation(QStringLiteral("Sources/k.cpp"), 5);
    const RTE::ParseError copy = e;
    EXPECT_EQ(copy.sourceFile(), QStringLiteral("<sources>/k.cpp"));
    EXPECT_EQ(copy.column(), 2);
    e.log();
}

TEST(Exception, CheckSitesThrowWithTheirTexts)
{
    const int index = 3;
    try {
        RTE_EXPECTS(index < 2);
        // Reached when the macro did not throw; FAIL records that and returns from the test.
        FAIL();
    } catch (const RTE::PreconditionFailed& e) {
        // The message quotes the checked expression as written, so it has to match the source text
        // of the macro call above.
        EXPECT_EQ(e.message(), QStringLiteral("Precondition failed: index < 2"));
        EXPECT_TRUE(e.sourceFile().endsWith(QStringLiteral("ExceptionTest.cpp")));
        EXPECT_GT(e.sourceLine(), 0u);
    }
    EXPECT_THROW(RTE_ENSURES(index == 2), RTE::PostconditionFailed);
    EXPECT_THROW(RTE_VERIFY(index == 2, QStringLiteral("Attribute value is null.")), RTE::VerificationFailed);
    EXPECT_NO_THROW(RTE_VERIFY(index == 3, QStringLiteral("x")));
}

} // namespace

} // namespace exception_test_file
