/*
 * Checks how QString text becomes Latin-1 bytes: characters outside Latin-1 turn into "?", and a
 * NUL is written to a stream but ends the eight-bit string.
 */
#include "Keel/StringLatin1.h"

#include <gtest/gtest.h>

#include <sstream>

namespace string_latin1_test_file {

namespace {

TEST(StringLatin1, WritesTheLatin1BytesWithoutTerminator)
{
    std::ostringstream out;
    RTE::String::WriteLatin1(out, QString::fromUtf8("a\xC3\xA4")) << '|';
    RTE::String::WriteLatin1(out, QString());
    RTE::String::WriteLatin1(out, QString::fromUtf8("\xE2\x82\xAC")) << '|';
    RTE::String::WriteLatin1(out, QStringLiteral("x\0y"));
    // The length 8 is given because the literal holds a NUL; the null QString adds nothing.
    EXPECT_EQ(out.str(), std::string("a\xE4|?|x\0y", 8));
}

TEST(StringLatin1, EightBitStringEndsAtTheFirstNul)
{
    EXPECT_EQ(RTE::String::ToLatin1String(QString::fromUtf8("a\xC3\xA4\xE2\x82\xAC")), std::string("a\xE4?"));
    EXPECT_EQ(RTE::String::ToLatin1String(QStringLiteral("x\0y")), "x");
    EXPECT_EQ(RTE::String::ToLatin1String(QString()), "");
}

} // namespace

} // namespace string_latin1_test_file
